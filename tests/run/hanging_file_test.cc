// Files whose opens, reads or commits hang in the host (a stalled network or FUSE file system)
// must never hold the user. No such call is made in the program's own process: a read ahead of
// the pass holds no finding, wait, key or end; a read the pass waits on and a commit of the log
// give way to a key, SIGTERM and SIGHUP, the terminal restored and the log written as far as
// its file system took it; and the exit status reaches the shell at once. What may stay behind
// is a helper process held in the host, which holds no terminal and ends when the host answers.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/hanging_fs.h"
#include "tests/support/process_state.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

constexpr std::string_view kWaitText = "Press any key . . .";
constexpr std::string_view kEndText = "Key Press Detected ... Program Ended";
constexpr int kComparingRow = 9;
constexpr int kPairRow = 13;  // of a finding in different-directory mode
constexpr Timeout kAtOnce{1000};
const std::string kWorkers = "3";

// Whether every thread of a process has ended: its first one may end before the others, a
// helper's thread held in the host among them.
bool Gone(pid_t pid) {
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const char state = ProcessState(static_cast<pid_t>(std::stoi(task.path().filename())));
    if (state != 'Z' && state != '\0') return false;
  }
  return true;
}

// The child a process made last, 0 when it has none.
pid_t LastChildOf(pid_t parent) {
  const std::string id = std::to_string(parent);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t child = 0;
  for (pid_t next = 0; children >> next;) child = next;
  return child;
}

// Whether a process has a descriptor of a terminal open.
bool HoldsATerminal(pid_t pid) {
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (target.starts_with("/dev/pts/") || target.starts_with("/dev/tty")) return true;
  }
  return false;
}

// How the program ends the wait it is held in.
struct Answer {
  const char* name;
  std::string keys;  // typed, when no signal is sent
  int signal;
  int exitCode;
};
const Answer kAnswers[] = {
    {"a key", "y", 0, 0},
    {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
    {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
};

// The program's words in front of its arguments: with three workers reading ahead, or on one
// processor, where a single worker reads.
struct Program {
  const char* name;
  std::vector<std::string> words;
};
const Program kPrograms[] = {
    {"three workers", {TARVEK_FORCED_WORKERS_BINARY, kWorkers}},
    {"one processor", {"/usr/bin/taskset", "-c", "0", TARVEK_BINARY}},
};

// A source folder SRC with A.MOD, and a compare folder CMP on the hanging file system.
class HangingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("SRC");
    dir_.WriteFile("SRC/A.MOD", source_);
    if (!fs_.Mounted()) GTEST_SKIP() << "no FUSE file system to hang: " << fs_.WhyNotMounted();
  }

  // H.MOD on the file system hangs in its read, or in its open.
  void HangH(bool reads) {
    if (reads) {
      fs_.HangReadsOf("H.MOD");
    } else {
      fs_.HangOpensOf("H.MOD");
    }
  }

  // The program's words for a run of SRC against CMP, logged to RUN.LOG.
  static std::vector<std::string> LoggedRunOf(const Program& program) {
    std::vector<std::string> argv = program.words;
    argv.insert(argv.end(), {"SRC\\*.MOD", "CMP\\*.MOD", "RUN.LOG"});
    return argv;
  }

  bool PairShown(const PtySession& session, std::string_view compare) const {
    return session.RowText(kPairRow).find("C:SRC\\A.MOD  C:CMP\\" + std::string(compare)) !=
               std::string::npos &&
           session.RowText(kPairRow + 1).find(kWaitText) != std::string::npos;
  }

  // Ends the program held in a wait with the answer, and expects it gone within the second with
  // the answer's exit code and the terminal given back, while `helper`, held in the host, stays
  // without a terminal until the host answers.
  void ExpectAnsweredAtOnce(PtySession& session, const Answer& answer, pid_t helper) {
    ASSERT_NE(helper, 0);
    const auto answered = std::chrono::steady_clock::now();
    if (answer.signal != 0) {
      session.Signal(answer.signal);
    } else {
      session.SendKeys(answer.keys);
    }
    const int exitCode = session.WaitForExit(kAtOnce + kPatience);
    EXPECT_LT(std::chrono::steady_clock::now() - answered, kAtOnce + kPatience);
    EXPECT_EQ(exitCode, answer.exitCode) << session.ScreenText();
    EXPECT_TRUE(session.ModesRestored());
    EXPECT_TRUE(session.CursorVisible());
    if (answer.signal == 0) {
      EXPECT_NE(session.ScreenText().find(kEndText), std::string::npos) << session.ScreenText();
    }
    EXPECT_FALSE(Gone(helper));
    EXPECT_FALSE(HoldsATerminal(helper));
    fs_.LetGo();
    EXPECT_TRUE(session.WaitUntil([&] { return Gone(helper); }, kAtOnce));
  }

  // A key counts only once a read is late: the answer may take that long more.
  static constexpr Timeout kPatience{500};

  TempDir dir_;
  const std::string source_ = Module("song", 1);
  HangingFileSystem fs_{dir_.MakeDirectory("CMP")};
};

// A read ahead of the pass that hangs holds no finding and no wait before it: they are shown and
// answered as ever, and SIGTERM at a wait ends the run at once.
TEST_F(HangingFile, AheadOfThePassItHoldsNoFindingNoWaitAndNoEnd) {
  fs_.WriteFile("B.MOD", source_);
  fs_.WriteFile("C.MOD", source_);
  fs_.WriteFile("D.MOD", Module("other", 2));
  fs_.WriteFile("H.MOD", Module("hangs", 3));
  fs_.WriteFile("I.MOD", Module("after", 4));
  for (const bool reads : {false, true}) {
    for (const Program& program : kPrograms) {
      SCOPED_TRACE(std::string(program.name) + (reads ? ", its read hangs" : ", its open hangs"));
      std::filesystem::remove(dir_.Join("RUN.LOG"));
      HangH(reads);
      const std::vector<std::string> argv = LoggedRunOf(program);
      // B.MOD is read only once a reader is held in H.MOD, ahead of the first finding.
      fs_.HoldOpensOfUntilOpened("B.MOD", "H.MOD");
      PtySession session({.argv = argv, .workingDirectory = dir_.path()});
      const ScopedLetGo answer(fs_);
      ASSERT_TRUE(session.WaitUntil([&] { return PairShown(session, "B.MOD"); }))
          << session.ScreenText();
      EXPECT_EQ(fs_.Hanging(), 1);
      session.SendKeys("x");
      ASSERT_TRUE(session.WaitUntil([&] { return PairShown(session, "C.MOD"); }))
          << session.ScreenText();
      ExpectAnsweredAtOnce(session, kAnswers[1], FirstChildOf(session.pid()));
      const std::string log = dir_.ReadFileText("RUN.LOG");
      ASSERT_GE(log.size(), kLogHeading.size());
      EXPECT_TRUE(IsLogHeading(log.substr(0, kLogHeading.size()))) << log;
      EXPECT_EQ(log.substr(kLogHeading.size()),
                FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\B.MOD") +
                    FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\C.MOD"));
    }
  }
}

// The pass's own next file hangs, in its open or in its read: the screen shows the comparison it
// waits on, and a key, SIGTERM or SIGHUP ends the run, the finding before it in the log and
// nothing else changed.
TEST_F(HangingFile, AtThePassesOwnNextFileAKeyOrASignalEndsTheRun) {
  fs_.WriteFile("B.MOD", source_);
  fs_.WriteFile("H.MOD", Module("hangs", 3));
  for (const bool reads : {false, true}) {
    for (const Program& program : kPrograms) {
      for (const Answer& answer : kAnswers) {
        SCOPED_TRACE(std::string(program.name) +
                     (reads ? ", its read hangs, " : ", its open hangs, ") + answer.name);
        std::filesystem::remove(dir_.Join("RUN.LOG"));
        const TreeState before = TreeStateOf(dir_.path());
        HangH(reads);
        const std::vector<std::string> argv = LoggedRunOf(program);
        PtySession session({.argv = argv, .workingDirectory = dir_.path()});
        const ScopedLetGo letGo(fs_);
        ASSERT_TRUE(session.WaitUntil([&] { return PairShown(session, "B.MOD"); }))
            << session.ScreenText();
        session.SendKeys("x");
        ASSERT_TRUE(session.WaitUntil([&] {
          return fs_.Hanging() > 0 &&
                 session.RowText(kComparingRow).find("C:CMP\\H.MOD") != std::string::npos;
        })) << session.ScreenText();
        ExpectAnsweredAtOnce(session, answer, FirstChildOf(session.pid()));
        const std::string log = dir_.ReadFileText("RUN.LOG");
        ASSERT_GE(log.size(), kLogHeading.size());
        EXPECT_EQ(log.substr(kLogHeading.size()),
                  FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\B.MOD"));
        TreeState after = TreeStateOf(dir_.path());
        after.erase("RUN.LOG");
        EXPECT_EQ(TreeChanges(before, after), "");
      }
    }
  }
}

// The log lies on the file system, whose commit of it hangs at the first wait: a key, SIGTERM or
// SIGHUP ends the run, the log holding what was written before the commit.
TEST_F(HangingFile, ACommitOfTheLogThatHangsGivesWayToAKeyOrASignal) {
  fs_.WriteFile("B.MOD", source_);
  for (const Answer& answer : kAnswers) {
    SCOPED_TRACE(answer.name);
    fs_.WriteFile("RUN.LOG", "");
    fs_.HangCommitsOf("RUN.LOG");
    PtySession session({.argv = {TARVEK_FORCED_WORKERS_BINARY, kWorkers, "SRC\\*.MOD", "CMP\\*.MOD",
                                 "CMP\\RUN.LOG"},
                        .workingDirectory = dir_.path()});
    const ScopedLetGo letGo(fs_);
    ASSERT_TRUE(session.WaitUntil([&] { return fs_.Hanging() > 0; })) << session.ScreenText();
    // The reader process came first, the commit's helper after it.
    const pid_t commit = LastChildOf(session.pid());
    const std::string log = fs_.Bytes("RUN.LOG");
    ASSERT_GE(log.size(), kLogHeading.size());
    EXPECT_EQ(log.substr(kLogHeading.size()), FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\B.MOD"));
    EXPECT_EQ(session.ScreenText().find(kWaitText), std::string::npos) << session.ScreenText();
    ExpectAnsweredAtOnce(session, answer, commit);
    EXPECT_EQ(fs_.Bytes("RUN.LOG"), log);
  }
}

// Reads made ahead before a job-control stop are never used after it: a file changed while the
// program stood still is read as it is after the continue. The pass is held at H.MOD, whose
// open hangs, while the workers have read Y.MOD ahead.
TEST_F(HangingFile, ReadsMadeAheadBeforeAStopAreReadAgainAfterIt) {
  fs_.WriteFile("B.MOD", Module("other", 2));
  fs_.WriteFile("H.MOD", Module("hangs", 3));
  fs_.WriteFile("Y.MOD", Module("other", 4));
  fs_.HangOpensOf("H.MOD");
  // H.MOD is claimed by a worker before the pass comes to it.
  fs_.HoldOpensOfUntilOpened("B.MOD", "Y.MOD");
  PtySession session({.argv = {TARVEK_FORCED_WORKERS_BINARY, kWorkers, "SRC\\*.MOD", "CMP\\*.MOD"},
                      .workingDirectory = dir_.path()});
  const ScopedLetGo answer(fs_);
  ASSERT_TRUE(session.WaitUntil([&] { return fs_.Hanging() > 0 && fs_.Opens("Y.MOD") > 0; }));
  session.Signal(SIGSTOP);
  ASSERT_TRUE(session.WaitUntil([&] { return ProcessState(session.pid()) == 'T'; }));
  fs_.WriteFile("Y.MOD", source_);
  session.Signal(SIGCONT);
  fs_.LetGo();
  ASSERT_TRUE(session.WaitUntil([&] { return PairShown(session, "Y.MOD"); }))
      << session.ScreenText();
  session.SendKeys("x");
  EXPECT_EQ(session.WaitForExit(), 0);
}

}  // namespace
}  // namespace tarvek::test
