#pragma once
// How two module headers relate: the one rule by which the comparison pass finds its findings
// and tarvek-log checks them again.

#include <cstring>
#include <optional>

#include "files/module_header.h"

namespace tarvek {

// The two kinds of finding.
enum class FindingKind { Duplicate, PossibleDuplicate };

// Duplicate when all 4096 bytes are equal, PossibleDuplicate when the bodies (the bytes after
// the 20-byte title) are, nothing otherwise.
inline std::optional<FindingKind> HeaderRelation(const ModuleHeader& one,
                                                 const ModuleHeader& other) {
  if (std::memcmp(one.data(), other.data(), kHeaderLength) == 0) return FindingKind::Duplicate;
  if (std::memcmp(one.data() + kTitleLength, other.data() + kTitleLength,
                  kHeaderLength - kTitleLength) == 0) {
    return FindingKind::PossibleDuplicate;
  }
  return std::nullopt;
}

}  // namespace tarvek
