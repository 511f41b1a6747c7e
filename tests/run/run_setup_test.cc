#include "run/run_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace tarvek {
namespace {

// The set-up resolves specifications against the working directory, so each case runs in a
// temporary one.
class SetUpRunIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    path_ = test::ProgramDirectory(dir_.path());
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(saved_), 0); }

  test::TempDir dir_;
  std::string path_;  // e.g. C:\TMP\TV3KQ9ZA\ for the working directory
  char saved_[4096] = {};
};

TEST_F(SetUpRunIn, SameDirectoryComparesThePathsAsWritten) {
  const std::string directory = path_.substr(2);  // without the drive
  struct Case {
    std::string tail, sourcePath, comparePath;
  };
  const Case cases[] = {
      {"A*.MOD", path_, path_},
      {"A*.MOD B*.MOD", path_, path_},
      {"A*.MOD " + path_ + "B*.MOD", path_, path_},
      {"C:*.MOD " + directory + "B*.MOD", path_, path_},
      // Two ways of writing one directory are two paths.
      {"SUB\\A*.MOD " + path_ + "SUB\\B*.MOD", "C:SUB\\", path_ + "SUB\\"},
      {"/X/A.MOD \\X\\A.MOD", "C:/X/", "C:\\X\\"},
  };
  for (const Case& c : cases) {
    // Every blank of these tails joins two arguments.
    std::vector<std::string> words;
    for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
      end = c.tail.find(' ', start);
      words.push_back(c.tail.substr(start, end - start));
    }
    std::vector<const char*> arguments;
    for (const std::string& word : words) arguments.push_back(word.c_str());
    const RunSetup setup = SetUpRun(ReadCommandTail(arguments));
    EXPECT_EQ(setup.sourcePath, c.sourcePath) << c.tail;
    EXPECT_EQ(setup.comparePath, c.comparePath) << c.tail;
    EXPECT_EQ(setup.sameDirectory, c.sourcePath == c.comparePath) << c.tail;
    EXPECT_TRUE(setup.logName.empty());
  }
}

}  // namespace
}  // namespace tarvek
