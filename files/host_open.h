#pragma once
// How the layer opens host files, shared with the read-ahead workers, which open listed files
// exactly as the layer would.

#include <fcntl.h>

#include <cerrno>

#include "files/dos.h"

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

// The host's access mode for an access of the old system.
inline int OpenFlags(Access access) {
  switch (access) {
    case Access::Read:
      return O_RDONLY;
    case Access::Write:
      return O_WRONLY;
    case Access::ReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

}  // namespace tarvek::dos
