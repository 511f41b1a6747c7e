// Every name through tarvek-log's output for scripts: the groups ended by NUL bytes reach
// xargs -0 as they are on the host, and the README's clean-up recipe, run for real, keeps one
// copy of each group and moves nothing else.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

// Names that a line-based or UTF-8-based script would take for others: blanks in a run and at
// either end, a line feed, a byte that is not UTF-8, a backslash, a bidirectional override.
const std::vector<std::string> kCopies = {
    "same.mod",      "two  blanks.mod", " leading.mod",    "trailing.mod ",
    "new\nline.mod", "caf\xE9.mod",     "back\\slash.mod", "\u202Edom.mod",
};
const std::vector<std::string> kCaseTwins = {"Other.mod", "other.mod"};

// The files of a group in the order tarvek lists them, by their host names' bytes.
std::vector<std::string> InListingOrder(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The layout of the README's demo: the collection in examples/demo, compared with itself from
// examples/ and logged to build/DEMO.LOG.
class CollectionOfAwkwardNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("examples/demo");
    dir_.MakeDirectory("build");
    for (const std::string& name : kCopies) Write(name, Module("same", 1));
    for (const std::string& name : kCaseTwins) Write(name, Module("other", 2));
    Write("same, retitled.mod", Module("same (remix)", 1));
    std::string later = Module("deep", 3, 6000);
    later[5000] ^= 1;
    Write("deep.mod", Module("deep", 3, 6000));
    Write("deep later.mod", later);
    Write("lonely.mod", Module("lonely", 4));
    const ProgramResult run =
        RunProgram({"demo/*.MOD", "demo/*.MOD", "../build/DEMO.LOG"}, dir_.Join("examples"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  void Write(const std::string& name, const std::string& bytes) {
    dir_.WriteFile("examples/demo/" + name, bytes);
  }
  std::string Demo(const std::string& name) const { return dir_.Join("examples/demo/" + name); }

  // A shell command line run by bash in examples/, with the built companions on the PATH.
  ProgramResult Shell(const std::string& command) const {
    const std::string programs = TARVEK_LOG_BINARY;
    RunOptions options;
    options.program = "/bin/bash";
    options.arguments = {"-c", "set -eo pipefail\n" + command};
    options.workingDirectory = dir_.Join("examples");
    options.environment = std::vector<std::string>{
        "PATH=" + programs.substr(0, programs.rfind('/')) + ":/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    return RunProgram(options);
  }

  TempDir dir_;
};

TEST_F(CollectionOfAwkwardNames, EveryNameReachesXargsAsTheHostHasIt) {
  std::string groups;
  std::string arguments;
  for (const std::vector<std::string>& group : {kCopies, kCaseTwins}) {
    for (const std::string& name : InListingOrder(group)) {
      groups += Demo(name) + '\0';
      arguments += "[" + Demo(name) + "]" + '\0';
    }
    groups += '\0';
    arguments += std::string("[]") + '\0';
  }
  const ProgramResult null = Shell("tarvek-log -0 ../build/DEMO.LOG");
  EXPECT_EQ(null.exitCode, 0) << null.errors;
  EXPECT_EQ(null.output, groups);
  EXPECT_EQ(Shell("tarvek-log --groups --null ../build/DEMO.LOG").output, groups);
  const ProgramResult xargs = Shell("tarvek-log -0 ../build/DEMO.LOG | xargs -0 printf '[%s]\\0'");
  EXPECT_EQ(xargs.exitCode, 0) << xargs.errors;
  EXPECT_EQ(xargs.output, arguments);
  const ProgramResult both = Shell("tarvek-log -0 --json ../build/DEMO.LOG");
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_EQ(both.errors,
            "tarvek-log: -0 and --json are two forms of the groups: give one of them\n"
            "Try 'tarvek-log --help' for more information.\n");
}

// The regular files of a tree, by their paths relative to it, with their bytes.
std::map<std::string, std::string> RegularFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& [path, entry] : TreeStateOf(root)) {
    if (S_ISREG(entry.kind)) files[path] = entry.bytes;
  }
  return files;
}

// The recipe as the README gives it: the shell block that holds `tarvek-log -0`.
std::string ReadmeRecipe() {
  std::ifstream readme(std::string(TARVEK_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << readme.rdbuf();
  const std::string all = text.str();
  const std::size_t use = all.find("tarvek-log -0 ../build/DEMO.LOG");
  if (use == std::string::npos) return {};
  const std::size_t start = all.rfind("```sh\n", use) + 6;
  return all.substr(start, all.find("```", use) - start);
}

TEST_F(CollectionOfAwkwardNames, TheReadmeRecipeKeepsTheFirstOfEachGroupAndMovesOnlyTheRest) {
  const std::string recipe = ReadmeRecipe();
  ASSERT_NE(recipe, "");
  const std::map<std::string, std::string> before = RegularFiles(dir_.path());
  const ProgramResult run = Shell(recipe);
  ASSERT_EQ(run.exitCode, 0) << recipe << run.errors;
  // Every file but the first of each group moves, bytes and all; nothing else changes.
  std::map<std::string, std::string> expected = before;
  for (const std::vector<std::string>& group : {kCopies, kCaseTwins}) {
    const std::vector<std::string> names = InListingOrder(group);
    for (std::size_t i = 1; i < names.size(); ++i) {
      expected["build/copies/" + names[i]] = before.at("examples/demo/" + names[i]);
      expected.erase("examples/demo/" + names[i]);
    }
  }
  EXPECT_EQ(RegularFiles(dir_.path()), expected);
}

}  // namespace
}  // namespace tarvek::test
