/*
 * Checks how a file specification becomes a list of names, from the wildcard and directory rules
 * to the limits on size. FillNameList ends the run on a failure, while TryFillNameList returns it
 * with a count, so failures are checked through both. FirstMatch and NextMatch share one current
 * search, which makes their order matter. Cases that could block, or that give up rights or
 * descriptors, run in a child process to keep the test process as it was.
 */
#include "files/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/module_header.h"
#include "files/split_path.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/restricted_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace tarvek {
namespace {

using test::ExpectFatal;
using Names = std::vector<std::string>;

// Kept in the order a listing gives, since the results are compared element by element.
const Names kModsFiles = {"A",     "A.MO",   "A.MOD", "AB.MOD", "ALPHA123.MOD",
                          "B.MOD", "README", "X.M",   "X.MTM",  "X.S3M"};

// A directory MODS, the working directory, holding the plain files above, a hidden file, a
// subdirectory SUB with two files, and a FIFO.
class ListingTest : public ::testing::Test {
 protected:
  // MODS already exists here, because the initializer of cwd made it when the fixture was
  // constructed.
  void SetUp() override {
    for (const std::string& name : kModsFiles) temp.WriteFile("MODS/" + name, name);
    temp.WriteFile("MODS/.hidden.mod", "hidden");
    temp.MakeDirectory("MODS/SUB");
    temp.WriteFile("MODS/SUB/S1.MOD", "s1");
    temp.WriteFile("MODS/SUB/S2.MOD", "s2");
    ASSERT_EQ(mkfifo(temp.Join("MODS/PIPE.MOD").c_str(), 0666), 0);
  }

  // The names FillNameList stores, checked against the slots around them.
  Names List(std::string_view spec) {
    NameList list;
    int count = FillNameList(list, spec);
    EXPECT_GE(count, 0);
    EXPECT_EQ(list.slots[0], "");
    EXPECT_EQ(list.slots[count + 1], "") << "the end mark follows the names";
    // Names stand in slots 1 to count: with two matches the copy takes slots 1 and 2, and slot 3
    // holds the end mark.
    return Names(list.slots.begin() + 1, list.slots.begin() + 1 + count);
  }

  // Must be declared before cwd, whose initializer makes its directory through temp.
  test::TempDir temp;
  test::WorkingDirectory cwd{temp.MakeDirectory("MODS")};
};

TEST_F(ListingTest, WildcardPatterns) {
  struct Case {
    std::string spec;
    Names expected;
  };
  // Shared by three spellings of one pattern: neither lower case nor a trailing blank changes the
  // result.
  const Names moduleNames = {"A.MOD", "AB.MOD", "ALPHA123.MOD"};
  const Case cases[] = {
      {"A*.MOD", moduleNames},
      {"a*.mod", moduleNames},
      {"A*.MOD ", moduleNames},
      {"*", {"A", "README"}},
      {"*.", {"A", "README"}},
      {"*.*", kModsFiles},
      {"A?.MOD", {"A.MOD", "AB.MOD"}},
      {"*.M*", {"A.MO", "A.MOD", "AB.MOD", "ALPHA123.MOD", "B.MOD", "X.M", "X.MTM"}},
      {"B.MOD", {"B.MOD"}},
      {"PIPE.MOD", {}},
      {"NOSUCH.MOD", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.spec), c.expected) << "spec: " << c.spec;
}

TEST_F(ListingTest, DirectoryOfTheSpecification) {
  const Names subFiles = {"S1.MOD", "S2.MOD"};
  std::string absolute = "C:" + CurrentDirectory("C") + "\\";
  struct Case {
    std::string spec;
    Names expected;
  };
  // With no file part, after a drive or a separator or in a blank specification, every plain file
  // of the directory is listed. Wildcards work only in the last component, so "S*\*.*" does not
  // reach SUB.
  const Case cases[] = {
      {"", kModsFiles},
      {"   ", kModsFiles},
      {"C:", kModsFiles},
      {"c:*.mod", {"A.MOD", "AB.MOD", "ALPHA123.MOD", "B.MOD"}},
      {absolute + "B.MOD", {"B.MOD"}},
      {"SUB\\", subFiles},
      {"sub/", subFiles},
      {"SUB\\*.*", subFiles},
      {"SUB\\..", kModsFiles},
      {"SUB\\.", subFiles},
      {"SUB", {}},  // a directory is never listed
      {"S*\\*.*", {}},
      {"NOSUCH\\*.*", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.spec), c.expected) << "spec: " << c.spec;
}

TEST_F(ListingTest, SearchAfterItsEnd) {
  // Filling the list uses up its search, so there is nothing left for NextMatch to continue.
  ASSERT_EQ(List("A?.MOD").size(), 2u);
  ExpectFatal(kIllegalFunctionCall, [](auto where) { NextMatch(where); });
  // A fresh search starts over, and an empty one leaves no search behind.
  EXPECT_EQ(FirstMatch("A*.MOD"), "A.MOD");
  EXPECT_EQ(NextMatch(), "AB.MOD");
  // ALPHA123.MOD was still to come from the search before. The empty search drops it, so the next
  // call fails instead of returning that name.
  EXPECT_EQ(FirstMatch("Z*.*"), "");
  ExpectFatal(kIllegalFunctionCall, [](auto where) { NextMatch(where); });
}

TEST_F(ListingTest, FifoNeverBlocksAListingOrARead) {
  // Opening a FIFO for reading ordinarily waits for a writer. In a child, such a wait cannot hold
  // up the test process itself.
  test::ChildEnd end = test::RunInChild(
      [] {
        NameList list;
        int count = FillNameList(list, "*.*");
        for (int i = 1; i <= count; ++i) ReadModuleHeader(list.slots[i]);
        std::printf("%d", count);
      },
      5);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.output, std::to_string(kModsFiles.size()));
  ExpectFatal(kPathFileAccessError, [](auto where) { ReadModuleHeader("PIPE.MOD", where); });
}

// A missing directory is an empty match, but one that is there and cannot be read is no
// match at all: the listing ends with the reason.
TEST_F(ListingTest, ADirectoryThatCannotBeReadEndsTheListing) {
  // The unprivileged child has to pass through this directory to reach MODS, so that only the
  // modes set below refuse it.
  ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
  temp.MakeDirectory("MODS/UNREAD/SUB");
  temp.MakeDirectory("MODS/NOSEARCH");
  temp.WriteFile("MODS/UNREAD/IN.MOD", "in");
  temp.WriteFile("MODS/UNREAD/SUB/IN.MOD", "in");
  temp.WriteFile("MODS/NOSEARCH/IN.MOD", "in");
  // Others keep the right to search UNREAD but not to read its names.
  ASSERT_EQ(::chmod(temp.Join("MODS/UNREAD").c_str(), 0311), 0);
  // Its names can be read, but none of its files reached.
  ASSERT_EQ(::chmod(temp.Join("MODS/NOSEARCH").c_str(), 0644), 0);
  struct Case {
    std::string spec;
    // Called only inside a child, as the loss of rights or descriptors must not reach the cases
    // that follow. False means the restriction could not be set up.
    bool (*restrict)();
    int number;
    std::string detail;  // the directory that cannot be read and the host's reason
  };
  // In the third case the failure names SUB, although the mode was changed on its parent UNREAD.
  const Case cases[] = {
      {"UNREAD\\*.MOD", test::BecomeUnprivileged, kPathFileAccessError,
       temp.Join("MODS/UNREAD") + ": Permission denied"},
      {"NOSEARCH\\*.MOD", test::BecomeUnprivileged, kPathFileAccessError,
       temp.Join("MODS/NOSEARCH") + ": Permission denied"},
      {"UNREAD\\SUB\\*.MOD", test::BecomeUnprivileged, kPathFileAccessError,
       temp.Join("MODS/UNREAD/SUB") + ": Permission denied"},
      {"*.MOD", test::LeaveNoFreeDescriptor, kTooManyFiles,
       temp.Join("MODS") + ": Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    ExpectFatal(c.number, [&c](auto where) {
      // The working directory is named while the child still may, as at the start of a run.
      CurrentDirectory("C");
      // Without the restriction the listing could succeed or fail for another reason, so the child
      // leaves before trying it.
      if (!c.restrict()) _exit(1);
      NameList list;
      FillNameList(list, c.spec, where);
    });
    // The same case again through the call that returns its failure, which lets the child report
    // the number and the detail.
    const test::ChildEnd core = test::RunInChild([&c] {
      CurrentDirectory("C");
      if (!c.restrict()) _exit(1);
      NameList list;
      int count = 0;
      const Failure failure = TryFillNameList(list, c.spec, count);
      // One string for a single direct write: standard output is already open, so this works even
      // when no descriptor is free.
      const std::string note = std::to_string(failure.number) + " " + FailureDetail(failure);
      (void)!::write(STDOUT_FILENO, note.data(), note.size());
    });
    EXPECT_EQ(core.output, std::to_string(c.number) + " " + c.detail);
  }
}

// Fills a directory with files N00001.MOD onwards until it holds `count` of them.
void FillDirectory(const test::TempDir& temp, int from, int count) {
  // Both ends are included, so a later call from 4000 to 4001 adds just two files to those already
  // there.
  for (int i = from; i <= count; ++i) {
    char name[32];
    // Five digits with leading zeros make the order of names the order of numbers, which lets the
    // tests foretell the slot of each name.
    std::snprintf(name, sizeof name, "MANY/N%05d.MOD", i);
    std::FILE* file = std::fopen(temp.Join(name).c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
}

TEST(ListingCapacity, ListsGrowPastTheirCapacity) {
  test::TempDir temp;
  temp.MakeDirectory("MANY");
  test::WorkingDirectory cwd(temp.Join("MANY"));

  FillDirectory(temp, 1, 3999);
  NameList full;
  ASSERT_EQ(FillNameList(full, "*.MOD"), 3999);
  // 3,999 names and the end mark in slot 4000 fit without growth.
  EXPECT_EQ(full.slots.size(), static_cast<std::size_t>(kNameListCapacity) + 1);
  EXPECT_EQ(full.slots[3999], "N03999.MOD");
  EXPECT_EQ(full.slots[4000], "");

  FillDirectory(temp, 4000, 4001);
  // Two more files put names into slots 4000 and 4001 and move the end mark to 4002, past the size
  // checked above.
  NameList grown;
  ASSERT_EQ(FillNameList(grown, "*.MOD"), 4001);
  EXPECT_EQ(grown.slots[4000], "N04000.MOD");
  EXPECT_EQ(grown.slots[4001], "N04001.MOD");
  EXPECT_EQ(grown.slots[4002], "");
}

TEST(ListingCapacity, MoreThan32767NamesIsOutOfMemory) {
  test::TempDir temp;
  temp.MakeDirectory("MANY");
  test::WorkingDirectory cwd(temp.Join("MANY"));

  // Exactly the limit must still succeed; the single file added afterwards is what makes the
  // listing fail.
  FillDirectory(temp, 1, kMaxNameCount);
  NameList most;
  EXPECT_EQ(FillNameList(most, "*.*"), kMaxNameCount);

  FillDirectory(temp, kMaxNameCount + 1, kMaxNameCount + 1);
  ExpectFatal(kOutOfMemory, [](auto where) {
    NameList tooMany;
    FillNameList(tooMany, "*.*", where);
  });
  NameList tooMany;
  int count = 0;
  const Failure failure = TryFillNameList(tooMany, "*.*", count);
  EXPECT_EQ(failure.number, kOutOfMemory);
  EXPECT_EQ(FailureDetail(failure), "more than 32,767 files match");
  // The count stays at the limit although one more file matches.
  EXPECT_EQ(count, kMaxNameCount);
}

}  // namespace
}  // namespace tarvek
