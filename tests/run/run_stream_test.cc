// The whole run end to end on the stream route: the built program in a temporary directory,
// standard output a pipe, the keyboard a pseudo-terminal or a file.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/run/run_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

// A run whose keyboard is a pseudo-terminal on which nothing is typed but the answers.
ProgramResult RunAtKeyboard(const TempDir& dir, std::vector<std::string> arguments,
                            std::vector<RunOptions::Answer> answers = {}) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.workingDirectory = dir.path();
  options.stdinTerminal = true;
  options.answers = std::move(answers);
  return RunProgram(options);
}

ProgramResult RunWithInput(const TempDir& dir, std::vector<std::string> arguments,
                           std::string input) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.workingDirectory = dir.path();
  options.stdinBytes = std::move(input);
  return RunProgram(options);
}

const RunOptions::Answer kAnswerWait = {"Press any key . . . \r\n", "x"};

// Nothing compared is no success: a job over a mistyped or an empty (unmounted) directory
// sees exit code 1.
constexpr int kNoMatchExitCode = 1;

TEST(NoMatchEnd, SourceListNamesTheSourceSpecification) {
  TempDir dir;
  dir.WriteFile("b.mod", Module("b", 1));
  dir.MakeDirectory("empty");
  for (const std::string spec : {"a*.mod", "nosuch/*.mod", "empty/*.mod"}) {
    const ProgramResult run = RunProgram({spec}, dir.path());
    std::string shown = spec;
    for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(run.output, ScreenStream().NoMatch(shown).bytes());
    EXPECT_EQ(run.exitCode, kNoMatchExitCode) << spec;
  }
}

TEST(NoMatchEnd, CompareListKeepsItsTrailingBlankAndTheLogItsHeading) {
  TempDir dir;
  dir.WriteFile("a.mod", Module("a", 1));
  const ProgramResult run = RunProgram({"a*.mod", "zz*.mod", "dups.log"}, dir.path());
  EXPECT_EQ(run.output, ScreenStream().NoMatch("ZZ*.MOD ").bytes());
  EXPECT_EQ(run.exitCode, kNoMatchExitCode);
  EXPECT_TRUE(IsLogHeading(dir.ReadFileText("DUPS.LOG")));
}

TEST(Run, OneFileAndOneSpecificationComparesNothing) {
  TempDir dir;
  dir.WriteFile("song.mod", Module("Lonely Song", 3));
  const std::string path = ProgramDirectory(dir.path());
  const ProgramResult run = RunAtKeyboard(dir, {"*.mod"});
  EXPECT_EQ(run.output,
            ScreenStream().TitleLine().Source(1, 1, path + "SONG.MOD", "Lonely Song").bytes());
  EXPECT_EQ(run.exitCode, 0);
}

// The worked example of the log: A.MOD and B.MOD duplicates, ABCDEFGH.MOD and XY.MOD possible
// duplicates, in a directory ...\MODS\ whose full path is padded to a multiple of 14
// characters, so that the zone gaps are those of C:\MUSIC\MODS\: 7 blanks after the first
// source path and a whole zone of 14 after the second.
class WorkedExample : public ::testing::Test {
 protected:
  void SetUp() override {
    // Padding components of 1 to 8 characters and a separator each bring the length of the
    // full path to the next multiple of 14 that they can reach.
    std::size_t missing = (14 - (ProgramDirectory(dir_.path()).size() + 5) % 14) % 14;
    if (missing == 1) missing += 14;
    while (missing > 0) {
      const std::size_t component = missing > 9 ? 8 : missing;
      relative_ += std::string(component - 1, 'P') + "/";
      missing -= component;
    }
    relative_ += "MODS";
    mods_ = dir_.MakeDirectory(relative_);
    path_ = ProgramDirectory(mods_);
    ASSERT_EQ(path_.size() % 14, 0u) << path_;
    const std::string body = Module("", 9);
    dir_.WriteFile(relative_ + "/A.MOD", Module("First", 1));
    dir_.WriteFile(relative_ + "/ABCDEFGH.MOD", Module("Tune", 2));
    dir_.WriteFile(relative_ + "/B.MOD", Module("First", 1));
    dir_.WriteFile(relative_ + "/XY.MOD", Module("Tune again", 2));
  }

  TempDir dir_;
  std::string relative_;
  std::string mods_;
  std::string path_;
};

TEST_F(WorkedExample, SameDirectoryPassLogsEveryFindingWithoutWaiting) {
  RunOptions options;
  options.arguments = {"*.mod", "*.mod", "DUPS.LOG"};
  options.workingDirectory = mods_;
  options.stdinTerminal = true;
  const ProgramResult run = RunProgram(options);

  const std::string a = path_ + "A.MOD", abc = path_ + "ABCDEFGH.MOD", b = path_ + "B.MOD",
                    xy = path_ + "XY.MOD";
  ScreenStream screen;
  screen.TitleLine().Source(1, 4, a, "First").Comparing(abc).Comparing(b);
  screen.Header(true).Pair(a, b).Comparing(xy);
  screen.Source(2, 4, abc, "Tune").Comparing(b).Comparing(xy);
  screen.Header(false).Pair(abc, xy);
  screen.Source(3, 4, b, "First").Comparing(xy);
  screen.Source(4, 4, xy, "Tune again");
  EXPECT_EQ(run.output, screen.bytes());
  EXPECT_EQ(run.exitCode, 0);

  const std::string log = dir_.ReadFileText(relative_ + "/DUPS.LOG");
  ASSERT_GE(log.size(), kLogHeading.size());
  EXPECT_TRUE(IsLogHeading(log.substr(0, kLogHeading.size()))) << log;
  std::string findings =
      "Duplicates....: C:\\MUSIC\\MODS\\A.MOD       C:\\MUSIC\\MODS\\B.MOD\r\n"
      "Possible Dupes: C:\\MUSIC\\MODS\\ABCDEFGH.MOD              C:\\MUSIC\\MODS\\XY.MOD\r\n";
  for (std::size_t at; (at = findings.find("C:\\MUSIC\\MODS\\")) != std::string::npos;) {
    findings.replace(at, 14, path_);
  }
  EXPECT_EQ(log.substr(kLogHeading.size()), findings);
  EXPECT_EQ(log.size(), 186 + 4 * (path_.size() - 14));
}

// One directory, two patterns: source file i meets only the compare entries from position i + 1
// on, whatever their names, and an entry naming the source file itself is dropped.
TEST(SameDirectory, SourceFileIMeetsCompareEntriesFromIPlusOneOnward) {
  TempDir dir;
  for (const char* name : {"A1.MOD", "A2.MOD", "B.MOD", "C.MOD", "D.MOD"}) {
    dir.WriteFile(name, Module("Same", 1));
  }
  const ProgramResult run = RunAtKeyboard(dir, {"b*.mod", "*.mod", "dups.log"});
  EXPECT_EQ(run.exitCode, 0);
  const std::string path = ProgramDirectory(dir.path());
  std::string expected;
  for (const char* compare : {"A2.MOD", "C.MOD", "D.MOD"}) {  // not A1 (position 1), not B
    const std::size_t column = 16 + path.size() + 5;
    expected += "Duplicates....: " + path + "B.MOD" + std::string(14 - column % 14, ' ') + path +
                compare + "\r\n";
  }
  EXPECT_EQ(dir.ReadFileText("DUPS.LOG").substr(kLogHeading.size()), expected);
}

// Two folders compared: every source file against every compare file, each finding shown with
// a wait for a key. A log named in this mode keeps its heading only.
class TwoFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("src");
    dir_.MakeDirectory("cmp");
    dir_.WriteFile("src/a.mod", Module("Alpha", 1));
    dir_.WriteFile("src/b.mod", Module("Beta", 2));
    dir_.WriteFile("cmp/c.mod", Module("Alpha", 1));
    dir_.WriteFile("cmp/d.mod", Module("Alpha retitled", 1));
    dir_.WriteFile("cmp/e.mod", Module("Beta", 2));
  }
  // The whole run, each of its three findings answered.
  static ScreenStream EveryWaitAnswered() {
    ScreenStream screen;
    screen.TitleLine().Source(1, 2, "C:SRC\\A.MOD", "Alpha");
    screen.Comparing("C:CMP\\C.MOD").Header(true).Pair("C:SRC\\A.MOD", "C:CMP\\C.MOD").Wait();
    screen.Comparing("C:CMP\\D.MOD").Header(false).Pair("C:SRC\\A.MOD", "C:CMP\\D.MOD").Wait();
    screen.Comparing("C:CMP\\E.MOD");
    screen.Source(2, 2, "C:SRC\\B.MOD", "Beta").Comparing("C:CMP\\C.MOD").Comparing("C:CMP\\D.MOD");
    screen.Comparing("C:CMP\\E.MOD").Header(true).Pair("C:SRC\\B.MOD", "C:CMP\\E.MOD").Wait();
    return screen;
  }
  TempDir dir_;
  const std::vector<std::string> arguments_ = {"src\\*.mod", "cmp\\*.mod", "dups.log"};
};

TEST_F(TwoFolders, EachFindingWaitsForAKeyAndTheHeaderFollowsTheKind) {
  const ProgramResult run =
      RunAtKeyboard(dir_, arguments_, {kAnswerWait, kAnswerWait, kAnswerWait});
  EXPECT_EQ(run.output, EveryWaitAnswered().bytes());
  EXPECT_EQ(run.exitCode, 0);
  // Each finding is logged as well, of both kinds.
  const std::string log = dir_.ReadFileText("DUPS.LOG");
  EXPECT_TRUE(IsLogHeading(log.substr(0, kLogHeading.size()))) << log;
  EXPECT_EQ(log.substr(kLogHeading.size()), FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\C.MOD") +
                                                FindingLine(false, "C:SRC\\A.MOD", "C:CMP\\D.MOD") +
                                                FindingLine(true, "C:SRC\\B.MOD", "C:CMP\\E.MOD"));
}

// Standard input at its end, as under cron or `ssh -n host cmd`, answers every wait at once: the
// stream shows the same bytes as when a key answers each.
TEST_F(TwoFolders, AnInputAtItsEndAnswersEveryWait) {
  const ProgramResult run = RunProgram({"src\\*.mod", "cmp\\*.mod"}, dir_.path());
  EXPECT_EQ(run.output, EveryWaitAnswered().bytes());
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(TwoFolders, ASecondKeyTypedDuringAWaitEndsTheRunAfterThatComparison) {
  const ProgramResult run = RunAtKeyboard(dir_, arguments_, {{"Press any key . . . \r\n", "xy"}});
  ScreenStream screen;
  screen.TitleLine().Source(1, 2, "C:SRC\\A.MOD", "Alpha");
  screen.Comparing("C:CMP\\C.MOD").Header(true).Pair("C:SRC\\A.MOD", "C:CMP\\C.MOD").Wait();
  screen.Abort();
  EXPECT_EQ(run.output, screen.bytes());
  EXPECT_EQ(run.exitCode, 0);
  const std::string log = dir_.ReadFileText("DUPS.LOG");
  EXPECT_EQ(log.substr(kLogHeading.size()), FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\C.MOD"));
}

// Redirected keyboard input: every poll between comparisons reads one byte.
class RedirectedKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("a.mod", Module("Same", 1));
    dir_.WriteFile("b.mod", Module("Same", 1));
    dir_.WriteFile("c.mod", Module("Other", 2));
    path_ = ProgramDirectory(dir_.path());
  }
  // The screen up to the end of the first comparison, whose finding is logged.
  ScreenStream FirstComparison() const {
    ScreenStream screen;
    screen.TitleLine().Source(1, 3, path_ + "A.MOD", "Same").Comparing(path_ + "B.MOD");
    screen.Header(true).Pair(path_ + "A.MOD", path_ + "B.MOD");
    return screen;
  }
  std::string LoggedFirstFinding() const {
    return dir_.ReadFileText("DUPS.LOG").substr(kLogHeading.size());
  }
  TempDir dir_;
  std::string path_;
  const std::vector<std::string> arguments_ = {"*.mod", "*.mod", "dups.log"};
};

TEST_F(RedirectedKeys, AKeyEndsTheRunWithTheBellAndTheAbortText) {
  const ProgramResult run = RunWithInput(dir_, arguments_, "k");
  EXPECT_EQ(run.output, FirstComparison().Abort().bytes());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(LoggedFirstFinding(), "Duplicates....: " + path_ + "A.MOD" +
                                      std::string(14 - (16 + path_.size() + 5) % 14, ' ') + path_ +
                                      "B.MOD\r\n");
}

// An input at its end (an empty file, /dev/null) holds no key: the run compares every pair,
// and a finding that waits goes on at once, with the bytes of an answered wait.
TEST_F(RedirectedKeys, AnInputAtItsEndHoldsNoKeyAndTheRunComparesEverything) {
  for (const bool logged : {true, false}) {
    SCOPED_TRACE(logged ? "with a log" : "without a log");
    ScreenStream screen = FirstComparison();
    if (!logged) screen.Wait();
    screen.Comparing(path_ + "C.MOD");
    screen.Source(2, 3, path_ + "B.MOD", "Same").Comparing(path_ + "C.MOD");
    screen.Source(3, 3, path_ + "C.MOD", "Other");
    const std::vector<std::string> arguments =
        logged ? arguments_ : std::vector<std::string>{"*.mod"};
    for (const bool fromNull : {true, false}) {
      SCOPED_TRACE(fromNull ? "/dev/null" : "an empty file");
      const ProgramResult run =
          fromNull ? RunProgram(arguments, dir_.path()) : RunWithInput(dir_, arguments, "");
      EXPECT_EQ(run.output, screen.bytes());
      EXPECT_EQ(run.exitCode, 0);
      if (logged) {
        EXPECT_EQ(LoggedFirstFinding(), "Duplicates....: " + path_ + "A.MOD" +
                                            std::string(14 - (16 + path_.size() + 5) % 14, ' ') +
                                            path_ + "B.MOD\r\n");
      }
    }
  }
}

// A song title that would act on a terminal: it sets the window's title (OSC 0, ended by a
// bell), asks where the cursor stands (DSR, whose answer comes back as keys) and clears the
// screen (a form feed).
const std::string kActingTitle = "\x1b]0;owned\x07\x1b[6n\x0c!";

// To a pipe the stream carries the title's bytes as they are. To a dumb terminal every byte of
// it outside printable ASCII is its glyph: the terminal is asked nothing, so no answer ends the
// wait or the run, and one key ends the wait.
TEST(DumbTerminal, GetsTheGlyphsOfATitleThatAPipeGetsAsItIs) {
  TempDir dir;
  dir.WriteFile("A.MOD", Module(kActingTitle, 1));
  dir.WriteFile("B.MOD", Module(kActingTitle, 1));
  const TreeState before = TreeStateOf(dir.path());
  const std::string path = ProgramDirectory(dir.path());
  const std::string a = path + "A.MOD";
  const std::string b = path + "B.MOD";

  const ProgramResult piped = RunProgram({"*.MOD"}, dir.path());
  EXPECT_EQ(piped.output, ScreenStream()
                              .TitleLine()
                              .Source(1, 2, a, kActingTitle)
                              .Comparing(b)
                              .Header(true)
                              .Pair(a, b)
                              .Wait()
                              .Source(2, 2, b, kActingTitle)
                              .bytes());

  PtySession session({.argv = {TARVEK_BINARY, "*.MOD"},
                      .workingDirectory = dir.path(),
                      .environment = {"TERM=dumb"}});
  ASSERT_TRUE(session.WaitForText("Press any key . . .")) << session.ScreenText();
  // ESC as an arrow, the bell as a bullet, the form feed as the female sign, 00h as blanks.
  const std::string shown =
      "Track Title:  \u2190]0;owned\u2022\u2190[6n\u2640!" + std::string(16, ' ');
  EXPECT_NE(session.Output().find(shown), std::string::npos) << session.ScreenText();
  session.SendKeys("x");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos);
  EXPECT_EQ(session.ScreenText().find("Key Press Detected"), std::string::npos)
      << session.ScreenText();
  EXPECT_EQ(session.Bells(), 0);
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
}

// A log named CON is the console: its lines go where the screen's go, each as it is printed, in
// order with the screen's lines in the stream and at the print position on the display, and no
// file is made.
TEST(LogOnTheConsole, KeepsItsPlaceAmongTheScreensLines) {
  TempDir dir;
  dir.WriteFile("A.MOD", Module("song", 1));
  dir.WriteFile("B.MOD", Module("song", 1));
  const TreeState before = TreeStateOf(dir.path());
  const std::string path = ProgramDirectory(dir.path());
  const std::string a = path + "A.MOD";
  const std::string b = path + "B.MOD";
  const std::string line = FindingLine(true, a, b);

  const ProgramResult piped = RunProgram({"*.MOD", "*.MOD", "CON"}, dir.path());
  EXPECT_EQ(piped.exitCode, 0);
  ASSERT_GE(piped.output.size(), kLogHeading.size());
  EXPECT_TRUE(IsLogHeading(piped.output.substr(0, kLogHeading.size()))) << piped.output;
  EXPECT_EQ(piped.output.substr(kLogHeading.size()),
            ScreenStream()
                    .TitleLine()
                    .Source(1, 2, a, "song")
                    .Comparing(b)
                    .Header(true)
                    .Pair(a, b)
                    .bytes() +
                line + ScreenStream().Source(2, 2, b, "song").bytes());

  // In another directory, with an extension: the same device.
  PtySession session(
      {.argv = {TARVEK_BINARY, "*.MOD", "*.MOD", "..\\CON.LOG"}, .workingDirectory = dir.path()});
  EXPECT_EQ(session.WaitForExit(), 0);
  // The pair on row 14, the log's line at the print position after it; the heading stood
  // before the screen was cleared.
  EXPECT_EQ(session.TextAt(14, 5, static_cast<int>(a.size())), a);
  EXPECT_EQ(session.TextAt(15, 1, static_cast<int>(line.size()) - 2),
            line.substr(0, line.size() - 2));
  EXPECT_EQ(session.ScreenText().find("TARVEK Log File"), std::string::npos)
      << session.ScreenText();
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
}

}  // namespace
}  // namespace tarvek::test
