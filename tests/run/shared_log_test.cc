// The log of a run beside other runs and beside an end that leaves no time to close it: a run
// holds its log alone, and the file holds every finding shown before each wait for a key.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/hanging_fs.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

constexpr int kFatalExitCode = 255;
// The later run matches nothing: it only shows that the log is free again.
constexpr int kNoMatchExitCode = 1;
constexpr std::string_view kWait = "Press any key . . . \r\n";

// Two folders whose files are all one module: two findings, each waiting for a key.
void WriteTwoFolders(const TempDir& dir) {
  dir.MakeDirectory("SRC");
  dir.MakeDirectory("CMP");
  dir.WriteFile("SRC/A.MOD", Module("song", 1));
  dir.WriteFile("CMP/A.MOD", Module("song", 1));
  dir.WriteFile("CMP/B.MOD", Module("song", 1));
}

RunOptions TwoFolderRun(const TempDir& dir, std::vector<RunOptions::Answer> answers) {
  RunOptions options;
  options.arguments = {"SRC\\*.MOD", "CMP\\*.MOD", "RUN.LOG"};
  options.workingDirectory = dir.path();
  options.stdinTerminal = true;
  options.answers = std::move(answers);
  return options;
}

// Killed while the second finding waits, with no chance to close the log, the run leaves both
// findings shown in it.
TEST(LogOnDisk, HoldsEveryFindingShownWhenTheRunIsKilledDuringAWait) {
  TempDir dir;
  WriteTwoFolders(dir);
  const TreeState before = TreeStateOf(dir.path());
  const ProgramResult run = RunProgram(
      TwoFolderRun(dir, {{std::string(kWait), "x"}, {std::string(kWait), "", {}, SIGKILL}}));
  EXPECT_EQ(run.signal, SIGKILL);
  const std::string src = "C:SRC\\";
  const std::string cmp = "C:CMP\\";
  const std::string log = dir.ReadFileText("RUN.LOG");
  ASSERT_GE(log.size(), kLogHeading.size());
  EXPECT_TRUE(IsLogHeading(log.substr(0, kLogHeading.size()))) << log;
  EXPECT_EQ(log.substr(kLogHeading.size()), FindingLine(true, src + "A.MOD", cmp + "A.MOD") +
                                                FindingLine(true, src + "A.MOD", cmp + "B.MOD"));
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "made RUN.LOG\n");
}

// A log that another run holds ends a run before anything is read or written: the report is all
// it shows, and the file keeps its bytes and its time. Once the other run has ended, the log is
// this run's again.
TEST(OneRunPerLog, ALogThatAnotherRunWritesIsRefused) {
  TempDir dir;
  WriteTwoFolders(dir);
  TreeState whileHeld;
  TreeState afterRefusal;
  ProgramResult refused;
  const ProgramResult holder = RunProgram(
      TwoFolderRun(dir, {{std::string(kWait), "x",
                          [&](pid_t) {
                            whileHeld = TreeStateOf(dir.path());
                            refused = RunProgram({"*.XM", "*.XM", "run.log"}, dir.path());
                            afterRefusal = TreeStateOf(dir.path());
                          }},
                         {std::string(kWait), "x"}}));
  EXPECT_EQ(holder.exitCode, 0);
  EXPECT_EQ(refused.exitCode, kFatalExitCode);
  EXPECT_TRUE(refused.output.starts_with("\r\nPermission denied in module TARVEK12"))
      << refused.output;
  EXPECT_TRUE(EndsWithReport(refused.output, "Permission denied")) << refused.output;
  EXPECT_EQ(TreeChanges(whileHeld, afterRefusal), "");
  // The holder's log is whole: both its findings, nothing of the refused run between them.
  const std::string src = "C:SRC\\";
  const std::string cmp = "C:CMP\\";
  const std::string log = dir.ReadFileText("RUN.LOG");
  ASSERT_GE(log.size(), kLogHeading.size());
  EXPECT_EQ(log.substr(kLogHeading.size()), FindingLine(true, src + "A.MOD", cmp + "A.MOD") +
                                                FindingLine(true, src + "A.MOD", cmp + "B.MOD"));
  const ProgramResult later = RunProgram({"*.XM", "*.XM", "run.log"}, dir.path());
  EXPECT_EQ(later.exitCode, kNoMatchExitCode) << later.output;
  EXPECT_TRUE(IsLogHeading(dir.ReadFileText("RUN.LOG")));
}

// Any holder of the file's lock counts, not only another run: an empty file or an old log that
// is locked is left as it was: no byte of it changed, no new time.
TEST(OneRunPerLog, ALockedFileIsLeftAsItIs) {
  for (const char* content : {"", "TARVEK Log File ..... 03-07-1994 21:15:42\r\n\r\n"}) {
    TempDir dir;
    dir.WriteFile("RUN.LOG", content);
    const TreeState before = TreeStateOf(dir.path());
    const int held = open(dir.Join("RUN.LOG").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const ProgramResult run = RunProgram({"*.XM", "*.XM", "RUN.LOG"}, dir.path());
    close(held);
    EXPECT_EQ(run.exitCode, kFatalExitCode);
    EXPECT_TRUE(EndsWithReport(run.output, "Permission denied")) << run.output;
    EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
  }
}

// Where the log's file system keeps no flock (some FUSE file systems), a record lock keeps a
// second run out all the same, and the holder's log stays whole.
TEST(OneRunPerLog, ARecordLockKeepsASecondRunOutWhereFlockIsNotKept) {
  TempDir dir;
  WriteTwoFolders(dir);
  HangingFileSystem fs(dir.MakeDirectory("NOFLOCK"), FileLocks::NoFlock);
  if (!fs.Mounted()) GTEST_SKIP() << fs.WhyNotMounted();
  ProgramResult refused;
  RunOptions options =
      TwoFolderRun(dir, {{std::string(kWait), "x",
                          [&](pid_t) {
                            refused = RunProgram({"*.XM", "*.XM", "noflock/run.log"}, dir.path());
                          }},
                         {std::string(kWait), "x"}});
  options.arguments[2] = "NOFLOCK\\RUN.LOG";
  const ProgramResult holder = RunProgram(options);
  EXPECT_EQ(holder.exitCode, 0);
  EXPECT_EQ(holder.errors, "");
  EXPECT_EQ(refused.exitCode, kFatalExitCode);
  EXPECT_TRUE(EndsWithReport(refused.output, "Permission denied")) << refused.output;
  const std::string log = dir.ReadFileText("NOFLOCK/RUN.LOG");
  ASSERT_GE(log.size(), kLogHeading.size());
  EXPECT_EQ(log.substr(kLogHeading.size()), FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\A.MOD") +
                                                FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\B.MOD"));
}

// Where it keeps neither lock (NFS without its lock daemon), the run says so on standard error,
// before anything of the run is shown, and goes on to its end.
TEST(OneRunPerLog, ARunWhoseLogCannotBeLockedSaysSoAndGoesOn) {
  TempDir dir;
  WriteTwoFolders(dir);
  HangingFileSystem fs(dir.MakeDirectory("NOLOCKS"), FileLocks::None);
  if (!fs.Mounted()) GTEST_SKIP() << fs.WhyNotMounted();
  const std::string warning = "tarvek: " + ProgramDirectory(dir.Join("NOLOCKS")) +
                              "RUN.LOG: its file system keeps no file locks, so another run "
                              "may write this log at the same time\n";
  // Both streams into one pipe, in the order written.
  RunOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "\"$0\" 'CMP/*.MOD' 'CMP/*.MOD' 'nolocks\\run.log' 2>&1",
                       TARVEK_BINARY};
  options.workingDirectory = dir.path();
  const ProgramResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.output.starts_with(warning + std::string(ScreenStream::kTitleLine)))
      << run.output;
  const std::string log = dir.ReadFileText("NOLOCKS/RUN.LOG");
  ASSERT_GE(log.size(), kLogHeading.size());
  EXPECT_EQ(log.substr(kLogHeading.size()), FindingLine(true, "C:CMP/A.MOD", "C:CMP/B.MOD"));
}

// On the display route the screen would cover the warning: it stands below the screen once the
// terminal is given back.
TEST(OneRunPerLog, OnTheDisplayTheWarningFollowsTheScreen) {
  TempDir dir;
  WriteTwoFolders(dir);
  HangingFileSystem fs(dir.MakeDirectory("NOLOCKS"), FileLocks::None);
  if (!fs.Mounted()) GTEST_SKIP() << fs.WhyNotMounted();
  PtySession session({.argv = {TARVEK_BINARY, "CMP/*.MOD", "CMP/*.MOD", "NOLOCKS\\RUN.LOG"},
                      .workingDirectory = dir.path()});
  EXPECT_EQ(session.WaitForExit(), 0);
  const std::string screen = session.ScreenText();
  const std::size_t pair = screen.find("C:CMP/A.MOD  C:CMP/B.MOD");
  const std::size_t warning =
      screen.find("tarvek: " + ProgramDirectory(dir.Join("NOLOCKS")) + "RUN.LOG: its file system");
  EXPECT_NE(pair, std::string::npos) << screen;
  EXPECT_NE(warning, std::string::npos) << screen;
  EXPECT_GT(warning, pair) << screen;
}

// The finding lines of a run alone, logged to a log of its own.
std::string FindingsAlone(const TempDir& dir, const std::string& spec, const std::string& log) {
  const ProgramResult alone = RunProgram({spec, "*.MOD", log}, dir.path());
  EXPECT_EQ(alone.exitCode, 0);
  const std::string text = dir.ReadFileText(log);
  std::filesystem::remove(dir.Join(log));
  return text.size() < kLogHeading.size() ? std::string() : text.substr(kLogHeading.size());
}

// Many runs started at once on one new log, half of them logging many findings over many
// blocks, half a few: each either writes the whole log or is refused before it writes anything,
// so the log that stays is one run's, whole, without a hole or a block of another.
TEST(OneRunPerLog, RunsStartedTogetherLeaveOneWholeLog) {
  TempDir dir;
  for (int k = 0; k < 60; ++k) {
    const std::string name = std::string(k < 20 ? "A" : "B") + std::to_string(10 + k) + ".MOD";
    dir.WriteFile(name, Module("song", static_cast<uint8_t>(k % 10)));
  }
  const std::string many = FindingsAlone(dir, "*.MOD", "MANY.LOG");
  const std::string few = FindingsAlone(dir, "A*.MOD", "FEW.LOG");
  ASSERT_GT(many.size(), 4096u);
  ASSERT_NE(few, many);
  const TreeState before = TreeStateOf(dir.path());

  // Standard input a terminal on which nothing is typed: a run writes its log only when a
  // block is full and at its end, so that a run with a few findings writes (and cuts the file)
  // while the others are at their middle blocks.
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  constexpr int kRuns = 50;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, terminal, STDIN_FILENO);
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  }
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  std::vector<pid_t> runs;
  for (int k = 0; k < kRuns; ++k) {
    char* argv[] = {const_cast<char*>(TARVEK_BINARY), const_cast<char*>(k % 2 ? "A*.MOD" : "*.MOD"),
                    const_cast<char*>("*.MOD"), const_cast<char*>("SHARED.LOG"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, TARVEK_BINARY, &actions, nullptr, argv, environ), 0);
    runs.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  for (const pid_t pid : runs) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kFatalExitCode)
        << WEXITSTATUS(status);
  }
  close(terminal);
  close(master);
  const std::string log = dir.ReadFileText("SHARED.LOG");
  ASSERT_GE(log.size(), kLogHeading.size());
  EXPECT_TRUE(IsLogHeading(log.substr(0, kLogHeading.size()))) << log;
  const std::string findings = log.substr(kLogHeading.size());
  EXPECT_TRUE(findings == many || findings == few) << findings;
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "made SHARED.LOG\n");
}

}  // namespace
}  // namespace tarvek::test
