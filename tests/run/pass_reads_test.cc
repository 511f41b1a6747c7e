#include "run/pass_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvek {
namespace {

// The reads of a pass as its nested loops make them: for each source file its own header, then
// the compare files from i + 1 on in one directory, from 1 on in two.
std::vector<FileKey> LoopedReads(int sources, int compares, bool sameDirectory) {
  std::vector<FileKey> reads;
  for (int i = 1; i <= sources; ++i) {
    reads.push_back({true, i});
    for (int j = sameDirectory ? i + 1 : 1; j <= compares; ++j) reads.push_back({false, j});
  }
  return reads;
}

// Counted through one read at a time and found by number, every read is the loops' read, and
// the last of each row is the one before the next source file's.
TEST(PassReads, TheOrderIsThePassesLoops) {
  struct Case {
    int sources;
    int compares;
    bool sameDirectory;
  };
  const Case cases[] = {
      {1, 1, true},  {1, 1, false}, {5, 5, true}, {2, 5, true},   {5, 2, true},
      {3, 4, false}, {4, 1, false}, {7, 3, true}, {30, 30, true}, {12, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sources) + " x " + std::to_string(c.compares) +
                 (c.sameDirectory ? " in one directory" : " in two"));
    const std::vector<FileKey> expected = LoopedReads(c.sources, c.compares, c.sameDirectory);
    const PassReads reads(c.sources, c.compares, c.sameDirectory);
    ASSERT_EQ(reads.Total(), expected.size());
    ReadPosition counted;
    for (uint64_t read = 0; read < expected.size(); ++read) {
      SCOPED_TRACE(read);
      EXPECT_EQ(reads.KeyAt(counted), expected[read]);
      const ReadPosition found = reads.PositionOf(read);
      EXPECT_EQ(found.row, counted.row);
      EXPECT_EQ(found.indexInRow, counted.indexInRow);
      const bool rowEnds = read + 1 == expected.size() || expected[read + 1].source;
      EXPECT_EQ(reads.EndsRow(counted), rowEnds);
      reads.Advance(counted, 1);
    }
    // Counted on by many at once, to the same places.
    ReadPosition jumped;
    reads.Advance(jumped, expected.size() - 1);
    EXPECT_EQ(reads.KeyAt(jumped), expected.back());
  }
}

// The largest pass there is: two lists of the most names, in two directories.
TEST(PassReads, TheLargestPassIsFoundByNumber) {
  constexpr int kMost = 32767;
  const PassReads reads(kMost, kMost, false);
  EXPECT_EQ(reads.Total(), uint64_t{kMost} * (kMost + 1));
  const ReadPosition last = reads.PositionOf(reads.Total() - 1);
  EXPECT_EQ(last.row, kMost);
  EXPECT_EQ(reads.KeyAt(last), (FileKey{false, kMost}));
  const PassReads oneDirectory(kMost, kMost, true);
  EXPECT_EQ(oneDirectory.Total(), uint64_t{kMost} + uint64_t{kMost} * (kMost - 1) / 2);
  EXPECT_EQ(oneDirectory.KeyAt(oneDirectory.PositionOf(oneDirectory.Total() - 1)),
            (FileKey{true, kMost}));
}

}  // namespace
}  // namespace tarvek
