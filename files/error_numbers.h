#pragma once
// The program's error numbers, which the fatal error report names, and the mapping of the
// file-system layer's failures to them. A report needs only the numbers, so the layer's types
// are declared here, not included.

#include <cstdint>

namespace tarvek {

namespace dos {
enum class Error : uint16_t;  // files/layer/dos_types.h
struct CriticalError;
}  // namespace dos

// The error numbers that the program's operations raise.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kFeatureRemoved = 80,
};

// The error number of a device failure, tested in the order of the program's table (sharing or
// lock violation, write protection, unit not present, out of paper, write fault, not ready on a
// disk, unreadable media, not ready on another device, anything else).
int DeviceFailureNumber(const dos::CriticalError& failure);

// Whether the layer refused a call for a sharing or lock violation.
bool IsSharingOrLock(dos::Error error);

// The error number of an open, a create or a directory search that the file-system layer could
// not make: 76 for a missing directory, 67 for no free handle or a full directory, 7 for want of
// memory, the device failure's number, 70 for a sharing or lock violation, 75 for every other
// refusal.
int OpenFailureNumber(dos::Error error);

// The error number of a refused seek, read, write, cut or close: 7 for want of memory, the
// device failure's number, 70 for a sharing or lock violation, 75 otherwise.
int TransferFailureNumber(dos::Error error);

}  // namespace tarvek
