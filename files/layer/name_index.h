#pragma once
// An index from the names of one directory's entries to their positions: open addressing over
// a power-of-two table of sixteen-byte slots, each holding its name, so that a lookup hashes a
// name once, compares it as two words and builds no string, and the table stays small enough
// to stay in the processor's caches while the pass looks up a name for every comparison.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "files/layer/eight_three.h"

namespace tarvek::dos {

class NameIndex {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;
  // The names are eight-three names: short names and the eight-three shapes of long names.
  static constexpr std::size_t kLongestName = kLongestShortName;

  // Adds a name with its position; a name already there keeps its first position. A name
  // longer than kLongestName is not taken.
  void Add(std::string_view name, std::size_t position);

  // Adds a name that stands for an entry only while no other entry has it: a name added a second
  // time stands for none from then on.
  void AddUnique(std::string_view name, std::size_t position);

  // The position of a name, or kNone (also for a name that several entries have).
  std::size_t Find(std::string_view name) const;

  // Whether a name was added, by one entry or by several.
  bool Holds(std::string_view name) const;

 private:
  static constexpr uint32_t kFree = UINT32_MAX;
  static constexpr uint32_t kShared = UINT32_MAX - 1;  // a name of several entries

  // A name as its bytes padded with NULs to twelve, which no name holds.
  struct Key {
    uint64_t low = 0;
    uint32_t high = 0;
  };
  struct Slot {
    uint64_t low = 0;
    uint32_t high = 0;
    uint32_t position = kFree;
  };
  static_assert(sizeof(Slot) == 16);

  static bool KeyOf(std::string_view name, Key& key);
  static uint64_t Hash(const Key& key);
  // The slot of a key: the one that holds it, or the free one where it would go.
  std::size_t SlotOf(const Key& key) const;
  void Grow();
  // The slot of a name to add, grown first; null for a name that is too long.
  Slot* SlotToAdd(std::string_view name, Key& key);

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace tarvek::dos
