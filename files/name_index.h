#pragma once
// An index from the names of one directory's entries to their positions: open addressing over
// a power-of-two table, so that a lookup hashes a short name once and compares it once, and
// builds no string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::dos {

class NameIndex {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  // Adds a name with its position; a name already there keeps its first position.
  void Add(std::string_view name, std::size_t position);

  // The position of a name, or kNone.
  std::size_t Find(std::string_view name) const;

 private:
  struct Slot {
    std::string name;
    std::size_t position = kNone;  // kNone for a free slot
  };

  static uint64_t Hash(std::string_view name);
  // The slot of a name: the one that holds it, or the free one where it would go.
  std::size_t SlotOf(std::string_view name) const;
  void Grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace tarvek::dos
