#include "files/layer/host_open.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/layer/retry_interrupted.h"

namespace tarvek::dos {
namespace {

int OpenFlags(Access access) {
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

}  // namespace

int OpenAt(int directoryFd, const char* name, int flags, mode_t mode) {
  return RetryInterrupted([&] { return ::openat(directoryFd, name, flags, mode); });
}

HostFile OpenRegularFile(int directoryFd, const char* name, Access access, int extraFlags) {
  HostFile file;
  file.fd = OpenAt(directoryFd, name, OpenFlags(access) | kOpenSafety | extraFlags);
  if (file.fd < 0 && errno == EROFS) {
    file.writeProtected = true;
    file.fd = OpenAt(directoryFd, name, O_RDONLY | kOpenSafety | extraFlags);
  }
  if (file.fd < 0) {
    file.error = errno;
    return file;
  }
  // A name swapped for a link to a device or for a FIFO since the directory was read opens
  // without blocking; it is let go before anything is read from it.
  struct stat info {};
  const bool known = ::fstat(file.fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    file.error = known ? EACCES : errno;
    file.notRegular = known;
    ::close(file.fd);
    file.fd = -1;
    return file;
  }
  file.identity = IdentityOf(info);
  file.size = static_cast<uint64_t>(info.st_size);
  return file;
}

}  // namespace tarvek::dos
