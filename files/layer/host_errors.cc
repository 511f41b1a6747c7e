/*
 * Turns a host errno, together with the kind of call that met it, into a plain error code or a
 * critical error that also carries a failure kind and device class. The choice is one switch
 * without shared state, and FromErrno then adds the raw errno to whatever was picked.
 */
#include "files/layer/host_errors.h"

#include <cerrno>

namespace tarvek::dos {
namespace {

// The device class follows from the call alone: CharacterDevice gives Character, every other call
// Disk.
ExtendedError Critical(CriticalKind kind, HostCall call) {
  ExtendedError answer;
  answer.code = Error::FailedOnCritical;
  answer.critical = true;
  answer.failure.kind = kind;
  answer.failure.device =
      call == HostCall::CharacterDevice ? DeviceClass::Character : DeviceClass::Disk;
  return answer;
}

// Cut counts as a write, so EROFS from it becomes WriteProtect, while Open gets AccessDenied.
bool Writes(HostCall call) {
  return call == HostCall::Create || call == HostCall::Write || call == HostCall::Cut;
}

ExtendedError Mapped(int error, HostCall call) {
  switch (error) {
    case ENOENT:
      if (call == HostCall::CharacterDevice) return Critical(CriticalKind::UnknownUnit, call);
      // A missing directory, or a file gone since the directory was read.
      return PlainError(call == HostCall::ReadDirectory ? Error::PathNotFound
                                                        : Error::FileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return PlainError(Error::PathNotFound);
    case EMFILE:
    case ENFILE:
      return PlainError(Error::NoHandle);
    case EEXIST:
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return PlainError(Error::AccessDenied);
    case ENOMEM:
      return PlainError(Error::InsufficientMemory);
    // The call decides: EAGAIN from Lock is LockViolation, from Open SharingViolation.
    case EBUSY:
    case EAGAIN:
      return PlainError(call == HostCall::Read || call == HostCall::Write || call == HostCall::Lock
                            ? Error::LockViolation
                            : Error::SharingViolation);
    case ENOSPC:
    case EDQUOT:
      // With no space or quota left, Create gets a plain code, Write a critical WriteFault.
      if (call == HostCall::Create) return PlainError(Error::CannotMake);
      return Critical(CriticalKind::WriteFault, call);
    case EFBIG:
      return Critical(CriticalKind::WriteFault, call);
    case EROFS:
      if (Writes(call)) return Critical(CriticalKind::WriteProtect, call);
      return PlainError(Error::AccessDenied);
    case ENOMEDIUM:
      return Critical(CriticalKind::NotReady, call);
    case ENXIO:
    case ENODEV:
      return Critical(CriticalKind::UnknownUnit, call);
    case EIO:
      return Critical(CriticalKind::GeneralFailure, call);
    default:
      return PlainError(Error::AccessDenied);
  }
}

}  // namespace

ExtendedError FromErrno(int error, HostCall call) {
  ExtendedError answer = Mapped(error, call);
  // Kept for every answer, so an errno that fell to the default stays distinguishable from EACCES.
  answer.hostError = error;
  return answer;
}

}  // namespace tarvek::dos
