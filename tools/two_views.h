#pragma once
// Files that may be two views of one file. A FUSE file system (a passthrough mirror of a
// directory, a union of several, a bind of one elsewhere) shows the files of another under
// identities of its own, so no device and inode tell a file from its view: a pair of identical
// files that joins a FUSE file system with another file system may be one file seen twice, and
// removing "the copy" would remove the only one.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/layer/dos_types.h"

namespace tarvek {

// Remembers which file systems are FUSE ones, asked of the host once for each device.
class ViewCheck {
 public:
  // For two identical files: "A and B may be two views of one file", where they lie and to look
  // before removing either; none where no two of them can be views of one file.
  std::optional<std::string> PairWarning(const dos::HostEntry& a, const dos::HostEntry& b);

  // For a group of identical files: "the group of FIRST may hold two views of one file", where
  // they lie and to look before removing any; none where no two of them can be views of one.
  std::optional<std::string> GroupWarning(const std::vector<dos::HostEntry>& group);

 private:
  // How files lie, as far as views go.
  enum class Spread {
    OneKind,       // all on one FUSE file system, or none on FUSE at all
    FuseAndOther,  // on a FUSE file system and on one that is not FUSE
    TwoFuse,       // on two FUSE file systems (and perhaps elsewhere too)
  };

  Spread SpreadOf(std::span<const dos::HostEntry* const> files);
  bool OnFuse(const dos::HostEntry& file);

  std::map<uint64_t, bool> fuseByDevice_;  // filled as files are met
};

}  // namespace tarvek
