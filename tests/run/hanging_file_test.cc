// A compare file whose open hangs in the host (a stalled network or FUSE file system), lying
// ahead of the pass: the reads made ahead of the pass must never hold the user. The findings
// before it are shown and their waits answered by a key, and SIGTERM at a wait ends the program
// at once, as on one processor, where nothing has opened the file yet; a worker stuck in the
// host is all that may stay in the kernel until the host answers.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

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

namespace tarvek::test {
namespace {

constexpr std::string_view kWaitText = "Press any key . . .";
constexpr int kPairRow = 13;  // of a finding in different-directory mode
constexpr Timeout kAtOnce{1000};
const std::string kWorkers = "3";

// The state letters of a process's threads other than its first.
std::vector<char> OtherThreadStates(pid_t pid) {
  std::vector<char> states;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    if (task.path().filename() == std::to_string(pid)) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(") ");
    if (end != std::string::npos) states.push_back(line[end + 2]);
  }
  return states;
}

bool Gone(pid_t pid) {
  const char state = ProcessState(pid);
  return state == 'Z' || state == '\0';
}

// A source folder SRC with A.MOD, and a compare folder CMP on the hanging file system.
class HangingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("SRC");
    dir_.WriteFile("SRC/A.MOD", source_);
    if (!fs_.Mounted()) GTEST_SKIP() << "no FUSE file system to hang: " << fs_.WhyNotMounted();
  }

  // The program's words in front of its arguments: with three workers reading ahead, or on one
  // processor, where the pass reads every header itself.
  static std::vector<std::vector<std::string>> Programs() {
    return {{TARVEK_FORCED_WORKERS_BINARY, kWorkers},
            {"/usr/bin/taskset", "-c", "0", TARVEK_BINARY}};
  }

  bool PairShown(const PtySession& session, std::string_view compare) const {
    return session.RowText(kPairRow).find("C:SRC\\A.MOD  C:CMP\\" + std::string(compare)) !=
               std::string::npos &&
           session.RowText(kPairRow + 1).find(kWaitText) != std::string::npos;
  }

  TempDir dir_;
  const std::string source_ = Module("song", 1);
  HangingFileSystem fs_{dir_.MakeDirectory("CMP")};
};

TEST_F(HangingFile, AheadOfThePassItHoldsNoFindingNoWaitAndNoEnd) {
  fs_.WriteFile("B.MOD", source_);
  fs_.WriteFile("C.MOD", source_);
  fs_.WriteFile("D.MOD", Module("other", 2));
  fs_.WriteFile("H.MOD", Module("hangs", 3));
  fs_.WriteFile("I.MOD", Module("after", 4));
  for (std::vector<std::string> argv : Programs()) {
    const bool workers = argv[0] == TARVEK_FORCED_WORKERS_BINARY;
    SCOPED_TRACE(workers ? "three workers" : "one processor");
    std::filesystem::remove(dir_.Join("RUN.LOG"));
    fs_.HangOpensOf("H.MOD");
    argv.insert(argv.end(), {"SRC\\*.MOD", "CMP\\*.MOD", "RUN.LOG"});
    // With workers, B.MOD is read only once a worker is stuck in the open of H.MOD, ahead of
    // the first finding.
    if (workers) fs_.HoldOpensOfUntilOpened("B.MOD", "H.MOD");
    PtySession session({.argv = argv, .workingDirectory = dir_.path()});
    const ScopedLetGo answer(fs_);
    ASSERT_TRUE(session.WaitUntil([&] { return PairShown(session, "B.MOD"); }))
        << session.ScreenText();
    EXPECT_EQ(fs_.Hanging(), workers ? 1 : 0);
    session.SendKeys("x");
    ASSERT_TRUE(session.WaitUntil([&] { return PairShown(session, "C.MOD"); }))
        << session.ScreenText();

    const auto signalled = std::chrono::steady_clock::now();
    session.Signal(SIGTERM);
    // Ended, the terminal handed back, all within the second.
    EXPECT_TRUE(session.WaitUntil(
        [&] { return Gone(session.pid()) && session.ModesRestored() && session.CursorVisible(); },
        kAtOnce))
        << session.ScreenText();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, kAtOnce);
    const std::string log = dir_.ReadFileText("RUN.LOG");
    ASSERT_GE(log.size(), kLogHeading.size());
    EXPECT_TRUE(IsLogHeading(log.substr(0, kLogHeading.size()))) << log;
    EXPECT_EQ(log.substr(kLogHeading.size()),
              FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\B.MOD") +
                  FindingLine(true, "C:SRC\\A.MOD", "C:CMP\\C.MOD"));
    // Only threads stuck in the host stay, until it answers.
    EXPECT_TRUE(session.WaitUntil(
        [&] {
          for (const char state : OtherThreadStates(session.pid())) {
            if (state != 'D') return false;
          }
          return true;
        },
        kAtOnce));
    fs_.LetGo();
    EXPECT_EQ(session.WaitForExit(), 128 + SIGTERM);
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
  // H.MOD is claimed by a worker, not read by the pass itself, before the pass comes to it.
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
