// Runs under a limit of processes (prlimit --nproc, as the user nobody, whose processes and
// threads it counts): the read-ahead gets fewer threads than it asks for, or none, and the run
// must still end as any run does, with the same screen, log and exit code as without the limit.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

constexpr int kModules = 300;

// A collection with copies and retitled copies all through it, readable and writable by nobody.
void WriteCollection(const TempDir& dir) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  for (int k = 0; k < kModules; ++k) {
    std::string name = std::to_string(1000 + k);
    name[0] = 'M';
    const int original = k % 10 == 1 ? k - 1 : k % 10 == 2 ? k - 2 : k;
    dir.WriteFile(name + ".MOD",
                  Module(k % 10 == 2 ? "retitled" : "song", static_cast<uint8_t>(original), 300));
  }
}

struct NobodysRun {
  ProgramResult result;
  std::string findings;  // the log after its heading
};

NobodysRun RunAsNobody(const TempDir& dir, const std::vector<std::string>& limit) {
  std::filesystem::remove(dir.Join("RUN.LOG"));
  RunOptions options;
  options.arguments = {"*.MOD", "*.MOD", "RUN.LOG"};
  options.workingDirectory = dir.path();
  options.prefix = kAsNobody;
  options.prefix.insert(options.prefix.end(), limit.begin(), limit.end());
  NobodysRun run{RunProgram(options), dir.ReadFileText("RUN.LOG")};
  EXPECT_TRUE(IsLogHeading(run.findings.substr(0, kLogHeading.size()))) << run.findings;
  run.findings.erase(0, kLogHeading.size());
  return run;
}

TEST(ProcessLimit, ARunWhoseThreadsCannotAllBeMadeEndsAsAnyRunDoes) {
  TempDir dir;
  WriteCollection(dir);
  const NobodysRun unlimited = RunAsNobody(dir, {});
  ASSERT_EQ(unlimited.result.exitCode, 0) << unlimited.result.errors;
  ASSERT_FALSE(unlimited.findings.empty());
  // One process: no thread at all; two and three: some of the workers asked for.
  for (const char* processes : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("at most ") + processes + " processes");
    const NobodysRun limited = RunAsNobody(dir, {"prlimit", std::string("--nproc=") + processes});
    EXPECT_EQ(limited.result.exitCode, 0) << limited.result.errors;
    EXPECT_EQ(limited.result.signal, 0);
    EXPECT_EQ(limited.result.errors, "");
    EXPECT_EQ(limited.result.output, unlimited.result.output);
    EXPECT_EQ(limited.findings, unlimited.findings);
  }
}

}  // namespace
}  // namespace tarvek::test
