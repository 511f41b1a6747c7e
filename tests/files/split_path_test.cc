#include "files/split_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace tarvek {
namespace {

// Works in a directory MUSIC below a fresh temporary directory; '@' in an expected directory
// stands for its current directory as SplitPath fills it in, "\...\MUSIC\".
class SplitPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    currentDirectory = CurrentDirectory("C");
    ASSERT_FALSE(currentDirectory.empty());
    ASSERT_EQ(currentDirectory.substr(currentDirectory.size() - 6), "\\MUSIC");
  }

  test::TempDir temp;
  test::WorkingDirectory cwd{temp.MakeDirectory("music")};
  std::string currentDirectory;
};

struct SplitCase {
  std::string spec, drive, directory, name, extension;
};

TEST_F(SplitPathTest, PartsOfASpecification) {
  std::string longDirectory = "\\" + std::string(90, 'L') + "\\";
  const SplitCase cases[] = {
      {"C:\\A*.MOD", "C:", "\\", "A*", ".MOD"},
      {"C:\\HOLD\\A*.MOD", "C:", "\\HOLD\\", "A*", ".MOD"},
      {"A*.MOD", "C:", "@", "A*", ".MOD"},
      {"C:*.MOD", "C:", "@", "*", ".MOD"},
      {"SUB\\*.MOD", "C:", "SUB\\", "*", ".MOD"},
      {"\\*.MOD", "C:", "\\", "*", ".MOD"},
      {"..\\*.MOD", "C:", "..\\", "*", ".MOD"},
      {"D:", "D:", "\\", "", ""},  // no such drive: its directory cannot be had
      {"D:\\", "D:", "\\", "", ""},
      {"C:\\MUSIC\\", "C:", "\\MUSIC\\", "", ""},
      {"A.B.MOD", "C:", "@", "A", ".B.MOD"},
      {"AB:X.MOD", "C:", "AB:", "X", ".MOD"},
      {"Q:*.MOD", "Q:", "\\", "*", ".MOD"},
      {"", "", "", "", ""},
      // A lower-case drive letter stays; its directory query reaches drive C.
      {"c:X", "c:", "@", "X", ""},
      // '/' separates like '\'; nothing changes case.
      {"C:/X/A.MOD", "C:", "/X/", "A", ".MOD"},
      {"/home/ann/mods/*.mod", "C:", "/home/ann/mods/", "*", ".mod"},
      {"sub/x\\y/", "C:", "sub/x\\y/", "", ""},
      // A last component "." or ".." is a directory, closed by the separator used last.
      {"SUB\\..", "C:", "SUB\\..\\", "", ""},
      {"..", "C:", "..\\", "", ""},
      {".", "C:", ".\\", "", ""},
      {"C:..", "C:", "..\\", "", ""},
      {"C:\\HOLD\\.", "C:", "\\HOLD\\.\\", "", ""},
      {"/srv/mods/..", "C:", "/srv/mods/../", "", ""},
      {"a\\b/..", "C:", "a\\b/../", "", ""},
      {"a/b\\..", "C:", "a/b\\..\\", "", ""},
      {"SUB\\.. ", "C:", "SUB\\..\\", "", ""},  // the blank that ends a compare specification
      {"SUB\\...", "C:", "SUB\\", "", "..."},
      {"SUB\\..X", "C:", "SUB\\", "", "..X"},
      {"SUB\\.MOD", "C:", "SUB\\", "", ".MOD"},
      // Longer than 80 characters: split in full.
      {"C:" + longDirectory + "A.MOD", "C:", longDirectory, "A", ".MOD"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.spec);
    PathParts parts = SplitPath(c.spec);
    std::string directory = c.directory == "@" ? currentDirectory + "\\" : c.directory;
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.directory, directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
    // With a drive and a directory given, the parts put together are the specification (and
    // the separator that closes a last "." or "..").
    if (c.spec.size() > 2 && c.spec[1] == ':' && c.spec.find_first_of("\\/", 2) != c.spec.npos) {
      const bool dotDirectory = c.spec.back() == '.';
      EXPECT_EQ(parts.drive + parts.directory + parts.name + parts.extension,
                dotDirectory ? c.spec + c.directory.back() : c.spec);
    }
  }
}

TEST_F(SplitPathTest, RootAsCurrentDirectory) {
  test::WorkingDirectory root("/");
  EXPECT_EQ(CurrentDirectory("C"), "\\");
  EXPECT_EQ(SplitPath("A*.MOD").directory, "\\");
  EXPECT_EQ(SplitPath("C:").directory, "\\");
}

TEST_F(SplitPathTest, CurrentDriveAndDirectoryQueries) {
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(CurrentDirectory("c"), currentDirectory);
  EXPECT_EQ(CurrentDirectory("CX"), currentDirectory);  // only the first character counts
  EXPECT_EQ(CurrentDirectory("D"), "");
  EXPECT_EQ(CurrentDirectory(""), "");
}

TEST_F(SplitPathTest, WorkingDirectoryGoneGivesTheRoot) {
  std::string doomed = temp.MakeDirectory("doomed");
  test::ChildEnd end = test::RunInChild([&] {
    if (chdir(doomed.c_str()) != 0 || rmdir(doomed.c_str()) != 0) _exit(1);
    PathParts parts = SplitPath("A*.MOD");
    std::cout << '[' << CurrentDirectory("C") << "][" << parts.drive << parts.directory << ']';
  });
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(end.output, "[][C:\\]");
}

}  // namespace
}  // namespace tarvek
