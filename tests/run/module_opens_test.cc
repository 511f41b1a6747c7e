// A run changes none of its modules, in the kernel's eyes too: each is opened for reading alone,
// so the synchronisers, music libraries and on-access scanners that watch the files are never
// told of a close after a write or of a modification. The same whether the pass reads every
// header itself or workers read ahead.

#include <gtest/gtest.h>

#include <string>

#include "tests/run/run_fixture.h"
#include "tests/support/file_events.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

TEST(ModuleOpens, NoModuleIsEverOpenedForWriting) {
  constexpr int kModules = 30;
  for (const bool oneProcessor : {true, false}) {
    SCOPED_TRACE(oneProcessor ? "one processor" : "all processors");
    TempDir dir;
    dir.MakeDirectory("MODS");
    dir.MakeDirectory("LOGS");
    for (int k = 0; k < kModules; ++k) {
      // Every third a copy of the one before, so that the log takes findings.
      dir.WriteFile("MODS/M" + std::to_string(k) + ".MOD",
                    Module("song", static_cast<uint8_t>(k % 3 == 1 ? k - 1 : k), 300));
    }
    RunOptions options;
    options.arguments = {"MODS\\*.MOD", "MODS\\*.MOD", "LOGS\\RUN.LOG"};
    options.workingDirectory = dir.path();
    if (oneProcessor) options.prefix = {"taskset", "-c", "0"};
    FileEventWatch watch(dir.path(), {"MODS", "LOGS"});
    const ProgramResult run = RunProgram(options);
    FileEvents modules = watch.Take();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The log is written and closed after its writes: the watch sees such events.
    const FileEventCounts log = modules["LOGS/RUN.LOG"];
    modules.erase("LOGS/RUN.LOG");
    EXPECT_GT(log.closesAfterWrite, 0);
    EXPECT_GT(log.modifications, 0);
    // Every module is read, and no open of one may write.
    EXPECT_EQ(modules.size(), static_cast<std::size_t>(kModules));
    for (const auto& [name, counts] : modules) {
      EXPECT_GT(counts.opens, 0) << name;
      EXPECT_EQ(counts.closesAfterWrite, 0) << name;
      EXPECT_EQ(counts.modifications, 0) << name;
    }
  }
}

}  // namespace
}  // namespace tarvek::test
