#pragma once
// tarvek-scan's reads of listed files: opened for reading alone, never blocking and never
// taking a terminal, only regular files read (checked on the open descriptor), access times
// left as they were where the host allows; each header read once, as tarvek's reader reads it.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "files/layer/host_open.h"
#include "files/module_header.h"
#include "tools/tree_walk.h"

namespace tarvek {

// How the files of one directory are opened, remembered from one open to the next.
struct ScanOpening {
  bool follow = false;  // a symbolic link swapped in for a file is followed
  // The host refused to keep access times for a file of this directory (the user does not own
  // it); the next opens ask again on the descriptor instead.
  bool atimeRefused = false;
};

// Opens a file of a directory (directoryFd, or AT_FDCWD with a full host path) for reading. Its
// access time is kept where the host lets the user keep it. What is no regular file by the time
// of the open is let go unread, with notRegular.
dos::HostFile OpenScanFile(int directoryFd, const char* name, ScanOpening& opening);

// Reads up to `length` bytes of an open file at `offset` into buffer, short only where the file
// ends. Returns the count read, or -1 after a failed read, with errno set.
ssize_t ReadAt(int fd, uint8_t* buffer, std::size_t length, off_t offset);

// Reads the header of an open file as tarvek's reader does: the first 4096 bytes, zero bytes
// where the file ends earlier. False after a failed read, with errno set.
bool ReadHeaderOf(int fd, ModuleHeader& header);

// The digest of a header's body, the bytes after its title.
BodyDigest DigestOfBody(const ModuleHeader& header);

// Reads the headers of files [first, last) of a directory into their records, which no other
// thread touches meanwhile; counts each file read in `read`.
void ReadHeaders(ScanDirectory& directory, std::size_t first, std::size_t last, bool follow,
                 std::atomic<std::size_t>& read);

}  // namespace tarvek
