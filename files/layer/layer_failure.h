#pragma once
// How a call of the layer answers a failure: the answer becomes the layer's last error, which
// the old system's extended-error call gives back, and the call returns its code.

#include "files/layer/dos_types.h"
#include "files/layer/host_errors.h"
#include "files/layer/layer_state.h"

namespace tarvek::dos {

inline Error Fail(const ExtendedError& answer) {
  Layer().lastError = answer;
  return answer.code;
}

inline Error Fail(Error code, const char* rule = "") {
  return Fail(PlainError(code, rule));
}

inline Error Fail(int hostError, HostCall call) {
  return Fail(FromErrno(hostError, call));
}

}  // namespace tarvek::dos
