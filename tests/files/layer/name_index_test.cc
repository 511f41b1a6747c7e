/*
 * Checks the lookup from a short name to its position. Each case fills an index of its own, then
 * asks both for names it holds and for near misses, which must give kNone. Add keeps the first
 * position of a repeated name, while AddUnique makes a repeated name stand for none.
 */
#include "files/layer/name_index.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvek::dos {
namespace {

std::string NameNumber(int i) {
  return "N" + std::to_string(i) + ".MOD";
}

TEST(NameIndex, FindsEveryNameAddedThroughGrowth) {
  NameIndex index;
  for (int i = 0; i < 5000; ++i) index.Add(NameNumber(i), static_cast<std::size_t>(i));
  for (int i = 0; i < 5000; ++i) EXPECT_EQ(index.Find(NameNumber(i)), static_cast<std::size_t>(i));
  EXPECT_EQ(index.Find(NameNumber(5000)), NameIndex::kNone);
  // A leading part of the stored N1.MOD must not match it.
  EXPECT_EQ(index.Find("N1.MO"), NameIndex::kNone);
}

TEST(NameIndex, NamesOfEveryLengthUpToTwelve) {
  NameIndex index;
  const std::string longest = "ABCDEFGH.MOD";
  for (std::size_t length = 0; length <= longest.size(); ++length) {
    // The position is the length itself, so a lookup that took one prefix for another returns a
    // wrong number.
    index.Add(longest.substr(0, length), length);
  }
  for (std::size_t length = 0; length <= longest.size(); ++length) {
    EXPECT_EQ(index.Find(longest.substr(0, length)), length) << length;
  }
  // Bytes above 127 are name bytes like any other.
  index.Add("\x8e\x99.MOD", 99);
  EXPECT_EQ(index.Find("\x8e\x99.MOD"), 99u);
  EXPECT_EQ(index.Find("\x8e\x9a.MOD"), NameIndex::kNone);
}

TEST(NameIndex, FirstPositionStaysAndLongNamesAreNotTaken) {
  NameIndex index;
  EXPECT_EQ(index.Find("A.MOD"), NameIndex::kNone);
  index.Add("A.MOD", 3);
  index.Add("A.MOD", 7);
  EXPECT_EQ(index.Find("A.MOD"), 3u);
  // Thirteen characters are one too many, and the name must not be stored cut to twelve either.
  index.Add("ABCDEFGHI.MOD", 4);
  EXPECT_EQ(index.Find("ABCDEFGHI.MOD"), NameIndex::kNone);
  EXPECT_EQ(index.Find("ABCDEFGHI.MO"), NameIndex::kNone);
}

TEST(NameIndex, ANameAddedUniqueTwiceStandsForNone) {
  NameIndex index;
  index.AddUnique("MODS.202", 1);
  index.AddUnique("MODS.202", 2);
  index.AddUnique("MODS.202", 3);
  index.AddUnique("MODS.201", 4);
  // Growing the table keeps the mark.
  for (int i = 0; i < 100; ++i) index.AddUnique(NameNumber(i), static_cast<std::size_t>(i + 10));
  EXPECT_EQ(index.Find("MODS.202"), NameIndex::kNone);
  EXPECT_EQ(index.Find("MODS.201"), 4u);
  // Position 99 + 10, kept through the growth.
  EXPECT_EQ(index.Find(NameNumber(99)), 109u);
}

}  // namespace
}  // namespace tarvek::dos
