#include "files/read_ring.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tarvek {
namespace {

// The ring: enough slots that the workers stay ahead through the pass's slower stretches, few
// enough to stay small beside the rest of the program (4 KiB each).
constexpr uint64_t kSlots = 256;
// Workers that found the ring full are woken once this many slots are free again, not at
// every slot the pass lets go, so that the pass makes no system call per comparison.
constexpr uint64_t kRefill = 64;
// A pass that has to wait for its read sleeps until this many more are in, so that it is woken
// once for them all; it looks at its own read again after kPatience at the latest, should one
// of the later ones hang in the host.
constexpr uint64_t kWaitBatch = 16;
constexpr std::chrono::milliseconds kPatience{2};

}  // namespace

ReadRing::ReadRing(uint64_t totalReads, int workers)
    : total_(totalReads), slots_(kSlots), midRead_(static_cast<std::size_t>(workers), false) {}

void ReadRing::Start(std::shared_ptr<const ReadRun> run) {
  {
    std::lock_guard lock(mutex_);
    runNumber_ = run->number;
    nextClaim_ = run->firstRead;
    released_ = run->firstRead;
    run_ = std::move(run);
  }
  workersWake_.notify_all();
}

void ReadRing::Stop() {
  std::lock_guard lock(mutex_);
  run_.reset();
}

bool ReadRing::Running() const {
  std::lock_guard lock(mutex_);
  return run_ != nullptr;
}

uint64_t ReadRing::Take(uint64_t read) {
  std::unique_lock lock(mutex_);
  released_ = read;
  WakeWorkersWhenRoomIsMade();
  for (;;) {
    if (run_ == nullptr) return 0;
    if (IsReady(read)) break;
    if (nextClaim_ <= read) {
      nextClaim_ = read + 1;
      return 0;
    }
    passAwaits_ = std::min(read + kWaitBatch, nextClaim_ - 1);
    // The later read came first: wait for this one itself.
    if (IsReady(passAwaits_)) passAwaits_ = read;
    passWakes_.wait_for(lock, kPatience);
    passAwaits_ = kNoRead;
  }
  uint64_t ready = 1;
  while (ready < kSlots && IsReady(read + ready)) ++ready;
  return ready;
}

const ReadSlot& ReadRing::SlotOf(uint64_t read) const {
  return slots_[read % kSlots];
}

bool ReadRing::IsReady(uint64_t read) const {
  const ReadSlot& slot = slots_[read % kSlots];
  return slot.run == runNumber_ && slot.read == read;
}

std::vector<int> ReadRing::Quit() {
  std::vector<int> idle;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    run_.reset();
    for (std::size_t k = 0; k < midRead_.size(); ++k) {
      if (!midRead_[k]) idle.push_back(static_cast<int>(k));
    }
  }
  workersWake_.notify_all();
  return idle;
}

bool ReadRing::Trade(WorkerTurn& turn) {
  std::unique_lock lock(mutex_);
  if (turn.read != kNoRead) HandIn(turn);
  midRead_[static_cast<std::size_t>(turn.worker)] = false;
  while (!quit_ && !HasWorkForAWorker()) {
    ++workersWaiting_;
    workersWake_.wait(lock);
    --workersWaiting_;
    workersSignalled_ = false;
  }
  if (quit_) return false;
  turn.read = nextClaim_++;
  // A run is shared with a worker once, not at every read.
  if (turn.run != run_) turn.run = run_;
  midRead_[static_cast<std::size_t>(turn.worker)] = true;
  return true;
}

bool ReadRing::HasWorkForAWorker() const {
  return run_ != nullptr && nextClaim_ < total_ && nextClaim_ < released_ + kSlots;
}

void ReadRing::HandIn(WorkerTurn& turn) {
  const uint64_t read = std::exchange(turn.read, kNoRead);
  // A read of a run that was stopped meanwhile is nobody's any more.
  if (run_ == nullptr || turn.run != run_) return;
  ReadSlot& slot = slots_[read % kSlots];
  std::swap(slot.header, turn.header);
  slot.run = runNumber_;
  slot.read = read;
  slot.file = turn.file;
  slot.bytesRead = turn.bytesRead;
  if (passAwaits_ == read) passWakes_.notify_one();
}

void ReadRing::WakeWorkersWhenRoomIsMade() {
  if (workersWaiting_ == 0 || workersSignalled_ || run_ == nullptr) return;
  if (nextClaim_ >= total_ || released_ + kSlots - nextClaim_ < kRefill) return;
  workersSignalled_ = true;
  workersWake_.notify_all();
}

}  // namespace tarvek
