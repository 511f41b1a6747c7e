/*
 * Checks the lookup in both directions between program paths of short names and absolute host
 * paths. The fixture fills one directory and makes it current, so relative program paths resolve
 * there; the tests compare the resulting paths, or the error number and subject after a failure.
 */
#include "files/host_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/error_numbers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace tarvek {
namespace {

// A directory "Mods Old" (MODSO~YT), the working directory, with a long-named file, a FIFO and
// a link that leads nowhere.
class HostLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp.WriteFile("Mods Old/Acid Jazz (Remastered Version).mod", "x");
    temp.WriteFile("Mods Old/SONG.MOD", "x");
    temp.MakeDirectory("Mods Old/SUB");
    ASSERT_EQ(mkfifo(temp.Join("Mods Old/pipe").c_str(), 0666), 0);
    ASSERT_EQ(symlink("nowhere", temp.Join("Mods Old/dangling").c_str()), 0);
  }

  test::TempDir temp;
  // Must stay declared after temp, which its initialiser uses; destruction runs in reverse, so
  // this object goes before the directory it entered.
  test::WorkingDirectory cwd{temp.MakeDirectory("Mods Old")};
};

TEST_F(HostLookupTest, AProgramPathFindsItsHostEntry) {
  struct Case {
    std::string programPath;
    int number;
    std::string hostPath;  // below the working directory; the failure's subject after one
    bool directory = false;
  };
  // An entry that exists is reported in the host's spelling, as dangling and pipe are; gone.mod
  // has no entry, so its subject is the upper-case GONE.MOD.
  const Case cases[] = {
      {"ACIDJ~RK.MOD", 0, "Acid Jazz (Remastered Version).mod"},
      {"song.mod", 0, "SONG.MOD"},
      {"sub\\\\", 0, "SUB", true},
      {"SUB", 0, "SUB", true},
      {"gone.mod", kFileNotFound, "GONE.MOD"},
      {"dangling", kFileNotFound, "dangling"},
      {"pipe", kPathFileAccessError, "pipe"},
      {"nul", kPathFileAccessError, "NUL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.programPath);
    HostLookup found;
    const Failure failure = LookUpHostEntry(c.programPath, found);
    EXPECT_EQ(failure.number, c.number);
    // Holds for the failing cases too: gone.mod has a normalised form although no entry answers to
    // it.
    EXPECT_FALSE(found.normalized.empty());
    if (c.number == 0) {
      EXPECT_EQ(found.entry.path, temp.Join("Mods Old/" + c.hostPath));
      EXPECT_EQ(found.entry.directory, c.directory);
    } else {
      EXPECT_EQ(failure.subject, temp.Join("Mods Old/" + c.hostPath));
      EXPECT_TRUE(found.entry.path.empty());
    }
  }
  // A path that normalisation refuses has no normalised form.
  HostLookup found;
  EXPECT_EQ(LookUpHostEntry("a+c", found).number, kBadFileName);
  EXPECT_TRUE(found.normalized.empty());
}

TEST_F(HostLookupTest, AHostFileHasTheProgramPathOfItsShortNames) {
  std::string directory;
  ASSERT_FALSE(ProgramPathOf(temp.Join("Mods Old"), directory));
  ASSERT_TRUE(directory.starts_with("C:\\TMP\\") && directory.ends_with("\\MODSO~YT")) << directory;
  std::string programPath;
  EXPECT_FALSE(
      ProgramPathOf(temp.Join("Mods Old/Acid Jazz (Remastered Version).mod"), programPath));
  EXPECT_EQ(programPath, directory + "\\ACIDJ~RK.MOD");
  EXPECT_FALSE(ProgramPathOf("/", programPath));
  EXPECT_EQ(programPath, "C:\\");
  // A missing last component counts as a file not found, a missing directory or a relative host
  // path as a path not found.
  EXPECT_EQ(ProgramPathOf(temp.Join("Mods Old/gone.mod"), programPath).number, kFileNotFound);
  EXPECT_EQ(ProgramPathOf(temp.Join("Mods New/a.mod"), programPath).number, kPathNotFound);
  EXPECT_EQ(ProgramPathOf("relative/a.mod", programPath).number, kPathNotFound);
  // The string held "C:\" before these three failing calls, so finding it empty shows that a
  // failure does not leave the earlier result behind.
  EXPECT_TRUE(programPath.empty());
}

}  // namespace
}  // namespace tarvek
