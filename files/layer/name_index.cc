#include "files/layer/name_index.h"

#include <array>
#include <cstring>
#include <utility>

namespace tarvek::dos {
namespace {

constexpr std::size_t kFirstTableSize = 16;
constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
constexpr uint64_t kSecondMultiplier = 0xc2b2ae3d27d4eb4fULL;

}  // namespace

bool NameIndex::KeyOf(std::string_view name, Key& key) {
  if (name.size() > kLongestName) return false;
  std::array<char, sizeof(uint64_t) * 2> padded{};
  std::memcpy(padded.data(), name.data(), name.size());
  std::memcpy(&key.low, padded.data(), sizeof key.low);
  std::memcpy(&key.high, padded.data() + sizeof key.low, sizeof key.high);
  return true;
}

uint64_t NameIndex::Hash(const Key& key) {
  // A product carries a byte's bits only upwards, so the high bits are folded down before the
  // second one: names that differ in their seventh and eighth bytes alone (the hash characters
  // of BASIS~HH aliases) still land in different slots.
  uint64_t hash = (key.low ^ (static_cast<uint64_t>(key.high) * kSecondMultiplier)) * kMultiplier;
  hash ^= hash >> 32;
  hash *= kSecondMultiplier;
  return hash ^ (hash >> 29);
}

std::size_t NameIndex::SlotOf(const Key& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(Hash(key)) & mask;
  while (slots_[slot].position != kFree &&
         (slots_[slot].low != key.low || slots_[slot].high != key.high)) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

NameIndex::Slot* NameIndex::SlotToAdd(std::string_view name, Key& key) {
  if (!KeyOf(name, key)) return nullptr;
  // At most half full, so that a miss ends soon.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  return &slots_[SlotOf(key)];
}

void NameIndex::Add(std::string_view name, std::size_t position) {
  Key key;
  Slot* slot = SlotToAdd(name, key);
  if (slot == nullptr || slot->position != kFree) return;
  *slot = Slot{key.low, key.high, static_cast<uint32_t>(position)};
  ++used_;
}

void NameIndex::AddUnique(std::string_view name, std::size_t position) {
  Key key;
  Slot* slot = SlotToAdd(name, key);
  if (slot == nullptr) return;
  if (slot->position != kFree) {
    slot->position = kShared;
    return;
  }
  *slot = Slot{key.low, key.high, static_cast<uint32_t>(position)};
  ++used_;
}

std::size_t NameIndex::Find(std::string_view name) const {
  Key key;
  if (slots_.empty() || !KeyOf(name, key)) return kNone;
  const uint32_t position = slots_[SlotOf(key)].position;
  return position == kFree || position == kShared ? kNone : position;
}

bool NameIndex::Holds(std::string_view name) const {
  Key key;
  return !slots_.empty() && KeyOf(name, key) && slots_[SlotOf(key)].position != kFree;
}

void NameIndex::Grow() {
  std::vector<Slot> old = std::exchange(slots_, {});
  slots_.resize(old.empty() ? kFirstTableSize : 2 * old.size());
  for (const Slot& slot : old) {
    if (slot.position == kFree) continue;
    slots_[SlotOf(Key{slot.low, slot.high})] = slot;
  }
}

}  // namespace tarvek::dos
