// tarvek-scan's pass in the process: the walk's conventions, the pairs and their kinds and
// verdicts, the order, and the byte-for-byte confirmation, on real trees, with workers and
// without.

#include "tools/tree_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

// A pair as the tests compare it: both paths relative to the tree, kind, verdict.
using Seen = std::tuple<std::string, std::string, FindingKind, Verdict>;

constexpr FindingKind kDuplicate = FindingKind::Duplicate;
constexpr FindingKind kPossible = FindingKind::PossibleDuplicate;

struct Scanned {
  std::vector<Seen> pairs;
  std::vector<std::string> notes;  // "path: reason", troubles marked "!"
  bool trouble = false;
};

// Runs the pass with the number of workers of the test's parameter.
class TreeScanTest : public ::testing::TestWithParam<int> {
 protected:
  Scanned Scan(const std::vector<std::string>& paths, const WalkOptions& options = {}) {
    ScanReporter reporter;
    Scanned scanned;
    reporter.progress = [](std::size_t, std::size_t, std::size_t) {};
    reporter.note = [&](std::string_view path, std::string_view reason, bool trouble) {
      scanned.notes.push_back((trouble ? "!" : "") + Relative(std::string(path)) + ": " +
                              std::string(reason));
    };
    std::vector<std::string> full;
    for (const std::string& path : paths) full.push_back(dir_.Join(path));
    ScanResult result;
    ScanTrees(full, options, GetParam(), reporter, result);
    for (const ScanPair& pair : result.pairs) {
      scanned.pairs.emplace_back(Relative(pair.a.Path()), Relative(pair.b.Path()), pair.kind,
                                 pair.verdict);
    }
    scanned.trouble = result.trouble;
    return scanned;
  }

  // Writes a file of the tree, its directories made first.
  void Write(const std::string& relative, const std::string& bytes) {
    dir_.MakeDirectory(relative.substr(0, relative.rfind('/')));
    dir_.WriteFile(relative, bytes);
  }

  std::string Relative(const std::string& path) const {
    return path.starts_with(dir_.path() + "/") ? path.substr(dir_.path().size() + 1) : path;
  }

  TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Workers, TreeScanTest, ::testing::Values(0, 4),
                         [](const auto& info) { return "workers" + std::to_string(info.param); });

TEST_P(TreeScanTest, PairsWithTheirKindsAndVerdicts) {
  const std::string song = Module("song", 1, 9000);
  std::string songLater = song;
  songLater[6000] ^= 1;
  const std::string shortSong = Module("short", 2, 300);
  Write("t/a copy.mod", song);
  Write("t/a.mod", song);
  Write("t/b retitled.mod", Module("song (edit)", 1, 9000));
  Write("t/c later.mod", songLater);
  Write("t/d short.mod", shortSong);
  Write("t/e padded.mod", shortSong + std::string(100, '\0'));
  Write("t/f other.mod", Module("song", 3, 9000));
  const Scanned scanned = Scan({"t"});
  const std::vector<Seen> expected = {
      {"t/a copy.mod", "t/a.mod", kDuplicate, Verdict::Identical},
      {"t/a copy.mod", "t/b retitled.mod", kPossible, Verdict::IdenticalButTitle},
      {"t/a copy.mod", "t/c later.mod", kDuplicate, Verdict::HeaderOnly},
      {"t/a.mod", "t/b retitled.mod", kPossible, Verdict::IdenticalButTitle},
      {"t/a.mod", "t/c later.mod", kDuplicate, Verdict::HeaderOnly},
      {"t/b retitled.mod", "t/c later.mod", kPossible, Verdict::HeaderOnly},
      // Zero bytes where a file ends make the headers equal, not the files.
      {"t/d short.mod", "t/e padded.mod", kDuplicate, Verdict::HeaderOnly},
  };
  EXPECT_EQ(scanned.pairs, expected);
  EXPECT_TRUE(scanned.notes.empty());
}

TEST_P(TreeScanTest, EarlierPathFirstThenTheBytesOfThePaths) {
  const std::string song = Module("song", 1, 5000);
  Write("z archive/song.mod", song);
  Write("a incoming/new/song.mod", song);
  Write("a incoming/new-song.mod", song);
  const std::vector<Seen> expected = {
      {"z archive/song.mod", "a incoming/new-song.mod", kDuplicate, Verdict::Identical},
      {"z archive/song.mod", "a incoming/new/song.mod", kDuplicate, Verdict::Identical},
      // '-' comes before '/' in the bytes of the paths.
      {"a incoming/new-song.mod", "a incoming/new/song.mod", kDuplicate, Verdict::Identical},
  };
  EXPECT_EQ(Scan({"z archive", "a incoming"}).pairs, expected);
}

TEST_P(TreeScanTest, AFileMetUnderTwoPathsIsOneFile) {
  const std::string song = Module("song", 1, 5000);
  Write("t/a/song.mod", song);
  Write("t/b/copy.mod", song);
  ASSERT_EQ(::link(dir_.Join("t/a/song.mod").c_str(), dir_.Join("t/b/link.mod").c_str()), 0);
  // Under the first path that reaches it: the hard link never pairs with its own file, and the
  // PATH inside the first is walked under the first.
  const std::vector<Seen> expected = {
      {"t/a/song.mod", "t/b/copy.mod", kDuplicate, Verdict::Identical},
  };
  EXPECT_EQ(Scan({"t"}).pairs, expected);
  EXPECT_EQ(Scan({"t", "t/b", "t/a/song.mod"}).pairs, expected);
}

TEST_P(TreeScanTest, SymbolicLinksOnlyWhenFollowed) {
  const std::string song = Module("song", 1, 5000);
  Write("t/song.mod", song);
  Write("elsewhere/copy.mod", song);
  ASSERT_EQ(::symlink("../elsewhere/copy.mod", dir_.Join("t/file link.mod").c_str()), 0);
  ASSERT_EQ(::symlink("../elsewhere", dir_.Join("t/directory link").c_str()), 0);
  dir_.MakeDirectory("t/sub");
  ASSERT_EQ(::symlink("..", dir_.Join("t/sub/loop").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", dir_.Join("t/device.mod").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir_.Join("t/fifo.mod").c_str(), 0644), 0);
  EXPECT_TRUE(Scan({"t"}).pairs.empty());
  WalkOptions follow;
  follow.follow = true;
  // The loop leads back to t, walked once; the device and the FIFO are never read; the file
  // that two links lead to is one file, under the first of its paths.
  const Scanned followed = Scan({"t"}, follow);
  const std::vector<Seen> expected = {
      {"t/directory link/copy.mod", "t/song.mod", kDuplicate, Verdict::Identical},
  };
  EXPECT_EQ(followed.pairs, expected);
  EXPECT_FALSE(followed.trouble);
}

TEST_P(TreeScanTest, HiddenEntriesAndNamePatterns) {
  const std::string song = Module("song", 1, 5000);
  Write("t/SONG.MOD", song);
  Write("t/.hidden.mod", song);
  Write("t/.cache/copy.mod", song);
  Write("t/copy.xm", song);
  Write("t/copy.Mod", song);
  WalkOptions mods;
  mods.names = {"*.mod"};
  const std::vector<Seen> visible = {
      {"t/SONG.MOD", "t/copy.Mod", kDuplicate, Verdict::Identical},
  };
  EXPECT_EQ(Scan({"t"}, mods).pairs, visible);
  WalkOptions hidden = mods;
  hidden.hidden = true;
  EXPECT_EQ(Scan({"t"}, hidden).pairs.size(), 6u);
  hidden.names.push_back("*.xm");
  EXPECT_EQ(Scan({"t"}, hidden).pairs.size(), 10u);
}

TEST_P(TreeScanTest, WhatCannotBeWalkedIsTroubleAndTheRestIsScanned) {
  const std::string song = Module("song", 1, 5000);
  Write("t/song.mod", song);
  Write("t/copy.mod", song);
  const Scanned scanned = Scan({"t", "missing"});
  EXPECT_EQ(scanned.pairs.size(), 1u);
  EXPECT_TRUE(scanned.trouble);
  EXPECT_EQ(scanned.notes, std::vector<std::string>{"!missing: No such file or directory"});
}

// Files whose first reads gave one digest, compared again byte for byte.
class ConfirmationTest : public ::testing::Test {
 protected:
  FileRef Listed(const std::string& name) {
    ScanDirectory& directory = directories_.emplace_back();
    directory.path = dir_.path();
    directory.names = name + '\0';
    directory.files.emplace_back();
    return {&directory, &directory.files.back()};
  }

  TempDir dir_;
  std::deque<ScanDirectory> directories_;
};

TEST_F(ConfirmationTest, ADigestOrAFileChangedSinceItsReadMakesNoPair) {
  dir_.WriteFile("one.mod", Module("song", 1, 5000));
  dir_.WriteFile("other.mod", Module("song", 2, 5000));
  dir_.WriteFile("copy.mod", Module("song", 1, 5000));
  const GroupPairs pairs =
      PairsOfGroup({Listed("one.mod"), Listed("other.mod"), Listed("copy.mod")}, false);
  ASSERT_EQ(pairs.pairs.size(), 1u);
  EXPECT_EQ(pairs.pairs[0].b.Path(), dir_.Join("copy.mod"));
  EXPECT_TRUE(pairs.troubles.empty());
}

TEST_F(ConfirmationTest, AFileGoneSinceItsReadIsToldAndLeftOut) {
  dir_.WriteFile("one.mod", Module("song", 1, 5000));
  const GroupPairs pairs = PairsOfGroup({Listed("one.mod"), Listed("gone.mod")}, false);
  EXPECT_TRUE(pairs.pairs.empty());
  ASSERT_EQ(pairs.troubles.size(), 1u);
  EXPECT_EQ(pairs.troubles[0].error, ENOENT);
}

}  // namespace
}  // namespace tarvek::test
