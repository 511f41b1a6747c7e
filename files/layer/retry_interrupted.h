#pragma once
// The one retry of a host call that a signal interrupted. The console installs its handlers
// without restarting the calls they interrupt, so every open, read, write and cut of the layer is
// made through this, as are its locks and commits.

#include <cerrno>

namespace tarvek::dos {

// Makes call() again for as long as it fails with EINTR; returns its last result. For calls
// that answer -1 and errno on failure (open, pread, pwrite, ftruncate, flock). Never for close,
// which releases the descriptor whatever it answers.
template <typename Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace tarvek::dos
