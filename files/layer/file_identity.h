#pragma once
// Which file of the host a name leads to, as the host tells files apart: its device and inode.

#include <sys/stat.h>

#include <compare>
#include <cstdint>

namespace tarvek::dos {

// Which file of the host an entry leads to, following symbolic links: its device and inode.
// Ordered, so that files can be kept by their identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of what a stat describes.
inline FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace tarvek::dos
