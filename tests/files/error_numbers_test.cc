#include "files/error_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "files/layer/dos.h"
#include "files/layer/host_errors.h"

namespace tarvek {
namespace {

using dos::CriticalKind;
using dos::DeviceClass;
using dos::HostCall;

// The device failures by the codes of the old system's critical-error notification, as
// documented: 00h write-protected disk, 01h unknown unit, 02h drive not ready, 03h unknown
// command, 04h data error, 05h bad request length, 06h seek error, 07h unknown media type,
// 08h sector not found, 09h printer out of paper, 0Ah write fault, 0Bh read fault, 0Ch general
// failure, 0Dh sharing violation, 0Eh lock violation.
CriticalKind Documented(int code) {
  return static_cast<CriticalKind>(code);
}

// The table of the program's fatal error report, row by row in its order: a failure that goes
// with a sharing or lock violation, write protection, unit not present, out of paper, write
// fault, not ready on a disk, unknown media on a disk, not ready elsewhere, anything else.
TEST(DeviceFailureNumber, EachDocumentedFailureReportsItsRowOfTheTable) {
  struct Row {
    int code;
    int disk;       // the error on a disk drive
    int character;  // and on another device
  };
  const Row rows[] = {
      {0x0D, 70, 70}, {0x0E, 70, 70}, {0x00, 70, 70}, {0x01, 68, 68}, {0x09, 27, 27},
      {0x0A, 25, 25}, {0x02, 71, 24}, {0x07, 72, 57}, {0x03, 57, 57}, {0x04, 57, 57},
      {0x05, 57, 57}, {0x06, 57, 57}, {0x08, 57, 57}, {0x0B, 57, 57}, {0x0C, 57, 57},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DeviceFailureNumber({Documented(row.code), DeviceClass::Disk}), row.disk)
        << "code " << row.code;
    EXPECT_EQ(DeviceFailureNumber({Documented(row.code), DeviceClass::Character}), row.character)
        << "code " << row.code;
  }
}

// What the user is told for each failure of the host that the program meets: the host's errno
// as the layer answers it, then the program's error number for an open, a search or a transfer.
TEST(ErrorNumbers, HostFailuresBecomeTheErrorsTheUserIsTold) {
  struct Case {
    int error;
    HostCall call;
    int number;
  };
  const Case cases[] = {
      {ENOENT, HostCall::ReadDirectory, kPathNotFound},
      {ENOTDIR, HostCall::Open, kPathNotFound},
      {EMFILE, HostCall::Open, kTooManyFiles},
      {EACCES, HostCall::Open, kPathFileAccessError},
      {EACCES, HostCall::ReadDirectory, kPathFileAccessError},
      {ENOMEM, HostCall::ReadDirectory, kOutOfMemory},
      {ENOSPC, HostCall::Create, kTooManyFiles},  // a directory with no room for an entry
      {EBUSY, HostCall::Open, kPermissionDenied},
      {EAGAIN, HostCall::Read, kPermissionDenied},
      {EROFS, HostCall::Write, kPermissionDenied},  // a write-protected disk
      {ENOMEDIUM, HostCall::Read, kDiskNotReady},
      {ENOMEDIUM, HostCall::CharacterDevice, kDeviceTimeout},
      {ENXIO, HostCall::Open, kDeviceUnavailable},
      {ENOENT, HostCall::CharacterDevice, kDeviceUnavailable},
      {EIO, HostCall::Read, kDeviceIoError},
      {EFBIG, HostCall::Write, kDeviceFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    const dos::ExtendedError answer = dos::FromErrno(c.error, c.call);
    EXPECT_EQ(answer.hostError, c.error);
    const bool transfer = c.call == HostCall::Read || c.call == HostCall::Write;
    const int number = answer.code == dos::Error::FailedOnCritical
                           ? DeviceFailureNumber(answer.failure)
                       : transfer ? TransferFailureNumber(answer.code)
                                  : OpenFailureNumber(answer.code);
    EXPECT_EQ(number, c.number);
  }
}

}  // namespace
}  // namespace tarvek
