#include "run/read_ahead_worker.h"

#include <utility>

namespace tarvek {
namespace {

// A claim at most this many reads after the worker's last is counted on to; a further one is
// found by the row it lies in.
constexpr uint64_t kCountedOn = 64;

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

}  // namespace tarvek
