#include "tools/scan_workers.h"

#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

namespace tarvek {

int ScanWorkerCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return processors > 1 ? processors : 0;
}

ScanWorkers::ScanWorkers(int count) {
  sigset_t all;
  sigset_t callers;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &callers);
  // A thread the host will not make (a process limit, a memory limit) leaves the reads to the
  // workers made, or to the caller alone.
  try {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &callers, nullptr);
}

ScanWorkers::~ScanWorkers() {
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return unfinished_ == 0; });
    stopping_ = true;
  }
  posted_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ScanWorkers::Post(std::function<void()> task) {
  if (threads_.empty()) {
    task();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ++unfinished_;
  }
  posted_.notify_one();
}

void ScanWorkers::Wait(std::chrono::milliseconds interval, const std::function<void()>& tick) {
  std::unique_lock lock(mutex_);
  while (!finished_.wait_for(lock, interval, [this] { return unfinished_ == 0; })) {
    lock.unlock();
    tick();
    lock.lock();
  }
  lock.unlock();
  tick();
}

void ScanWorkers::Work() {
  // A descriptor table of its own: the opens of one thread never wait for another's. The
  // thread sanitizer knows descriptors by number across the process; under it the table stays
  // shared, so that no two threads ever hold the same number.
#if !defined(__SANITIZE_THREAD__)
  ::unshare(CLONE_FILES);
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    posted_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
    if (--unfinished_ == 0) finished_.notify_all();
  }
}

}  // namespace tarvek
