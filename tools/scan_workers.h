#pragma once
// The threads that make tarvek-scan's reads, each with a descriptor table of its own, so that
// the opens of one never wait for another's.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvek {

// One worker for each processor the process may run on; none on one processor, where the
// caller makes the reads itself.
int ScanWorkerCount();

// A pool of worker threads that run the tasks posted to them, in any order. Every signal stays
// with the caller's thread. With no workers (none asked for, or none that the host would make)
// a task runs at once, on the caller.
class ScanWorkers {
 public:
  explicit ScanWorkers(int count);
  // Waits for the tasks posted, then ends the workers.
  ~ScanWorkers();
  ScanWorkers(const ScanWorkers&) = delete;
  ScanWorkers& operator=(const ScanWorkers&) = delete;

  void Post(std::function<void()> task);

  // Waits until every task posted so far has run, calling tick about once an interval meanwhile
  // and once at the end.
  void Wait(std::chrono::milliseconds interval, const std::function<void()>& tick);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> tasks_;
  std::size_t unfinished_ = 0;  // posted and not yet run to their end
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tarvek
