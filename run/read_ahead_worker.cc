#include "run/read_ahead_worker.h"

#include <csignal>
#include <utility>

#include "console/signals.h"

namespace tarvek {
namespace {

// A claim at most this many reads after the worker's last is counted on to; a further one is
// found by the row it lies in.
constexpr uint64_t kCountedOn = 64;
// A worker's frames are a few host calls deep.
constexpr std::size_t kWorkerStack = 64 * 1024;

}  // namespace

ReadAheadWorker::ReadAheadWorker(std::shared_ptr<ReadRing> ring, const PassReads& reads, int number,
                                 HeaderRead read)
    : ring_(std::move(ring)), reads_(reads), read_(std::move(read)), number_(number) {}

void* ReadAheadWorker::ThreadMain(void* worker) {
  std::unique_ptr<ReadAheadWorker>(static_cast<ReadAheadWorker*>(worker))->Work();
  return nullptr;
}

void ReadAheadWorker::Work() {
  ReadBuffer* buffer = &ring_->Enter(number_);
  uint64_t read = 0;
  uint32_t phase = 0;
  while (ring_->ClaimFor(read, phase)) {
    const ReadPosition position = PositionOf(read);
    buffer->file = reads_.KeyAt(position);
    buffer->bytesRead = read_(buffer->file, buffer->header);
    ring_->HandIn(read, phase, buffer);
  }
}

ReadPosition ReadAheadWorker::PositionOf(uint64_t read) {
  if (read >= lastRead_ && read - lastRead_ <= kCountedOn) {
    reads_.Advance(lastPosition_, read - lastRead_);
  } else {
    lastPosition_ = reads_.PositionOf(read);
  }
  lastRead_ = read;
  return lastPosition_;
}

int StartWorkers(const std::shared_ptr<ReadRing>& ring, const PassReads& reads, int count,
                 const std::function<HeaderRead()>& makeRead, const ThreadStart& start) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kWorkerStack);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A thread starts with its creator's mask: the workers never have a signal unblocked. Every
  // signal stays with the thread that answers the user; only the faults that a worker's own
  // instruction raises reach it, for the crash handler.
  const sigset_t workerMask = AllButOwnFaults();
  sigset_t starterMask;
  pthread_sigmask(SIG_SETMASK, &workerMask, &starterMask);
  int made = 0;
  for (; made < count; ++made) {
    auto worker = std::make_unique<ReadAheadWorker>(ring, reads, made, makeRead());
    pthread_t thread;
    if (start(&thread, &attributes, &ReadAheadWorker::ThreadMain, worker.get()) != 0) break;
    worker.release();
  }
  pthread_sigmask(SIG_SETMASK, &starterMask, nullptr);
  pthread_attr_destroy(&attributes);
  return made;
}

}  // namespace tarvek
