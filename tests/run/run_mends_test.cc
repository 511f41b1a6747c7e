// What a Linux user does that the program must survive: a specification typed with '/', one
// directory written in two ways, and a wildcard that the shell expanded into a log name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/run/run_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

std::string WithSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SlashTypedSpecification, ListsReadsAndReportsInThatDirectoryOnly) {
  TempDir dir;
  dir.MakeDirectory("x");
  dir.WriteFile("x/a.mod", Module("Same", 1));
  dir.WriteFile("x/b.mod", Module("Same", 1));
  dir.MakeDirectory("work");
  // As a shell user types it: lower case, '/' throughout, no drive.
  std::string spec = WithSlashes(ProgramDirectory(dir.Join("x")).substr(2)) + "*.mod";
  for (char& c : spec) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  RunOptions options;
  options.arguments = {spec, spec, "dups.log"};
  options.workingDirectory = dir.Join("work");
  options.stdinTerminal = true;
  const ProgramResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0) << run.output;

  const std::string path = "C:" + WithSlashes(ProgramDirectory(dir.Join("x")).substr(2));
  ScreenStream screen;
  screen.TitleLine().Source(1, 2, path + "A.MOD", "Same").Comparing(path + "B.MOD");
  screen.Header(true).Pair(path + "A.MOD", path + "B.MOD");
  screen.Source(2, 2, path + "B.MOD", "Same");
  EXPECT_EQ(run.output, screen.bytes());
  EXPECT_EQ(NamesIn(dir.Join("x")), (std::vector<std::string>{"a.mod", "b.mod"}));
  EXPECT_EQ(NamesIn(dir.Join("work")), std::vector<std::string>{"DUPS.LOG"});
  const std::string log = dir.ReadFileText("work/DUPS.LOG");
  EXPECT_NE(log.find("Duplicates....: " + path + "A.MOD"), std::string::npos) << log;
}

// Written two ways, one directory is two paths, so the pass runs in different-directory mode:
// every pair in both orders, but never a file against itself. The directory's host name is
// long, so the program knows it both by its short name and by the shape of the long one; a
// symbolic link leads to it as well.
TEST(OneDirectoryWrittenTwoWays, NeverShowsAFileAsItsOwnDuplicate) {
  TempDir dir;
  dir.MakeDirectory("long_folder_name");
  dir.WriteFile("long_folder_name/a.mod", Module("Same", 1));
  dir.WriteFile("long_folder_name/b.mod", Module("Same", 1));
  dir.WriteFile("long_folder_name/c.mod", Module("Other", 2));
  std::filesystem::create_directory_symlink("long_folder_name", dir.Join("link"));
  const std::string full =
      ProgramDirectory(dir.Join("long_folder_name"));  // short names: ...\LONG_~DA\ and so on
  const std::string typed = "C:LONG_FOLDER_NAME\\";
  struct Case {
    std::string source, compare;  // as typed, from the temporary directory
    std::string sourcePath, comparePath;
  };
  const Case cases[] = {
      {"long_folder_name\\*.mod", full + "*.mod", typed, full},
      {full + "*.mod", "long_folder_name\\.\\*.mod", full, typed + ".\\"},
      {full + "*.mod", WithSlashes(full) + "*.mod", full, WithSlashes(full)},
      {"long_folder_name/*.mod", "long_folder_name\\*.mod", "C:LONG_FOLDER_NAME/", typed},
      {"link\\*.mod", "long_folder_name\\*.mod", "C:LINK\\", typed},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.arguments = {c.source, c.compare};
    options.workingDirectory = dir.path();
    options.stdinTerminal = true;
    const RunOptions::Answer answer = {"Press any key . . . \r\n", "x"};
    options.answers = {answer, answer};
    options.timeoutSeconds = 10;  // a self-pair would wait for a key that never comes
    const ProgramResult run = RunProgram(options);

    const std::string sa = c.sourcePath + "A.MOD", sb = c.sourcePath + "B.MOD",
                      sc = c.sourcePath + "C.MOD";
    const std::string ca = c.comparePath + "A.MOD", cb = c.comparePath + "B.MOD",
                      cc = c.comparePath + "C.MOD";
    ScreenStream screen;
    screen.TitleLine().Source(1, 3, sa, "Same").Comparing(ca).Comparing(cb);
    screen.Header(true).Pair(sa, cb).Wait().Comparing(cc);
    screen.Source(2, 3, sb, "Same").Comparing(ca).Pair(sb, ca).Wait().Comparing(cb).Comparing(cc);
    screen.Source(3, 3, sc, "Other").Comparing(ca).Comparing(cb).Comparing(cc);
    EXPECT_EQ(run.output, screen.bytes()) << c.source << " " << c.compare;
    EXPECT_EQ(run.exitCode, 0);
  }
}

TEST(ShellExpandedWildcard, NeverReplacesAModuleNamedAsTheLog) {
  TempDir dir;
  const std::string third = Module("Third", 3);
  dir.WriteFile("a.mod", Module("First", 1));
  dir.WriteFile("b.mod", Module("Second", 2));
  dir.WriteFile("c.mod", third);
  // What the shell makes of: tarvek *.mod
  const ProgramResult run = RunProgram({"a.mod", "b.mod", "c.mod"}, dir.path());
  EXPECT_EQ(run.exitCode, 255);
  // The report is all there is: the run ends before anything else is shown.
  EXPECT_TRUE(EndsWithReport(run.output, "File already exists")) << run.output;
  EXPECT_EQ(run.output.find("TARVEK v1.2"), std::string::npos);
  EXPECT_EQ(dir.ReadFileText("c.mod"), third);
}

}  // namespace
}  // namespace tarvek::test
