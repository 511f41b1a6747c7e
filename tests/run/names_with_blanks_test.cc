// Names with blanks as the shell's completion types them: a folder or a file whose host name
// holds a blank is one specification, shown and logged as typed, and the log's names lead the
// companions to the same files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

constexpr int kBadFileNameExitCode = 255;

// A folder with a blank holding a module and its copy, beside a third copy and a retitled one
// whose file name holds blanks.
void WriteCollection(const TempDir& dir) {
  dir.MakeDirectory("Incoming Downloads");
  dir.WriteFile("Incoming Downloads/acidjazz.mod", Module("acid jazz", 1));
  dir.WriteFile("Incoming Downloads/copy.mod", Module("acid jazz", 1));
  dir.WriteFile("ACIDJAZZ.MOD", Module("acid jazz", 1));
  dir.WriteFile("Acid Jazz (Remastered Version).mod", Module("acid jazz remaster", 1));
}

// The program with the arguments as a bash command line types them ("$0" is the program).
ProgramResult RunTyped(const TempDir& dir, const std::string& commandLine) {
  RunOptions options;
  options.program = "/bin/bash";
  options.arguments = {"-c", "\"$0\" " + commandLine, TARVEK_BINARY};
  options.workingDirectory = dir.path();
  return RunProgram(options);
}

// The forms completion types: a blank escaped, a quoted folder before a quoted pattern, a
// quoted file name. Each is one specification; the screen shows the folder as typed, upper
// case, before the listed short names, as for every directory typed.
TEST(NamesWithBlanks, CompletionsFormsAreOneSpecificationEach) {
  TempDir dir;
  WriteCollection(dir);
  const std::string here = ProgramDirectory(dir.path());
  const std::string folder = "C:INCOMING DOWNLOADS/";
  struct Case {
    std::string commandLine;
    std::string pair;  // the finding's pair line as the screen shows it
  };
  const Case cases[] = {
      {R"(Incoming\ Downloads/ Incoming\ Downloads/)",
       folder + "ACIDJAZZ.MOD  " + folder + "COPY.MOD"},
      {R"('Incoming Downloads'/'*.mod' '*.mod')",
       folder + "ACIDJAZZ.MOD  " + here + "ACIDJAZZ.MOD"},
      {R"("Acid Jazz (Remastered Version).mod" ./ACIDJAZZ.MOD)",
       here + "ACIDJ~RK.MOD  C:./ACIDJAZZ.MOD"},
  };
  const TreeState before = TreeStateOf(dir.path());
  for (const Case& c : cases) {
    const ProgramResult run = RunTyped(dir, c.commandLine);
    EXPECT_EQ(run.exitCode, 0) << c.commandLine << "\n" << run.output;
    EXPECT_NE(run.output.find("\r\n" + c.pair + "\r\n"), std::string::npos) << c.commandLine << "\n"
                                                                            << run.output;
  }
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
}

// The log holds the paths as the screen shows them, and the companions find the same host files
// by them.
TEST(NamesWithBlanks, TheLogNamesTheFilesForTheCompanions) {
  TempDir dir;
  WriteCollection(dir);
  const ProgramResult run =
      RunTyped(dir, R"('Incoming Downloads/*.mod' 'Incoming Downloads/*.mod' DUPS.LOG)");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string log = dir.ReadFileText("DUPS.LOG");
  ASSERT_GE(log.size(), kLogHeading.size());
  EXPECT_EQ(log.substr(kLogHeading.size()), FindingLine(true, "C:INCOMING DOWNLOADS/ACIDJAZZ.MOD",
                                                        "C:INCOMING DOWNLOADS/COPY.MOD"));
  RunOptions check;
  check.program = TARVEK_LOG_BINARY;
  check.arguments = {"--groups", "DUPS.LOG"};
  check.workingDirectory = dir.path();
  const ProgramResult checked = RunProgram(check);
  EXPECT_EQ(checked.exitCode, 0) << checked.errors;
  EXPECT_EQ(checked.output, dir.Join("Incoming Downloads/acidjazz.mod") + "\n" +
                                dir.Join("Incoming Downloads/copy.mod") + "\n\n");
  // A path copied from a finding names its file for tarvek-dir as well.
  RunOptions look;
  look.program = TARVEK_DIR_BINARY;
  look.arguments = {".", "C:INCOMING DOWNLOADS/COPY.MOD"};
  look.workingDirectory = dir.path();
  const ProgramResult looked = RunProgram(look);
  EXPECT_EQ(looked.exitCode, 0) << looked.errors;
  EXPECT_TRUE(looked.output.starts_with("COPY.MOD ")) << looked.output;
  EXPECT_TRUE(looked.output.ends_with("  copy.mod\n")) << looked.output;
}

// Blanks that name nothing cut as the tail says: two specifications in one argument stay two,
// and a log name split from an argument still ends the run before anything is made.
TEST(NamesWithBlanks, BlanksThatNameNothingStillCut) {
  TempDir dir;
  WriteCollection(dir);
  const std::string here = ProgramDirectory(dir.path());
  const ProgramResult two = RunTyped(dir, R"('./ACIDJAZZ.MOD ACIDJ~RK.MOD')");
  EXPECT_EQ(two.exitCode, 0);
  EXPECT_NE(two.output.find("\r\nC:./ACIDJAZZ.MOD  " + here + "ACIDJ~RK.MOD\r\n"),
            std::string::npos)
      << two.output;
  const TreeState before = TreeStateOf(dir.path());
  const ProgramResult split = RunTyped(dir, R"(ACIDJAZZ.MOD 'sanxion (copy).mod')");
  EXPECT_EQ(split.exitCode, kBadFileNameExitCode);
  EXPECT_TRUE(EndsWithReport(split.output, "Bad file name")) << split.output;
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
}

}  // namespace
}  // namespace tarvek::test
