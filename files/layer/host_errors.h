#pragma once
// How a host errno becomes the old system's answer: an error code, and for a device failure the
// critical-error notification that went with it.

#include "files/layer/dos_types.h"

namespace tarvek::dos {

// The kind of call that met the errno; some errors mean different things for different calls.
enum class HostCall : uint8_t {
  ReadDirectory,
  Open,
  Create,
  Read,
  Write,
  Cut,
  Lock,
  CharacterDevice
};

// The answer to a host failure. Never None: an errno the table does not name is AccessDenied.
ExtendedError FromErrno(int error, HostCall call);

// An answer that is a plain error code with no device failure.
inline ExtendedError PlainError(Error code) {
  ExtendedError answer;
  answer.code = code;
  return answer;
}

}  // namespace tarvek::dos
