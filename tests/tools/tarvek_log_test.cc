// tarvek-log end to end: logs written by real tarvek runs over a collection of copies, checked
// by the built program; its verdicts, its three outputs, its messages and exit codes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/hanging_fs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

constexpr int kAllHold = 0;
constexpr int kSomeNoLongerHold = 1;
constexpr int kTrouble = 2;

ProgramResult RunTarvekLog(std::vector<std::string> arguments, const std::string& directory,
                           std::vector<std::string> prefix = {}) {
  RunOptions options;
  options.program = TARVEK_LOG_BINARY;
  options.arguments = std::move(arguments);
  options.workingDirectory = directory;
  options.prefix = std::move(prefix);
  return RunProgram(options);
}

// A program path from the root that tarvek refuses for its length.
std::string TooLongProgramPath() {
  std::string path = "C:/";
  for (int i = 0; i < 15; ++i) path += "ABCDEFGH/";
  return path + "X.MOD";
}

// A run of tarvek in `directory` that logs what it finds; its waits end at once, as standard
// input is at its end.
void RunTarvek(const std::string& directory, const std::string& source, const std::string& compare,
               const std::string& log) {
  const ProgramResult run = RunProgram({source, compare, log}, directory);
  ASSERT_EQ(run.exitCode, 0) << run.output;
}

using Row = std::array<std::string, 4>;  // verdict, kind, path A, path B

// The table's rows, cut at the runs of two or more blanks between its columns.
std::vector<Row> TableRows(std::string_view output) {
  std::vector<Row> rows;
  for (std::size_t end = output.find('\n'); end != std::string_view::npos;
       end = output.find('\n')) {
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end + 1);
    Row row;
    for (std::string& column : row) {
      const std::size_t gap = line.find("  ");
      column = line.substr(0, gap);
      line = gap == std::string_view::npos ? std::string_view() : line.substr(gap);
      line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    }
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The arguments and one more.
std::vector<std::string> operator+(std::vector<std::string> arguments, const std::string& last) {
  arguments.push_back(last);
  return arguments;
}

std::vector<Row> Sorted(std::vector<Row> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A collection of copies in mods/, compared with itself by tarvek, each pair with the verdict
// its whole files earn, and a file with no copy.
class LogOfCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("mods");
    dir_.MakeDirectory("logs");
    Write("song.mod", Module("song", 1, 6000));
    Write("song copy.mod", Module("song", 1, 6000));
    Write("tune.mod", Module("tune", 2, 6000));
    Write("tune retitled.mod", Module("tune (radio edit)", 2, 6000));
    std::string later = Module("deep", 3, 6000);
    later[5000] ^= 1;
    Write("deep.mod", Module("deep", 3, 6000));
    Write("deep later.mod", later);
    Write("grown.mod", Module("grown", 4, 5000));
    Write("grown longer.mod", Module("grown, longer", 4, 7000));
    // A short module and the same bytes padded with zeros to the length of a header.
    const std::string shortModule = Module("short", 5, 3000);
    Write("short.mod", shortModule);
    Write("short padded.mod", shortModule + std::string(1096, '\0'));
    Write("lonely.mod", Module("lonely", 6));
    RunTarvek(dir_.path(), "mods/*.MOD", "mods/*.MOD", Log());
  }

  void Write(const std::string& name, const std::string& bytes) {
    dir_.WriteFile("mods/" + name, bytes);
  }
  std::string Mod(const std::string& name) const { return dir_.Join("mods/" + name); }
  std::string Log() const { return dir_.Join("logs/RUN.LOG"); }

  TempDir dir_;
};

TEST_F(LogOfCopies, EachFindingGetsTheVerdictOfItsWholeFiles) {
  const std::vector<Row> expected = Sorted({
      {"identical", "duplicate", Mod("song copy.mod"), Mod("song.mod")},
      {"identical-but-title", "possible", Mod("tune retitled.mod"), Mod("tune.mod")},
      {"header-only", "duplicate", Mod("deep later.mod"), Mod("deep.mod")},
      {"header-only", "possible", Mod("grown longer.mod"), Mod("grown.mod")},
      {"header-only", "duplicate", Mod("short padded.mod"), Mod("short.mod")},
  });
  const TreeState before = TreeStateOf(dir_.path());
  const ProgramResult check = RunTarvekLog({"-C", dir_.path(), Log()}, "/");
  EXPECT_EQ(check.exitCode, kAllHold) << check.errors;
  EXPECT_EQ(check.errors, "");
  EXPECT_EQ(TableRows(check.output), expected) << check.output;
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir_.path())), "");
  EXPECT_EQ(RunTarvekLog({"-C" + dir_.path(), Log()}, "/").output, check.output);
}

// Without -C the log's relative paths are resolved from the current directory, which is said
// once; from another directory, where none of them names a file, -C is named as the cure.
TEST_F(LogOfCopies, SaysWhereTheRelativePathsAreResolvedFrom) {
  const std::string resolved = "tarvek-log: " + Log() + ": its relative paths are resolved from ";
  const std::string named =
      ", the current directory (-C names the directory the run was made in)\n";
  const ProgramResult here = RunTarvekLog({Log()}, dir_.path());
  EXPECT_EQ(here.exitCode, kAllHold);
  EXPECT_EQ(here.errors, resolved + dir_.path() + named);
  EXPECT_EQ(here.output, RunTarvekLog({"-C", dir_.path(), Log()}, "/").output);
  const ProgramResult elsewhere = RunTarvekLog({Log()}, dir_.Join("mods"));
  EXPECT_EQ(elsewhere.exitCode, kSomeNoLongerHold);
  for (const Row& row : TableRows(elsewhere.output)) EXPECT_EQ(row[0], "gone");
  EXPECT_EQ(elsewhere.errors, resolved + dir_.Join("mods") + named + "tarvek-log: " + Log() +
                                  ": none of its relative paths names a file from " +
                                  dir_.Join("mods") +
                                  ", the current directory: give -C the directory the run was "
                                  "made in\n");
  // A log of absolute paths resolves from nowhere in particular.
  RunTarvek(dir_.path(), dir_.Join("mods") + "/*.MOD", dir_.Join("mods") + "/*.MOD",
            dir_.Join("logs/FULL.LOG"));
  const ProgramResult full = RunTarvekLog({dir_.Join("logs/FULL.LOG")}, "/");
  EXPECT_EQ(full.exitCode, kAllHold);
  EXPECT_EQ(full.errors, "");
  EXPECT_EQ(TableRows(full.output), TableRows(here.output));
}

TEST_F(LogOfCopies, ARemovedFileIsGoneAndAChangedOneNoLongerHolds) {
  ASSERT_EQ(::unlink(Mod("song copy.mod").c_str()), 0);
  std::string changed = Module("tune (radio edit)", 2, 6000);
  changed[100] ^= 1;
  Write("tune retitled.mod", changed);
  // Both names leading to one file: tarvek never takes a file for its own duplicate.
  ASSERT_EQ(::unlink(Mod("deep later.mod").c_str()), 0);
  ASSERT_EQ(::symlink("deep.mod", Mod("deep later.mod").c_str()), 0);
  const ProgramResult check = RunTarvekLog({"-C", dir_.path(), Log()}, "/");
  EXPECT_EQ(check.exitCode, kSomeNoLongerHold) << check.errors;
  const std::vector<Row> rows = TableRows(check.output);
  ASSERT_EQ(rows.size(), 5u) << check.output;
  // A name that names no file is shown as the log has it.
  const auto gone =
      std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r[0] == "gone"; });
  ASSERT_NE(gone, rows.end()) << check.output;
  EXPECT_EQ((*gone)[3], Mod("song.mod"));
  EXPECT_TRUE((*gone)[2].starts_with("C:MODS/")) << (*gone)[2];
  const std::vector<Row> expected = Sorted({
      *gone,
      {"no-longer", "possible", Mod("tune retitled.mod"), Mod("tune.mod")},
      {"no-longer", "duplicate", Mod("deep later.mod"), Mod("deep.mod")},
      {"header-only", "possible", Mod("grown longer.mod"), Mod("grown.mod")},
      {"header-only", "duplicate", Mod("short padded.mod"), Mod("short.mod")},
  });
  EXPECT_EQ(rows, expected);
}

// A run killed before its end leaves its log cut inside a line: the whole lines before it are
// checked and printed, and the exit code says that the log is not whole.
TEST_F(LogOfCopies, ACutLogIsCheckedUpToTheLineItEndsInside) {
  const std::string log = dir_.ReadFileText("logs/RUN.LOG");
  std::size_t fourthLine = 0;
  for (int ends = 0; ends < 5; ++ends) fourthLine = log.find("\r\n", fourthLine) + 2;
  dir_.WriteFile("logs/CUT.LOG", log.substr(0, fourthLine + 20));
  const std::vector<std::vector<std::string>> forms = {{}, {"--json"}, {"--groups"}};
  for (std::vector<std::string> form : forms) {
    form.insert(form.begin(), {"-C", dir_.path()});
    const ProgramResult full = RunTarvekLog(form + Log(), "/");
    const ProgramResult cut = RunTarvekLog(form + dir_.Join("logs/CUT.LOG"), "/");
    EXPECT_EQ(cut.exitCode, kTrouble);
    EXPECT_EQ(cut.errors, "tarvek-log: " + dir_.Join("logs/CUT.LOG") +
                              ": the log ends inside line 6: the run that wrote it did not "
                              "finish, or is still under way; the whole lines before it were "
                              "checked\n");
    if (form.back() == "--json") {
      // The findings of the three whole lines, as from the whole log.
      std::size_t third = 0;
      for (int ends = 0; ends < 3; ++ends) third = full.output.find('\n', third) + 1;
      EXPECT_EQ(cut.output, full.output.substr(0, third));
    }
  }
}

// A run over two directories logs its findings too; JSON names both files by their host paths
// and as the log names them, a file that is gone by null.
TEST(TarvekLog, JsonOfALogOfTwoDirectories) {
  TempDir dir;
  dir.MakeDirectory("new");
  dir.MakeDirectory("old");
  dir.WriteFile("new/a.mod", Module("a", 1));
  dir.WriteFile("old/b.mod", Module("a", 1));
  dir.WriteFile("old/c.mod", Module("a, retitled", 1));
  RunTarvek(dir.path(), "new/*.MOD", "old/*.MOD", dir.Join("RUN.LOG"));
  const std::string expected =
      R"({"kind": "duplicate", "verdict": "identical", "a": ")" + dir.Join("new/a.mod") +
      R"(", "b": ")" + dir.Join("old/b.mod") +
      R"(", "a_program": "C:NEW/A.MOD", "b_program": "C:OLD/B.MOD"})" + "\n" +
      R"({"kind": "possible", "verdict": "identical-but-title", "a": ")" + dir.Join("new/a.mod") +
      R"(", "b": ")" + dir.Join("old/c.mod") +
      R"(", "a_program": "C:NEW/A.MOD", "b_program": "C:OLD/C.MOD"})" + "\n";
  const ProgramResult check = RunTarvekLog({"--json", "RUN.LOG"}, dir.path());
  EXPECT_EQ(check.exitCode, kAllHold) << check.errors;
  EXPECT_EQ(check.output, expected);
  ASSERT_EQ(::unlink(dir.Join("old/c.mod").c_str()), 0);
  const ProgramResult gone = RunTarvekLog({"RUN.LOG", "--json"}, dir.path());
  EXPECT_EQ(gone.exitCode, kSomeNoLongerHold);
  EXPECT_TRUE(gone.output.ends_with(R"({"kind": "possible", "verdict": "gone", "a": ")" +
                                    dir.Join("new/a.mod") +
                                    R"(", "b": null, "a_program": "C:NEW/A.MOD", )"
                                    R"("b_program": "C:OLD/C.MOD"})"
                                    "\n"))
      << gone.output;
}

// Groups join the identical pairs of all findings, and hold each file once: a directory
// compared with a link to itself gives pairs whose names cross, and a script that keeps the
// first of each group must not lose both files.
TEST(TarvekLog, GroupsHoldEachIdenticalFileOnce) {
  TempDir dir;
  dir.MakeDirectory("real");
  for (const char* name : {"a.mod", "b.mod", "c.mod"})
    dir.WriteFile("real/" + std::string(name), Module("same", 1));
  dir.WriteFile("real/d.mod", Module("same, retitled", 1));
  dir.WriteFile("real/e.mod", Module("other", 2));
  dir.WriteFile("real/f.mod", Module("other", 2));
  ASSERT_EQ(::symlink("real", dir.Join("link").c_str()), 0);
  RunTarvek(dir.path(), "real/*.MOD", "real/*.MOD", dir.Join("SAME.LOG"));
  RunTarvek(dir.path(), "real/*.MOD", "link/*.MOD", dir.Join("CROSS.LOG"));
  const std::string groups = dir.Join("real/a.mod") + "\n" + dir.Join("real/b.mod") + "\n" +
                             dir.Join("real/c.mod") + "\n\n" + dir.Join("real/e.mod") + "\n" +
                             dir.Join("real/f.mod") + "\n\n";
  const ProgramResult same = RunTarvekLog({"--groups", "SAME.LOG"}, dir.path());
  EXPECT_EQ(same.exitCode, kAllHold) << same.errors;
  EXPECT_EQ(same.output, groups);
  const ProgramResult json = RunTarvekLog({"--groups", "--json", "SAME.LOG"}, dir.path());
  EXPECT_EQ(json.output, R"({"identical": [")" + dir.Join("real/a.mod") + R"(", ")" +
                             dir.Join("real/b.mod") + R"(", ")" + dir.Join("real/c.mod") +
                             "\"]}\n" + R"({"identical": [")" + dir.Join("real/e.mod") + R"(", ")" +
                             dir.Join("real/f.mod") + "\"]}\n");
  // a.mod against link/b.mod and link/c.mod, then b.mod against link/a.mod and so on: one
  // group of three files, each under the first name met.
  const ProgramResult cross = RunTarvekLog({"--groups", "CROSS.LOG"}, dir.path());
  EXPECT_EQ(cross.exitCode, kAllHold) << cross.errors;
  EXPECT_EQ(cross.output, dir.Join("real/a.mod") + "\n" + dir.Join("link/b.mod") + "\n" +
                              dir.Join("link/c.mod") + "\n\n" + dir.Join("real/e.mod") + "\n" +
                              dir.Join("link/f.mod") + "\n\n");
}

// A FUSE mirror shows another file system's files under identities of their own, so a pair or
// a group of identical files that joins a FUSE file system with another, or two of them, may be
// one file seen twice: it is warned of. Files of one FUSE file system are told apart as any.
TEST(TarvekLog, WarnsOfTwoViewsOfOneFileAcrossFuseFileSystems) {
  TempDir dir;
  const std::string song = Module("song", 1);
  std::string later = Module("other", 2, 6000);
  dir.MakeDirectory("d");
  dir.WriteFile("d/A.MOD", song);
  dir.WriteFile("d/B.MOD", later);
  later[5000] ^= 1;
  HangingFileSystem mirror(dir.MakeDirectory("m"));
  HangingFileSystem other(dir.MakeDirectory("n"));
  if (!mirror.Mounted() || !other.Mounted()) GTEST_SKIP() << "no FUSE: " << mirror.WhyNotMounted();
  mirror.WriteFile("A.MOD", song);
  mirror.WriteFile("B.MOD", later);
  mirror.WriteFile("C.MOD", song);
  other.WriteFile("A.MOD", song);
  RunTarvek(dir.path(), "d/*.MOD", "m/*.MOD", dir.Join("D.LOG"));
  RunTarvek(dir.path(), "m/*.MOD", "m/*.MOD", dir.Join("M.LOG"));
  RunTarvek(dir.path(), "m/*.MOD", "n/*.MOD", dir.Join("N.LOG"));
  const std::string reason =
      ": a FUSE file system (a mirror, a union, a bind) can show one file under two identities; "
      "look before removing any\n";
  const std::string pairs =
      "tarvek-log: " + dir.Join("D.LOG") + ": line 3: " + dir.Join("d/A.MOD") + " and " +
      dir.Join("m/A.MOD") + " may be two views of one file, on a FUSE file system and another" +
      reason + "tarvek-log: " + dir.Join("D.LOG") + ": line 4: " + dir.Join("d/A.MOD") + " and " +
      dir.Join("m/C.MOD") + " may be two views of one file, on a FUSE file system and another" +
      reason;
  struct Case {
    std::string log;
    std::string option;
    std::string errors;
  };
  const Case cases[] = {
      {"D.LOG", "--json", pairs},
      {"D.LOG", "--groups",
       "tarvek-log: " + dir.Join("D.LOG") + ": the group of " + dir.Join("d/A.MOD") +
           " may hold two views of one file, on a FUSE file system and another" + reason},
      {"M.LOG", "--json", ""},
      {"M.LOG", "--groups", ""},
      {"N.LOG", "-0",
       "tarvek-log: " + dir.Join("N.LOG") + ": the group of " + dir.Join("m/A.MOD") +
           " may hold two views of one file, on two FUSE file systems" + reason},
  };
  for (const Case& c : cases) {
    const ProgramResult check = RunTarvekLog({"-C", dir.path(), c.option, dir.Join(c.log)}, "/");
    EXPECT_EQ(check.exitCode, kAllHold) << c.log << " " << c.option << check.output;
    EXPECT_EQ(check.errors, c.errors) << c.log << " " << c.option;
  }
}

// What the manual page promises: os.fsencode gives back the bytes of every host path in the
// JSON, whatever the name holds.
TEST(TarvekLog, JsonPathsComeBackExactlyThroughPython) {
  TempDir dir;
  const std::vector<std::string> names = {"caf\xE9.mod", "new\nline.mod", "back\\slash \"q\".mod",
                                          "M\xC3\xB6rk\xC3\xB6.mod"};
  dir.MakeDirectory("mods");
  for (const std::string& name : names) dir.WriteFile("mods/" + name, Module("same", 1));
  RunTarvek(dir.path(), "mods/*.MOD", "mods/*.MOD", dir.Join("RUN.LOG"));
  const ProgramResult json = RunTarvekLog({"--groups", "--json", "RUN.LOG"}, dir.path());
  ASSERT_EQ(json.exitCode, kAllHold) << json.errors;
  RunOptions python;
  python.program = "/usr/bin/python3";
  python.arguments = {"-c",
                      "import json, os, sys\n"
                      "for line in sys.stdin:\n"
                      "    for path in json.loads(line)['identical']:\n"
                      "        sys.stdout.buffer.write(os.fsencode(path) + b'\\0')\n"};
  python.stdinBytes = json.output;
  python.environment = std::vector<std::string>{"PYTHONUTF8=1", "PATH=/usr/bin:/bin"};
  const ProgramResult restored = RunProgram(python);
  ASSERT_EQ(restored.exitCode, 0) << restored.errors;
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back(dir.Join("mods/" + name));
  std::sort(expected.begin(), expected.end());
  std::string expectedBytes;
  for (const std::string& path : expected) expectedBytes += path + '\0';
  EXPECT_EQ(restored.output, expectedBytes);
}

TEST(TarvekLog, ErrorsAreToldOnStandardErrorWithExitCodeTwo) {
  TempDir dir;
  dir.WriteFile("song.mod", Module("song", 1));
  const std::string heading = "TARVEK Log File ..... 03-07-1994 21:15:42\r\n\r\n";
  dir.WriteFile("bad.log", heading + "Duplicates....: C:SONG.MOD\r\n");
  dir.WriteFile("good.log", heading);
  const std::string tryHelp = "Try 'tarvek-log --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const Case cases[] = {
      {{}, "tarvek-log: no log named: give the log file that tarvek wrote\n" + tryHelp},
      {{"a.log", "b.log"}, "tarvek-log: too many arguments: one log at most\n" + tryHelp},
      {{"-x", "good.log"}, "tarvek-log: unknown option '-x'\n" + tryHelp},
      {{"good.log", "-C"},
       "tarvek-log: option '-C' needs a directory: the one the run was made in\n" + tryHelp},
      {{"nosuch.log"}, "tarvek-log: nosuch.log: No such file or directory\n"},
      {{"."}, "tarvek-log: .: Is a directory\n"},
      {{"song.mod"},
       "tarvek-log: song.mod: not a TARVEK log: it does not begin with the heading \"TARVEK Log "
       "File ..... MM-DD-YYYY HH:MM:SS\"\n"},
      {{"bad.log"},
       "tarvek-log: bad.log: line 3: its two paths cannot be told apart: no blanks up to a zone "
       "of 14 columns stand between them\n"},
      {{"-C", "nosuch", "good.log"}, "tarvek-log: nosuch: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult run = RunTarvekLog(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, kTrouble) << c.errors;
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.output, "");
  }
}

// A path that tarvek would refuse (another drive, a path too long, a name no eight-three name
// can be made of) is the trouble of its finding alone: told on its line with the rule that
// refused it, and the other findings are checked and printed.
TEST(TarvekLog, APathThatTarvekRefusesIsTheTroubleOfItsFindingAlone) {
  TempDir dir;
  dir.WriteFile("song.mod", Module("song", 1));
  dir.WriteFile("copy.mod", Module("song", 1));
  const std::string tooLong = TooLongProgramPath();
  const std::string lines[] = {"Duplicates....: D:X.MOD     C:SONG.MOD",
                               "Duplicates....: C:COPY.MOD  " + tooLong,
                               "Duplicates....: C:COPY.MOD  C:SONG.MOD"};
  std::string log = "TARVEK Log File ..... 03-07-1994 21:15:42\r\n\r\n";
  for (const std::string& line : lines) log += line + "\r\n";
  dir.WriteFile("RUN.LOG", log);
  const ProgramResult run = RunTarvekLog({"-C", dir.path(), dir.Join("RUN.LOG")}, "/");
  EXPECT_EQ(run.exitCode, kTrouble);
  EXPECT_EQ(run.errors, "tarvek-log: " + dir.Join("RUN.LOG") +
                            ": line 3: D:X.MOD: Device unavailable: there is no drive D:, the "
                            "host's root is drive C:\n"
                            "tarvek-log: " +
                            dir.Join("RUN.LOG") + ": line 4: " + tooLong +
                            ": Bad file name: the path is longer than 129 characters\n");
  const std::vector<Row> rows = {
      {"identical", "duplicate", dir.Join("copy.mod"), dir.Join("song.mod")}};
  EXPECT_EQ(TableRows(run.output), rows);
}

// A file of a finding that the user may not read: that finding cannot be checked, which is
// told on its line, and the others are checked and printed all the same.
TEST(TarvekLog, AFileThatCannotBeReadIsTheTroubleOfItsFindingAlone) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.WriteFile("a.mod", Module("a", 1));
  dir.WriteFile("b.mod", Module("a", 1));
  dir.WriteFile("c.mod", Module("c", 2));
  dir.WriteFile("d.mod", Module("c", 2));
  RunTarvek(dir.path(), "*.MOD", "*.MOD", dir.Join("RUN.LOG"));
  ASSERT_EQ(::chmod(dir.Join("RUN.LOG").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.Join("b.mod").c_str(), 0), 0);
  const ProgramResult run = RunTarvekLog({"RUN.LOG"}, dir.path(), kAsNobody);
  EXPECT_EQ(run.exitCode, kTrouble);
  EXPECT_EQ(run.errors,
            "tarvek-log: RUN.LOG: line 3: " + dir.Join("b.mod") + ": Path/File access error\n");
  const std::vector<Row> rows = {{"identical", "duplicate", dir.Join("c.mod"), dir.Join("d.mod")}};
  EXPECT_EQ(TableRows(run.output), rows);
}

// The note that none of the relative paths names a file tells of every finding, those left out
// for their trouble too: a relative path that names a file beside a refused one, or a file that
// cannot be read, is a file named; a refused relative path says nothing of the directory.
TEST(TarvekLog, TheNoteOfNoRelativePathNamingAFileHoldsForFindingsLeftOut) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.WriteFile("song.mod", Module("song", 1));
  dir.WriteFile("lock.mod", Module("song", 1));
  ASSERT_EQ(::chmod(dir.Join("lock.mod").c_str(), 0), 0);
  const std::string tooLong = TooLongProgramPath();
  const std::string absolute = "C:" + dir.Join("song.mod");
  const std::string none = "tarvek-log: RUN.LOG: none of its relative paths names a file from " +
                           dir.path() +
                           ", the current directory: give -C the directory the run was made in\n";
  struct Case {
    std::string finding;
    bool noted;
  };
  const Case cases[] = {
      {"C:SONG.MOD  " + tooLong, false},
      {"C:LOCK.MOD  " + absolute, false},
      {"C:A+B.MOD   " + absolute, false},
      {"C:GONE.MOD  " + tooLong, true},
  };
  for (const Case& c : cases) {
    dir.WriteFile("RUN.LOG", "TARVEK Log File ..... 03-07-1994 21:15:42\r\n\r\nDuplicates....: " +
                                 c.finding + "\r\n");
    const ProgramResult run = RunTarvekLog({"RUN.LOG"}, dir.path(), kAsNobody);
    EXPECT_EQ(run.exitCode, kTrouble) << c.finding;
    EXPECT_TRUE(run.errors.starts_with("tarvek-log: RUN.LOG: its relative paths are resolved"))
        << run.errors;
    EXPECT_EQ(run.errors.ends_with(none), c.noted) << c.finding << "\n" << run.errors;
  }
}

TEST(TarvekLog, HelpAndVersion) {
  const ProgramResult help = RunTarvekLog({"--help"}, "/");
  EXPECT_EQ(help.exitCode, kAllHold);
  EXPECT_TRUE(help.output.starts_with("Usage: tarvek-log [-C DIR] [--json] [--groups] [-0] LOG\n"))
      << help.output;
  EXPECT_EQ(RunTarvekLog({"-h", "-x"}, "/").output, help.output);
  const ProgramResult version = RunTarvekLog({"--version"}, "/");
  EXPECT_EQ(version.exitCode, kAllHold);
  EXPECT_EQ(version.output, "tarvek-log 1.2\n(c) 1994 by Quillmoor Software\n");
}

}  // namespace
}  // namespace tarvek::test
