// Host names that no eight-three name can hold (several dots, '+', '[' and the like) typed in
// full, as a Linux user types the names of a collection unpacked from a package: each reaches
// its entry, as a directory and as the last component, and the screen and the log show the
// paths as typed. A name that matches no entry keeps its error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

const RunOptions::Answer kAnswerWait = {"Press any key . . . \r\n", "x"};

// The collection: directories whose names normalisation refuses, and a file "a+b".
class TypedHostNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("v2.0.3");
    dir_.MakeDirectory("tuxmath-data_2.0.3-9_all/[old]");
    dir_.WriteFile("v2.0.3/a.mod", Module("Same", 1));
    dir_.WriteFile("v2.0.3/b.mod", Module("Retitled", 1));
    dir_.WriteFile("tuxmath-data_2.0.3-9_all/c.mod", Module("Same", 1));
    dir_.WriteFile("tuxmath-data_2.0.3-9_all/[old]/d.mod", Module("Same", 1));
    dir_.WriteFile("a+b", Module("Same", 1));
    before_ = dir_.Names();
  }

  ProgramResult Run(std::vector<std::string> arguments, std::size_t waits = 0) {
    RunOptions options;
    options.arguments = std::move(arguments);
    options.workingDirectory = dir_.path();
    options.stdinTerminal = true;
    options.answers.assign(waits, kAnswerWait);
    return RunProgram(options);
  }

  // The findings of the log, after its heading.
  std::string Findings(std::string_view name) const {
    const std::string log = dir_.ReadFileText(name);
    EXPECT_TRUE(IsLogHeading(log.substr(0, kLogHeading.size()))) << log;
    return log.substr(std::min(log.size(), kLogHeading.size()));
  }

  TempDir dir_;
  std::vector<std::string> before_;
};

TEST_F(TypedHostNames, AsDirectoriesReachTheirFilesWithFindings) {
  const ProgramResult run = Run({"v2.0.3/*.mod", "tuxmath-data_2.0.3-9_all/*.mod", "dups.log"}, 2);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string a = "C:V2.0.3/A.MOD", b = "C:V2.0.3/B.MOD";
  const std::string c = "C:TUXMATH-DATA_2.0.3-9_ALL/C.MOD";
  ScreenStream screen;
  screen.TitleLine().Source(1, 2, a, "Same").Comparing(c).Header(true).Pair(a, c).Wait();
  screen.Source(2, 2, b, "Retitled").Comparing(c).Header(false).Pair(b, c).Wait();
  EXPECT_EQ(run.output, screen.bytes());
  EXPECT_EQ(Findings("DUPS.LOG"), FindingLine(true, a, c) + FindingLine(false, b, c));
  // One directory typed twice: the same-directory mode, its finding logged without a wait.
  const ProgramResult same = Run({"v2.0.3/*.mod", "v2.0.3/*.mod", "same.log"});
  EXPECT_EQ(same.exitCode, 0) << same.output;
  EXPECT_EQ(same.output, ScreenStream()
                             .TitleLine()
                             .Source(1, 2, a, "Same")
                             .Comparing(b)
                             .Header(false)
                             .Pair(a, b)
                             .Source(2, 2, b, "Retitled")
                             .bytes());
  EXPECT_EQ(Findings("SAME.LOG"), FindingLine(false, a, b));
}

TEST_F(TypedHostNames, AsTheLastComponentListTheirEntryByItsShortName) {
  // "a+b" is listed as A_B~YD; "[old]" is a directory below a typed one.
  const ProgramResult run = Run({"a+b", "tuxmath-data_2.0.3-9_all\\[old]\\*.mod", "dups.log"}, 1);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string source = ProgramDirectory(dir_.path()) + "A_B~YD";
  const std::string d = "C:TUXMATH-DATA_2.0.3-9_ALL\\[OLD]\\D.MOD";
  ScreenStream screen;
  screen.TitleLine().Source(1, 1, source, "Same").Comparing(d).Header(true).Pair(source, d).Wait();
  EXPECT_EQ(run.output, screen.bytes());
  EXPECT_EQ(Findings("DUPS.LOG"), FindingLine(true, source, d));
}

// Two directories of one eight-three shape, as dated dumps are named: each typed in full is
// listed, read and logged in its own directory, and the shape they share reaches neither.
TEST_F(TypedHostNames, LongNamesOfOneShapeReachTheirOwnDirectories) {
  dir_.MakeDirectory("mods.20231");
  dir_.MakeDirectory("mods.20242");
  dir_.WriteFile("mods.20231/a.mod", Module("Old", 1));
  dir_.WriteFile("mods.20231/b.mod", Module("Old", 1));
  dir_.WriteFile("mods.20242/c.mod", Module("New", 2));
  dir_.WriteFile("mods.20242/d.mod", Module("New", 2));
  const std::vector<std::string> old = dir_.Names("mods.20231");
  struct Case {
    std::string directory, first, second, title;
  };
  const Case cases[] = {
      {"mods.20242", "C:MODS.20242/C.MOD", "C:MODS.20242/D.MOD", "New"},
      {"mods.20231", "C:MODS.20231/A.MOD", "C:MODS.20231/B.MOD", "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const std::string spec = c.directory + "/*.mod";
    const ProgramResult run = Run({spec, spec, c.directory + "/dups.log"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, ScreenStream()
                              .TitleLine()
                              .Source(1, 2, c.first, c.title)
                              .Comparing(c.second)
                              .Header(true)
                              .Pair(c.first, c.second)
                              .Source(2, 2, c.second, c.title)
                              .bytes());
    EXPECT_EQ(Findings(c.directory + "/DUPS.LOG"), FindingLine(true, c.first, c.second));
    // The older directory holds no log until its own run.
    if (c.title == "New") {
      EXPECT_EQ(dir_.Names("mods.20231"), old);
    }
  }
  const ProgramResult shape = Run({"mods.202/*.mod"});
  EXPECT_EQ(shape.output, ScreenStream().NoMatch("MODS.202/*.MOD").bytes());
}

// Names that differ from others only in case, typed as the host has them: each reaches the
// entry of its own bytes, as a file, as a directory and as the log's directory, also where the
// short name both contend for names neither; a case that none of them has reaches none.
TEST_F(TypedHostNames, ANameReachesTheEntryOfItsOwnBytes) {
  dir_.MakeDirectory("d3");
  dir_.MakeDirectory("copies");
  dir_.MakeDirectory("mods.20242");
  dir_.MakeDirectory("Mods.20242");
  dir_.WriteFile("d3/LongSongName.mod", Module("Camel", 3));
  dir_.WriteFile("d3/longsongname.mod", Module("Lower", 4));
  dir_.WriteFile("d3/STARDUST.MOD", Module("Upper", 5));
  dir_.WriteFile("d3/stardust.mod", Module("Lower star", 6));
  dir_.WriteFile("copies/a.mod", Module("Lower", 4));
  dir_.WriteFile("copies/b.mod", Module("Upper", 5));
  dir_.WriteFile("mods.20242/c.mod", Module("Same", 7));
  dir_.WriteFile("mods.20242/d.mod", Module("Same", 7));
  dir_.WriteFile("Mods.20242/e.mod", Module("Same", 7));
  // The listed name is the entry's short name, whose track title tells which file was read.
  struct Case {
    std::string spec;
    std::string title;
  };
  const Case files[] = {{"d3/longsongname.mod", "Lower"}, {"d3/STARDUST.MOD", "Upper"}};
  for (const Case& c : files) {
    SCOPED_TRACE(c.spec);
    const ProgramResult run = Run({c.spec, "copies/*.mod"}, 1);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Track Title:  " + Title20(c.title) + std::string(12, ' ')),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("DUPLICATES:"), std::string::npos) << run.output;
  }
  // The log goes into the directory typed, and the other one holds none.
  const std::vector<std::string> other = dir_.Names("Mods.20242");
  const ProgramResult logged = Run({"mods.20242/*.mod", "mods.20242/*.mod", "mods.20242/dups.log"});
  EXPECT_EQ(logged.exitCode, 0) << logged.output;
  EXPECT_EQ(Findings("mods.20242/DUPS.LOG"),
            FindingLine(true, "C:MODS.20242/C.MOD", "C:MODS.20242/D.MOD"));
  EXPECT_EQ(dir_.Names("Mods.20242"), other);
  // Two directories one text upper-cased: compared as two, every pair in both ways.
  const ProgramResult two = Run({"mods.20242/*.mod", "Mods.20242/*.mod"}, 2);
  EXPECT_EQ(two.exitCode, 0) << two.output;
  EXPECT_NE(two.output.find("C:MODS.20242/C.MOD  C:MODS.20242/E.MOD"), std::string::npos)
      << two.output;
  // A case that neither has: none is reached, and the error says why.
  const ProgramResult neither = Run({"d3/Stardust.mod"});
  EXPECT_EQ(neither.exitCode, 255);
  EXPECT_TRUE(EndsWithReport(neither.output, "Bad file name")) << neither.output;
}

TEST_F(TypedHostNames, ANameThatMatchesNoEntryKeepsItsError) {
  const std::vector<std::string> specs = {
      "v2.0.4/*.mod",                  // no such directory
      "a+c",                           // no such file
      "tuxmath-data_2.0.3-9_all/a+b",  // not in that directory
      "v2.0.3*/*.mod",                 // a wildcard keeps the refusal
      "tuxmath-data_2.0.3-9_all/[old]+/*.mod",
  };
  for (const std::string& spec : specs) {
    SCOPED_TRACE(spec);
    const ProgramResult run = Run({spec});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(EndsWithReport(run.output, "Bad file name")) << run.output;
    EXPECT_EQ(run.output.find("TARVEK v1.2"), std::string::npos) << run.output;
  }
  EXPECT_EQ(dir_.Names(), before_);
}

}  // namespace
}  // namespace tarvek::test
