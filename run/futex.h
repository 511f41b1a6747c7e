#pragma once
// Sleeping on a 32-bit atomic word until another thread changes it, through the kernel's futex
// and nothing else: the library's atomic wait spins and yields before it sleeps, which would
// take a processor from the threads doing the work. The word may lie in memory that processes
// share (a MAP_SHARED mapping): the calls are the futex's shared ones, which wake a sleeper in
// any process that maps it.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>

namespace tarvek {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

// Sleeps while word holds expected; returns at once when it holds another value. May return
// early (a signal, a spurious wake): the caller looks at the word again.
inline void FutexWait(std::atomic<uint32_t>& word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, expected, nullptr, nullptr, 0);
}

// The same, but for at most `limit`.
inline void FutexWaitFor(std::atomic<uint32_t>& word, uint32_t expected,
                         std::chrono::nanoseconds limit) {
  const timespec timeout{static_cast<time_t>(limit.count() / 1000000000),
                         static_cast<long>(limit.count() % 1000000000)};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, expected, &timeout, nullptr,
          0);
}

// Wakes up to count threads sleeping on word; every one of them by default.
inline void FutexWake(std::atomic<uint32_t>& word, int count = INT_MAX) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, count, nullptr, nullptr, 0);
}

}  // namespace tarvek
