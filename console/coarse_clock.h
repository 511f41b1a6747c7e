#pragma once
// The clock of the console's timing (the frame gate, the wait after a lone Esc): the coarse
// monotonic clock, read through the vDSO without a system call. Its few milliseconds of
// resolution are plenty for gates of 20 and 25 ms.

#include <time.h>

#include <cstdint>

namespace tarvek {

inline constexpr int64_t kNanosecondsPerMillisecond = 1000000;
inline constexpr int64_t kNanosecondsPerSecond = 1000 * kNanosecondsPerMillisecond;

// Nanoseconds since some fixed point in the past.
inline int64_t CoarseNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

}  // namespace tarvek
