// A specification that ends in "." or "..": the listing lists that directory, and the pass
// reads, shows and logs the listed files there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

TEST(DotDirectorySpecification, ReadsShowsAndLogsTheFilesOfThatDirectory) {
  struct Case {
    std::string spec;
    std::string from;    // the working directory, below the temporary one
    std::string path;    // what the screen and the log put in front of the listed names
    bool inSub = false;  // the files listed are those of parent/sub, not of parent
  };
  const Case cases[] = {
      {"sub\\..", "parent", "C:SUB\\..\\"},
      {"sub/..", "parent", "C:SUB/../"},
      {"..", "parent/sub", "C:..\\"},
      {"c:..", "parent/sub", "C:..\\"},
      {"sub\\..\\sub\\.", "parent", "C:SUB\\..\\SUB\\.\\", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    TempDir dir;
    dir.MakeDirectory("parent/sub");
    dir.WriteFile("parent/p1.mod", Module("Same", 1));
    dir.WriteFile("parent/p2.mod", Module("Same", 1));
    dir.WriteFile("parent/p3.mod", Module("Retitled", 1));
    dir.WriteFile("parent/sub/s1.mod", Module("Same", 1));
    dir.WriteFile("parent/sub/s2.mod", Module("Same", 1));
    const bool inSub = c.inSub;
    const std::vector<std::string> parentBefore = dir.Names("parent");
    const std::vector<std::string> subBefore = dir.Names("parent/sub");

    RunOptions options;
    // The same specification twice and a log, so the compare specification ends with a blank.
    options.arguments = {c.spec, c.spec, ProgramDirectory(dir.path()) + "DUPS.LOG"};
    options.workingDirectory = dir.Join(c.from);
    options.stdinTerminal = true;
    const ProgramResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, 0) << run.output;

    ScreenStream screen;
    std::string log;
    const std::string one = c.path + (inSub ? "S1.MOD" : "P1.MOD");
    const std::string two = c.path + (inSub ? "S2.MOD" : "P2.MOD");
    const std::string three = c.path + "P3.MOD";
    if (inSub) {
      screen.TitleLine().Source(1, 2, one, "Same").Comparing(two);
      screen.Header(true).Pair(one, two).Source(2, 2, two, "Same");
      log = FindingLine(true, one, two);
    } else {
      screen.TitleLine().Source(1, 3, one, "Same").Comparing(two).Header(true).Pair(one, two);
      screen.Comparing(three).Header(false).Pair(one, three);
      screen.Source(2, 3, two, "Same").Comparing(three).Pair(two, three);
      screen.Source(3, 3, three, "Retitled");
      log = FindingLine(true, one, two) + FindingLine(false, one, three) +
            FindingLine(false, two, three);
    }
    EXPECT_EQ(run.output, screen.bytes());
    const std::string written = dir.ReadFileText("DUPS.LOG");
    EXPECT_TRUE(IsLogHeading(written.substr(0, kLogHeading.size()))) << written;
    EXPECT_EQ(written.substr(kLogHeading.size()), log);
    EXPECT_EQ(dir.Names("parent"), parentBefore);
    EXPECT_EQ(dir.Names("parent/sub"), subBefore);
  }
}

}  // namespace
}  // namespace tarvek::test
