// Runs that end in the fatal error report: its line on standard output, exit code 255, and the
// files left as they were (or, for the log, complete up to the failure).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

constexpr int kFatalExitCode = 255;

std::size_t EntriesIn(const std::string& directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) {
    ++count;
  }
  return count;
}

// Failures of the set-up and of the listing come before anything of the run is shown.
TEST(FatalEnd, BeforeTheRunShowsOnlyTheReport) {
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
  };
  const Case cases[] = {
      {{"a.mod", "a.mod", "x*.log"}, "Bad file name"},  // a wildcard in the log name
      {{"a.mod", "a.mod", " x.log"}, "Bad file name"},  // a log name beginning with a blank
      {{"a+b.mod"}, "Bad file name"},                   // a character that names no file
      {{"d:*.mod"}, "Device unavailable"},              // a drive that does not exist
      {{"a.mod", "a.mod", "nodir\\x.log"}, "Path not found"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteFile("a.mod", Module("a", 1));
    const ProgramResult run = RunProgram(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, kFatalExitCode) << c.text;
    EXPECT_TRUE(EndsWithReport(run.output, c.text)) << run.output;
    EXPECT_EQ(run.output.find("TARVEK v1.2"), std::string::npos) << run.output;
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << c.text;
  }
}

// The lowest descriptor that a program started by RunProgram finds free: a descriptor of the
// test process that exec keeps (one the test runner handed down) is open in the program too.
rlim_t LowestFreeDescriptorOfAProgram() {
  int fd = STDERR_FILENO + 1;
  for (int flags = 0; (flags = ::fcntl(fd, F_GETFD)) >= 0 && (flags & FD_CLOEXEC) == 0;) ++fd;
  return static_cast<rlim_t>(fd);
}

// A listing that fails is no empty match: the run ends with the failure's report, and nothing
// of it says that nothing matched.
void ExpectListingFailure(const RunOptions& options, std::string_view text) {
  const ProgramResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, kFatalExitCode) << text << ": " << run.errors;
  EXPECT_TRUE(EndsWithReport(run.output, text)) << run.output;
  EXPECT_EQ(run.output.find("No Files match"), std::string::npos) << run.output;
}

TEST(FatalEnd, ADirectoryTheUserMayNotReadIsNoEmptyMatch) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.MakeDirectory("unread");
  dir.WriteFile("unread/a.mod", Module("a", 1));
  ASSERT_EQ(::chmod(dir.Join("unread").c_str(), 0311), 0);
  RunOptions options;
  options.arguments = {"unread/*.mod"};
  options.workingDirectory = dir.path();
  options.prefix = kAsNobody;
  ExpectListingFailure(options, "Path/File access error");
}

// No descriptor is left for the compare listing once the source listing's directory is held
// open.
TEST(FatalEnd, NoDescriptorLeftIsNoEmptyMatch) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "not with the sanitizers: their runtime checks the report's objects through a "
                  "pipe, which needs descriptors of its own";
#endif
  TempDir dir;
  dir.WriteFile("a.mod", Module("a", 1));
  RunOptions options;
  options.arguments = {"*.mod"};
  options.workingDirectory = dir.path();
  options.limits = {{RLIMIT_NOFILE, LowestFreeDescriptorOfAProgram() + 1}};
  ExpectListingFailure(options, "Too many files");
}

// A file name with a blank that names no file, quoted as one argument, holds no log name: the
// words after its blank would name a file to be made in the collection. Two specifications in
// one argument still work as two, and a name with a blank that names a file is that file.
TEST(FatalEnd, ALogNameFromInsideAnArgumentMakesNoFile) {
  TempDir dir;
  dir.MakeDirectory("collection");
  dir.MakeDirectory("flat");
  dir.WriteFile("collection/sanx.mod", Module("Sanxion", 1));
  dir.WriteFile("flat/sanxion (copy).mod", Module("Sanxion", 1));
  dir.WriteFile("flat/other.mod", Module("Other", 2));
  const TreeState before = TreeStateOf(dir.path());
  const std::string collection = dir.Join("collection");
  const std::vector<std::string> splitNames[] = {
      {"sanx.mod", "../flat/sanxion (copy 2).mod"},
      {"sanx.mod ../flat/*.mod dups.log"},
      {"sanx.mod", "../flat/*.mod dups.log"},
  };
  for (const std::vector<std::string>& arguments : splitNames) {
    const ProgramResult run = RunProgram(arguments, collection);
    EXPECT_EQ(run.exitCode, kFatalExitCode) << arguments.back();
    EXPECT_TRUE(EndsWithReport(run.output, "Bad file name")) << run.output;
    EXPECT_EQ(run.output.find("TARVEK v1.2"), std::string::npos) << run.output;
    EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "") << arguments.back();
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"sanx.mod ../flat/*.mod"},
        {"sanx.mod", "../flat/sanxion (copy).mod"}}) {
    const ProgramResult both = RunProgram(arguments, collection);
    EXPECT_EQ(both.exitCode, 0) << both.output;
    EXPECT_NE(both.output.find("DUPLICATES:"), std::string::npos) << both.output;
  }
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
}

TEST(FatalEnd, ALogThatIsListedCannotBeReadWhileOpen) {
  TempDir dir;
  dir.WriteFile("a.mod", Module("a", 1));
  // "DUPS.LOG" comes before "a.mod" in directory order, so it is the first source file.
  const ProgramResult run = RunProgram({"*.*", "*.*", "dups.log"}, dir.path());
  const std::string path = ProgramDirectory(dir.path());
  EXPECT_EQ(run.exitCode, kFatalExitCode);
  const std::string shown = ScreenStream()
                                .TitleLine()
                                .Line("Processing matching source file number:   1  of  2 ")
                                .Line("Source File:  " + path + "DUPS.LOG" + std::string(12, ' '))
                                .bytes();
  EXPECT_EQ(run.output.substr(0, shown.size()), shown);
  EXPECT_TRUE(EndsWithReport(run.output.substr(shown.size()), "File already open"));
  EXPECT_TRUE(IsLogHeading(dir.ReadFileText("DUPS.LOG")));
}

// The log is the listed file however each of them names its directory: by the short name, by
// the long one typed in full, with '/' or '\\'.
TEST(FatalEnd, ALogNamedAnotherWayIsStillTheListedFile) {
  TempDir dir;
  dir.MakeDirectory("Modules-Old");  // MODUL~UE, typed in full MODULES-.OLD
  dir.WriteFile("Modules-Old/a.mod", Module("a", 1));
  struct Case {
    std::string spec, log;
  };
  const Case cases[] = {
      {"modul~ue\\*.*", "modules-old\\dups.log"},
      {"modules-old/*.*", "modul~ue\\dups.log"},
      {"modul~ue/*.*", "modul~ue\\dups.log"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.Join("Modules-Old/DUPS.LOG"));
    const ProgramResult run = RunProgram({c.spec, c.spec, c.log}, dir.path());
    EXPECT_EQ(run.exitCode, kFatalExitCode) << c.spec << " " << c.log;
    EXPECT_TRUE(EndsWithReport(run.output, "File already open")) << run.output;
    EXPECT_TRUE(IsLogHeading(dir.ReadFileText("Modules-Old/DUPS.LOG")));
  }
}

std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Standard error gets a line that names what failed and why, while the stream keeps the report
// byte for byte; where both go to one file (2>&1) the line follows the report, and on a terminal
// it comes once the terminal is given back. The run listed its own log, which it made and
// nothing else.
TEST(FatalEnd, StandardErrorNamesWhatFailedAfterTheReport) {
  constexpr std::string_view kText = "File already open";
  {
    TempDir dir;
    dir.WriteFile("a.mod", Module("a", 1));
    const TreeState before = TreeStateOf(dir.path());
    const ProgramResult run = RunProgram({"*.*", "*.*", "dups.log"}, dir.path());
    EXPECT_EQ(run.exitCode, kFatalExitCode);
    EXPECT_TRUE(EndsWithReport(run.output, kText)) << run.output;
    EXPECT_EQ(run.errors,
              "tarvek: File already open: " + dir.Join("DUPS.LOG") + ": the log is open on it\n");
    EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "made DUPS.LOG\n");
  }
  const std::string detail = "tarvek: File already open: ";
  {
    TempDir dir;
    dir.WriteFile("a.mod", Module("a", 1));
    RunOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "exec \"$0\" '*.*' '*.*' dups.log 2>&1", TARVEK_BINARY};
    options.workingDirectory = dir.path();
    const ProgramResult joined = RunProgram(options);
    EXPECT_EQ(joined.exitCode, kFatalExitCode);
    const std::size_t line = joined.output.rfind(detail);
    ASSERT_NE(line, std::string::npos) << joined.output;
    EXPECT_TRUE(EndsWithReport(joined.output.substr(0, line), kText)) << joined.output;
    EXPECT_EQ(joined.output.substr(line),
              detail + dir.Join("DUPS.LOG") + ": the log is open on it\n");
  }
  {
    TempDir dir;
    dir.WriteFile("a.mod", Module("a", 1));
    PtySession session(
        {.argv = {TARVEK_BINARY, "*.*", "*.*", "dups.log"}, .workingDirectory = dir.path()});
    ASSERT_TRUE(session.WaitForText("Press any key to return to system")) << session.ScreenText();
    EXPECT_EQ(Occurrences(session.ScreenText(), detail), 0u) << session.ScreenText();
    session.Settle(Timeout{800});  // the prompt empties the keyboard after its pause
    session.SendKeys("q");
    EXPECT_EQ(session.WaitForExit(), kFatalExitCode);
    EXPECT_EQ(Occurrences(session.ScreenText(), kText), 2u) << session.ScreenText();
    EXPECT_EQ(Occurrences(session.ScreenText(), detail), 1u) << session.ScreenText();
  }
}

// The line names the host file where there is one, or the rule that refused, and the host's
// reason.
TEST(FatalEnd, StandardErrorSaysWhatFailedAndWhy) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.WriteFile("a.mod", Module("a", 1));
  dir.WriteFile("kept.log", "not writable\r\n");
  ASSERT_EQ(::chmod(dir.Join("kept.log").c_str(), 0444), 0);
  dir.MakeDirectory("locked");
  ASSERT_EQ(::chmod(dir.Join("locked").c_str(), 0755), 0);
  std::string deep = "..";
  for (int i = 0; i < 15; ++i) deep += "/abcdefgh";
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
    std::string line;
  };
  const Case cases[] = {
      {{"a.mod", "a.mod", "kept.log"},
       "Path/File access error",
       "tarvek: Path/File access error: " + dir.Join("kept.log") + ": Permission denied\n"},
      // A log that cannot be created says why, whatever the create tried after it.
      {{"a.mod", "a.mod", "locked/new.log"},
       "Path/File access error",
       "tarvek: Path/File access error: " + dir.Join("locked/NEW.LOG") + ": Permission denied\n"},
      {{"a.mod", "a.mod", "my dups.log"},
       "Path/File access error",
       "tarvek: Path/File access error: " + dir.Join("MY DUPS.LOG") + ": no eight-three name\n"},
      {{deep + "/*.mod"},
       "Bad file name",
       "tarvek: Bad file name: the path is longer than 129 characters\n"},
      {{"a.mod", "a.mod", "x*.log"},
       "Bad file name",
       "tarvek: Bad file name: x*.log: a log's name is no pattern\n"},
      // A byte that would act on the terminal is shown, not sent.
      {{"x\x1b[2J+"},
       "Bad file name",
       "tarvek: Bad file name: x\\x1B[2J+: \"x\\x1B[2J+\" holds a character that no name holds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    RunOptions options;
    options.arguments = c.arguments;
    options.workingDirectory = dir.path();
    options.prefix = kAsNobody;
    const ProgramResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, kFatalExitCode);
    EXPECT_TRUE(EndsWithReport(run.output, c.text)) << run.output;
    EXPECT_EQ(run.errors, c.line);
  }
}

TEST(FatalEnd, AFullDiskAtTheCloseOfTheLogFollowsTheRunsLastOutput) {
  TempDir dir;
  for (const char* name : {"a.mod", "b.mod", "c.mod"}) dir.WriteFile(name, Module("Same", 1));
  RunOptions options;
  options.arguments = {"*.mod", "*.mod", "dups.log"};
  options.workingDirectory = dir.path();
  options.stdinTerminal = true;
  options.limits = {{RLIMIT_FSIZE, 64}};  // the heading fits, the three findings do not
  const ProgramResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, kFatalExitCode);
  const std::string path = ProgramDirectory(dir.path());
  const std::string lastScreenLine = ScreenStream().Source(3, 3, path + "C.MOD", "Same").bytes();
  const std::size_t at = run.output.find(lastScreenLine);
  ASSERT_NE(at, std::string::npos) << run.output;
  EXPECT_TRUE(EndsWithReport(run.output.substr(at + lastScreenLine.size()), "Disk full"));
}

}  // namespace
}  // namespace tarvek::test
