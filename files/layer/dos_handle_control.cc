#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "files/layer/dos.h"
#include "files/layer/handles.h"
#include "files/layer/layer_failure.h"
#include "files/layer/layer_state.h"
#include "files/layer/retry_interrupted.h"

// The layer's calls on an open handle besides its transfers: the lock of its file, the commit of
// its data, its device information.

namespace tarvek::dos {
namespace {

constexpr uint16_t kDriveC = 2;  // drive numbers count from A: as 0

// Whether the host refused a lock or a commit because the file system has none to give.
bool NotKeptThere(int hostError) {
  return hostError == ENOLCK || hostError == EOPNOTSUPP || hostError == EINVAL ||
         hostError == EROFS;
}

// A record lock of the whole file that belongs to the open file description, as flock does:
// an open file description lock, not dropped when the process closes another descriptor of the
// file. A descriptor that only reads (the read-only file system under a write access) can hold
// only a read lock; nothing can be written through it anyway.
int LockRecords(const OpenFile& file) {
  struct flock whole {};
  whole.l_type = file.writeProtected ? F_RDLCK : F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however long it grows
  const int result = RetryInterrupted([&] { return ::fcntl(file.fd, F_OFD_SETLK, &whole); });
  // A lock that another open holds answers EACCES on some systems, EAGAIN on others.
  if (result != 0 && errno == EACCES) errno = EAGAIN;
  return result;
}

}  // namespace

Error Lock(Handle handle, bool& notKept) {
  notKept = false;
  const OpenFile* file = Layer().handles.Find(handle);
  if (file == nullptr) return Fail(Error::InvalidHandle);
  if (file->target != Target::File) return Error::None;
  // flock belongs to the open file description: unlike a classic POSIX record lock, it is not
  // dropped when the process closes another descriptor of the same file. Where the file system
  // keeps no flock (some FUSE file systems refuse it), a record lock of the same kind stands
  // in; where it keeps neither (NFS without its lock daemon), nothing is locked.
  int result = RetryInterrupted([file] { return ::flock(file->fd, LOCK_EX | LOCK_NB); });
  if (result != 0 && NotKeptThere(errno)) result = LockRecords(*file);
  if (result == 0) return Error::None;
  if (NotKeptThere(errno)) {
    notKept = true;
    return Error::None;
  }
  return Fail(errno, HostCall::Lock);
}

Error Commit(Handle handle) {
  const OpenFile* file = Layer().handles.Find(handle);
  if (file == nullptr) return Fail(Error::InvalidHandle);
  if (file->target != Target::File) return Error::None;
  const int result = RetryInterrupted([file] { return ::fdatasync(file->fd); });
  if (result == 0 || NotKeptThere(errno)) return Error::None;
  return Fail(errno, HostCall::Write);
}

Error GetDeviceInformation(Handle handle, uint16_t& information) {
  information = 0;
  const OpenFile* file = Layer().handles.Find(handle);
  if (file == nullptr) return Fail(Error::InvalidHandle);
  switch (file->target) {
    case Target::File:
      information = kDriveC;
      break;
    case Target::Nul:
      information = kDeviceInformationDevice | kNulDevice;
      break;
    case Target::Console:
      information = kDeviceInformationDevice | kConsoleInput | kConsoleOutput;
      break;
    case Target::CharacterDevice:
      information = kDeviceInformationDevice;
      break;
  }
  return Error::None;
}

}  // namespace tarvek::dos
