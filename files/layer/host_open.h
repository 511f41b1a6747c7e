#pragma once
// How the layer opens host files, in one place for the layer and the read-ahead workers: the
// flags that keep an open from blocking or taking a terminal, the read-only file system read
// underneath a write access, and the check that what opened is a regular file. Nothing here
// touches the layer's state: a worker calls it on descriptors of its own.

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>

#include "files/layer/dos_types.h"
#include "files/layer/file_identity.h"

namespace tarvek::dos {

// A FIFO or a terminal swapped in under a known name must never block the program or become its
// controlling terminal.
inline constexpr int kOpenSafety = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A descriptor that only names a directory: enough for openat and fstatat, and it reads nothing.
inline constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether an open that the host refused may have met a name that has changed since the
// directory was read: gone (the name may now lead elsewhere), a directory, or a FIFO without a
// reader. The directory is read again before the refusal is answered.
inline bool IsStaleOpen(int error) {
  return error == ENOENT || error == EISDIR || error == ENXIO;
}

// openat (AT_FDCWD with a full host path), made again when a signal interrupted it.
int OpenAt(int directoryFd, const char* name, int flags, mode_t mode = 0);

// An existing file opened by OpenRegularFile, or the host's errno of the failure.
struct HostFile {
  int fd = -1;
  int error = 0;
  // The name led to something that opened but is no regular file: let go again at once.
  bool notRegular = false;
  FileIdentity identity;  // of the file opened
  uint64_t size = 0;      // its size when it opened
  // Opened with write access on a read-only file system: fd only reads, and the layer answers
  // the first write or cut with the write-protection failure.
  bool writeProtected = false;
};

// Opens the existing file `name` of a directory (directoryFd, or AT_FDCWD with a full host path)
// with the access, never blocking and never taking a terminal. On a read-only file system an
// access with write opens for reading, writeProtected, as a write-protected disk did. Only a
// regular file stays open: whatever else the name leads to by the time of the open (a device, a
// FIFO, a directory) is closed at once, unread, and refused with EACCES and notRegular.
// extraFlags are added to the open's own (O_NOFOLLOW, O_NOATIME for a caller that asks).
HostFile OpenRegularFile(int directoryFd, const char* name, Access access, int extraFlags = 0);

}  // namespace tarvek::dos
