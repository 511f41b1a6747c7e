#include "files/name_index.h"

#include <cstring>
#include <utility>

namespace tarvek::dos {
namespace {

constexpr std::size_t kFirstTableSize = 16;
constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
constexpr std::size_t kWordBytes = sizeof(uint64_t);

// The next eight bytes of a name, zero-padded past its end.
uint64_t WordAt(std::string_view name, std::size_t at) {
  uint64_t word = 0;
  if (name.size() - at >= kWordBytes) {
    std::memcpy(&word, name.data() + at, kWordBytes);
    return word;
  }
  for (std::size_t i = name.size(); i > at; --i)
    word = word << 8 | static_cast<uint8_t>(name[i - 1]);
  return word;
}

}  // namespace

// Eight bytes at a time: a short name takes two rounds of the mixing, not one for every byte.
uint64_t NameIndex::Hash(std::string_view name) {
  uint64_t hash = name.size() * kMultiplier;
  for (std::size_t at = 0; at < name.size(); at += kWordBytes) {
    hash = (hash ^ WordAt(name, at)) * kMultiplier;
    hash ^= hash >> 32;
  }
  return hash;
}

std::size_t NameIndex::SlotOf(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(Hash(name)) & mask;
  while (slots_[slot].position != kNone && slots_[slot].name != name) slot = (slot + 1) & mask;
  return slot;
}

void NameIndex::Add(std::string_view name, std::size_t position) {
  // At most half full, so that a miss ends soon.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  Slot& slot = slots_[SlotOf(name)];
  if (slot.position != kNone) return;
  slot.name.assign(name);
  slot.position = position;
  ++used_;
}

std::size_t NameIndex::Find(std::string_view name) const {
  if (slots_.empty()) return kNone;
  return slots_[SlotOf(name)].position;
}

void NameIndex::Grow() {
  std::vector<Slot> old = std::exchange(slots_, {});
  slots_.resize(old.empty() ? kFirstTableSize : 2 * old.size());
  for (Slot& slot : old) {
    if (slot.position == kNone) continue;
    Slot& place = slots_[SlotOf(slot.name)];
    place = std::move(slot);
  }
}

}  // namespace tarvek::dos
