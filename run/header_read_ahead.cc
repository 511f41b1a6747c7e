#include "run/header_read_ahead.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "files/layer/host_path.h"
#include "run/read_ahead_worker.h"

namespace tarvek {
namespace {

// Up to this many processors a worker runs on each of them, the pass sleeping while it waits;
// with more, the workers leave the pass a processor of its own.
constexpr int kWorkerOnEveryProcessorUpTo = 4;
// The most workers: the opens of one directory get no faster beyond this.
constexpr int kMaxWorkers = 14;
// A worker's frames are a few host calls deep.
constexpr std::size_t kWorkerStack = 64 * 1024;
constexpr int kProcessorsDecide = -1;
// A pass waiting for a later read looks at its own again after this at the latest, should the
// later one hang in the host.
constexpr std::chrono::milliseconds kPatience{2};

// The worker count a test program set, or kProcessorsDecide; set once, before any pass.
int setWorkerCount = kProcessorsDecide;

// Every signal stays with the main thread, where the console answers it; only the faults that a
// worker's own instruction raises reach it, for the crash handler.
sigset_t WorkerSignalMask() {
  sigset_t mask;
  sigfillset(&mask);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&mask, fault);
  return mask;
}

// The processors the process may run on.
int ProcessorCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

// The pass asked for more reads than it has: it and the read order disagree.
[[noreturn]] void ReadAfterTheLast() {
  std::fprintf(stderr, "tarvek: header reads out of order: a read after the pass's last\n");
  std::abort();
}

}  // namespace

int ReadAheadWorkerCount() {
  if (setWorkerCount != kProcessorsDecide) return setWorkerCount;
  const int count = ProcessorCount();
  if (count <= 1) return 0;
  return std::min(count <= kWorkerOnEveryProcessorUpTo ? count : count - 1, kMaxWorkers);
}

void SetReadAheadWorkerCount(int workers) {
  setWorkerCount = workers < 0 ? kProcessorsDecide : workers;
}

HeaderReadAhead::HeaderReadAhead(PassFiles files, int workers, const ThreadStart& start)
    : files_(std::move(files)),
      reads_(static_cast<int>(files_.sourceNames.size()) - 1,
             static_cast<int>(files_.compareNames.size()) - 1, files_.sameDirectory),
      ring_(MakeReadRing(reads_.Total(), std::max(workers, 0), workers >= ProcessorCount())),
      board_(std::make_shared<ResolutionBoard>()),
      previousBeforeUserActs_(SetBeforeUserActs([this] { Drop(); })) {
  if (workers > 0) StartThreads(workers, start);
}

HeaderReadAhead::~HeaderReadAhead() {
  SetBeforeUserActs(std::move(previousBeforeUserActs_));
  ring_->Quit();
}

// Starts up to count workers, each on a detached thread that holds the ring and its read itself;
// those that cannot be made (no processes or memory left) are left out, and the pass reads what
// they would have read.
void HeaderReadAhead::StartThreads(int count, const ThreadStart& start) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kWorkerStack);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  const sigset_t workerMask = WorkerSignalMask();
  sigset_t passMask;
  // A thread starts with its creator's mask: the workers never have a signal unblocked.
  pthread_sigmask(SIG_SETMASK, &workerMask, &passMask);
  for (; workersMade_ < count; ++workersMade_) {
    auto worker =
        std::make_unique<ReadAheadWorker>(ring_, reads_, workersMade_, PlainHeaderRead(board_));
    pthread_t thread;
    if (start(&thread, &attributes, &ReadAheadWorker::ThreadMain, worker.get()) != 0) break;
    worker.release();
  }
  pthread_sigmask(SIG_SETMASK, &passMask, nullptr);
  pthread_attr_destroy(&attributes);
}

std::optional<FileKey> HeaderReadAhead::NextFile() const {
  if (passRead_ == reads_.Total()) return std::nullopt;
  return reads_.KeyAt(passPosition_);
}

PassRead HeaderReadAhead::Next(std::source_location where) {
  if (passRead_ == reads_.Total()) ReadAfterTheLast();
  const FileKey file = reads_.KeyAt(passPosition_);
  const uint64_t read = passRead_++;
  reads_.Advance(passPosition_, 1);
  if (workersMade_ == 0) return {file, &ReadHere(file, where)};
  if (resolution_ == nullptr || dos::LookupGeneration() != GenerationOf(*resolution_)) {
    Drop();
    resolution_ = ResolveReads(files_);
    board_->Publish(resolution_);
  }
  if (!ring_->Running()) ring_->Start(read);
  for (;;) {
    const TakenRead taken = ring_->Take(read, file);
    switch (taken.taken) {
      case Taken::Ready:
        return Made(file, *taken.buffer, where);
      case Taken::ByPass:
        return {file, &ReadHere(file, where)};
      case Taken::Pending:
        ring_->WaitFor(read, kPatience);
        break;
    }
  }
}

// A header a worker made; the pass makes one itself that the worker could not make plainly.
PassRead HeaderReadAhead::Made(const FileKey& file, const ReadBuffer& buffer,
                               const std::source_location& where) {
  if (buffer.bytesRead == kReadByThePass) return {file, &ReadHere(file, where)};
  return {file, &buffer.header};
}

// The read of a file through ReadModuleHeader, by its path as the pass names it: its
// directory, then its listed name.
const ModuleHeader& HeaderReadAhead::ReadHere(const FileKey& file,
                                              const std::source_location& where) {
  const std::size_t number = static_cast<std::size_t>(file.number);
  pathOfRead_ = file.source ? files_.sourceDirectory : files_.compareDirectory;
  pathOfRead_ += (file.source ? files_.sourceNames : files_.compareNames)[number];
  ReadModuleHeader(pathOfRead_, readByThePass_, where);
  return readByThePass_;
}

void HeaderReadAhead::Drop() {
  ring_->Stop();
}

}  // namespace tarvek
