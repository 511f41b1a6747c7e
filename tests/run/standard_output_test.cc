// The run when standard output can take nothing more: a full disk, /dev/full, a pipe whose
// reader has gone. The run ends there, its log closed whole, with the exit code a shell expects.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

constexpr int kBrokenPipeExitCode = 141;  // 128 + SIGPIPE
constexpr int kFailedExitCode = 255;
constexpr std::size_t kStreamBlock = 16384;

// 100 modules in one directory, every tenth a copy of the one before: 4950 comparisons, whose
// stream (some 300 KiB) fills many of the stream's blocks, and findings spread over them.
void WriteModules(const TempDir& dir) {
  for (int k = 0; k < 100; ++k) {
    const int seed = k % 10 == 9 ? k - 1 : k;
    dir.WriteFile("M" + std::to_string(100 + k) + ".MOD",
                  Module("song", static_cast<uint8_t>(seed)));
  }
}

// The program ("$0" "$@") through a bash script, whose exit code is the program's: the first
// command of a pipeline's.
ProgramResult RunThrough(const TempDir& dir, const std::string& script,
                         const std::vector<std::string>& arguments,
                         std::vector<std::pair<int, rlim_t>> limits = {}) {
  RunOptions options;
  options.program = "/bin/bash";
  options.arguments = {"-c", script + "; exit ${PIPESTATUS[0]}", TARVEK_BINARY};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.workingDirectory = dir.path();
  options.limits = std::move(limits);
  return RunProgram(options);
}

// A pipe whose reader has gone before the program starts.
constexpr std::string_view kReaderGone =
    R"({ until [ -e GONE ]; do sleep 0.01; done; exec "$0" "$@"; } | { exec <&-; : >GONE; })";

// The log of a run that ended early: its heading and the front of the whole run's findings,
// each line whole, and fewer of them than the whole run logs.
void ExpectWholeFront(const std::string& log, const std::string& whole) {
  ASSERT_GE(log.size(), kLogHeading.size()) << log;
  EXPECT_TRUE(IsLogHeading(log.substr(0, kLogHeading.size()))) << log;
  const std::string findings = log.substr(kLogHeading.size());
  const std::string wholeFindings = whole.substr(kLogHeading.size());
  EXPECT_LT(findings.size(), wholeFindings.size()) << "the run went on to its end";
  EXPECT_EQ(findings, wholeFindings.substr(0, findings.size()));
  EXPECT_TRUE(findings.empty() || findings.ends_with("\r\n")) << findings;
}

TEST(StandardOutput, ARefusedWriteEndsTheRunWithItsLogWhole) {
  TempDir dir;
  WriteModules(dir);
  const ProgramResult reference =
      RunThrough(dir, R"("$0" "$@" >/dev/null)", {"*.MOD", "*.MOD", "ALL.LOG"});
  ASSERT_EQ(reference.exitCode, 0);
  const std::string whole = dir.ReadFileText("ALL.LOG");
  ASSERT_GT(whole.size(), kLogHeading.size() + 600);  // ten findings

  struct Case {
    std::string script;
    std::vector<std::pair<int, rlim_t>> limits;
    int exitCode;
    std::string errors;
  };
  const Case cases[] = {
      // A pager that quits, a head that has seen enough: no word on standard error.
      {R"("$0" "$@" | head -c 100 >/dev/null)", {}, kBrokenPipeExitCode, ""},
      {R"("$0" "$@" >/dev/full)",
       {},
       kFailedExitCode,
       "tarvek: write error: No space left on device\n"},
      // A file that cannot grow past the first block, as on a disk that is full there.
      {R"("$0" "$@" >OUT.TXT)",
       {{RLIMIT_FSIZE, kStreamBlock}},
       kFailedExitCode,
       "tarvek: write error: File too large\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult run = RunThrough(dir, c.script, {"*.MOD", "*.MOD", "RUN.LOG"}, c.limits);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.script;
    EXPECT_EQ(run.errors, c.errors) << c.script;
    ExpectWholeFront(dir.ReadFileText("RUN.LOG"), whole);
  }
  EXPECT_EQ(dir.ReadFileText("OUT.TXT").size(), kStreamBlock);
}

// The ends that print without a run fail the same way.
TEST(StandardOutput, TheVersionAndTheHelpPagesFailAsARunDoes) {
  TempDir dir;
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--version"}, {"?"}}) {
    const ProgramResult full = RunThrough(dir, R"("$0" "$@" >/dev/full)", arguments);
    EXPECT_EQ(full.exitCode, kFailedExitCode) << arguments[0];
    EXPECT_EQ(full.errors, "tarvek: write error: No space left on device\n");
    const ProgramResult gone = RunThrough(dir, std::string(kReaderGone), arguments);
    EXPECT_EQ(gone.exitCode, kBrokenPipeExitCode) << arguments[0];
    EXPECT_EQ(gone.errors, "") << arguments[0];
    std::filesystem::remove(dir.Join("GONE"));
  }
}

}  // namespace
}  // namespace tarvek::test
