/*
 * Translates the file layer's refusals into the program's error numbers. The open and transfer
 * mappings share the sharing-or-lock test, and for FailedOnCritical both fetch the device failure
 * from the layer's last error, since the code alone does not tell which device failed or how.
 */
#include "files/error_numbers.h"

#include "files/layer/dos.h"

namespace tarvek {
namespace {

// Reads the layer's state, so it must run before another failing layer call replaces the failure.
int LastDeviceFailureNumber() {
  return DeviceFailureNumber(dos::GetExtendedError().failure);
}

}  // namespace

int DeviceFailureNumber(const dos::CriticalError& failure) {
  using dos::CriticalKind;
  const bool disk = failure.device == dos::DeviceClass::Disk;
  switch (failure.kind) {
    case CriticalKind::SharingViolation:
    case CriticalKind::LockViolation:
    case CriticalKind::WriteProtect:
      return kPermissionDenied;
    case CriticalKind::UnknownUnit:
      return kDeviceUnavailable;
    case CriticalKind::OutOfPaper:
      return kOutOfPaper;
    case CriticalKind::WriteFault:
      return kDeviceFault;
    case CriticalKind::NotReady:
      // The device class matters only for this kind and UnknownMedia: not ready is 71 on a disk,
      // 24 on a character device.
      return disk ? kDiskNotReady : kDeviceTimeout;
    case CriticalKind::UnknownMedia:
      return disk ? kDiskMediaError : kDeviceIoError;
    default:
      return kDeviceIoError;
  }
}

bool IsSharingOrLock(dos::Error error) {
  return error == dos::Error::SharingViolation || error == dos::Error::LockViolation;
}

int OpenFailureNumber(dos::Error error) {
  switch (error) {
    case dos::Error::PathNotFound:
      return kPathNotFound;
    case dos::Error::NoHandle:
    case dos::Error::CannotMake:
      return kTooManyFiles;
    case dos::Error::InsufficientMemory:
      return kOutOfMemory;
    case dos::Error::FailedOnCritical:
      return LastDeviceFailureNumber();
    // FileNotFound lands here too and gives 75, not 53; None would as well, so call this only
    // after a failure.
    default:
      return IsSharingOrLock(error) ? kPermissionDenied : kPathFileAccessError;
  }
}

int TransferFailureNumber(dos::Error error) {
  if (error == dos::Error::InsufficientMemory) return kOutOfMemory;
  if (error == dos::Error::FailedOnCritical) return LastDeviceFailureNumber();
  return IsSharingOrLock(error) ? kPermissionDenied : kPathFileAccessError;
}

}  // namespace tarvek
