#pragma once
// Screen text looked at eight bytes at a time: the items of a run are short, so a word beats both
// a byte loop and a vector loop with its scalar tail.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvek {

using TextWord = uint64_t;
inline constexpr std::size_t kTextWordBytes = sizeof(TextWord);

inline TextWord LoadTextWord(const void* bytes) {
  TextWord word;
  std::memcpy(&word, bytes, kTextWordBytes);
  return word;
}

inline void StoreTextWord(void* bytes, TextWord word) {
  std::memcpy(bytes, &word, kTextWordBytes);
}

// Whether a byte of word lies below limit (at most 80h). Exact for the word as a whole, which is
// all that is asked; which byte it is, it does not tell.
inline bool HasByteBelow(TextWord word, uint8_t limit) {
  constexpr TextWord kEveryByte = ~TextWord{0} / 0xFF;  // 01h in every byte
  return ((word - kEveryByte * limit) & ~word & (kEveryByte * 0x80)) != 0;
}

}  // namespace tarvek
