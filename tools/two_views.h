#pragma once
// Files that may be two views of one file. A FUSE file system (a passthrough mirror of a
// directory, a union of several, a bind of one elsewhere) shows the files of another under
// identities of its own, so no device and inode tell a file from its view: a pair of identical
// files that joins a FUSE file system with another file system may be one file seen twice, and
// removing "the copy" would remove the only one.

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "files/layer/dos_types.h"

namespace tarvek {

// Remembers which file systems are FUSE ones, asked of the host once for each device.
class ViewCheck {
 public:
  // How files lie, as far as views go.
  enum class Spread {
    OneKind,       // all on one FUSE file system, or none on FUSE at all
    FuseAndOther,  // on a FUSE file system and on one that is not FUSE
    TwoFuse,       // on two FUSE file systems (and perhaps elsewhere too)
  };

  // Where the files lie: anything but OneKind means that two of them may be views of one file.
  Spread SpreadOf(std::span<const dos::HostEntry* const> files);

 private:
  bool OnFuse(const dos::HostEntry& file);

  std::map<uint64_t, bool> fuseByDevice_;  // filled as files are met
};

// What follows "may be two views of one file" in a warning, for files that lie so: where they
// lie, and to look before removing any.
std::string ViewsReason(ViewCheck::Spread spread);

}  // namespace tarvek
