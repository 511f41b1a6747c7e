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

// The answer to a host failure, the errno kept in it. Never None: an errno the table does not
// name is AccessDenied.
ExtendedError FromErrno(int error, HostCall call);

// An answer that is a plain error code with no device failure; rule says why the layer refused
// by itself, where that is more than the code tells.
inline ExtendedError PlainError(Error code, const char* rule = "") {
  ExtendedError answer;
  answer.code = code;
  answer.rule = rule;
  return answer;
}

}  // namespace tarvek::dos
