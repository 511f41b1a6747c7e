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

}  // namespace

Error Lock(Handle handle) {
  const OpenFile* file = Layer().handles.Find(handle);
  if (file == nullptr) return Fail(Error::InvalidHandle);
  if (file->target != Target::File) return Error::None;
  // flock belongs to the open file description: unlike a POSIX record lock, it is not dropped
  // when the process closes another descriptor of the same file.
  const int result = RetryInterrupted([file] { return ::flock(file->fd, LOCK_EX | LOCK_NB); });
  if (result == 0 || NotKeptThere(errno)) return Error::None;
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
