#include "run/read_ring.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <utility>

#include "run/futex.h"

namespace tarvek {
namespace {

// The ring: enough slots that the workers stay ahead through the pass's slower stretches, few
// enough to stay small beside the rest of the program (4 KiB each).
constexpr uint64_t kSlots = 256;
// While the workers are ahead, the pass wakes one of those waiting for room once per this many
// slots it lets go, so that in the steady state it makes no system call per comparison.
constexpr uint64_t kFreeBatch = 64;
// A worker that finds more free slots than this for each worker at work wakes another.
constexpr uint64_t kRoomPerWorker = 8;
// A pass that has to wait for its slot sleeps until this many more are read, not one at a time;
// when it shares the processors with the workers, each of its wake-ups takes one from a worker,
// so it waits for more at a time.
constexpr uint64_t kWaitBatch = 16;
constexpr uint64_t kSharedWaitBatch = 128;
// A pass waiting for a later read looks at its own again after this at the latest, should the
// later one hang in the host.
constexpr std::chrono::milliseconds kPatience{2};

uint32_t StampOf(uint64_t read) {
  return static_cast<uint32_t>(read + 1);
}

}  // namespace

ReadRing::ReadRing(uint64_t totalReads, int workers, bool sharesProcessors)
    : total_(totalReads),
      waitBatch_(sharesProcessors ? kSharedWaitBatch : kWaitBatch),
      slots_(std::make_unique<ReadSlot[]>(kSlots)),
      workers_(std::make_unique<Worker[]>(static_cast<std::size_t>(workers))),
      workerCount_(workers) {}

// --- The pass's thread -------------------------------------------------------------------------

void ReadRing::Start(std::shared_ptr<const ReadRun> run) {
  for (uint64_t k = 0; k < kSlots; ++k) slots_[k].stamp.store(0, std::memory_order_relaxed);
  claimed_.store(run->firstRead, std::memory_order_relaxed);
  released_.store(run->firstRead, std::memory_order_relaxed);
  run_ = std::move(run);
  phase_.fetch_add(1, std::memory_order_release);  // odd: open
  FutexWake(phase_);
}

void ReadRing::Stop() {
  if (!Running()) return;
  // Sequentially consistent with each worker that marks itself busy before it looks at the
  // phase: either it sees the run stopped, or the pass sees it busy and waits for it.
  phase_.fetch_add(1, std::memory_order_seq_cst);  // even: stopped
  stopping_.store(1, std::memory_order_seq_cst);
  WakeWorkersWaitingForRoom(INT_MAX);
  for (int k = 0; k < workerCount_; ++k) {
    std::atomic<uint32_t>& state = workers_[k].state;
    while (state.load(std::memory_order_seq_cst) == kBusy) FutexWait(state, kBusy);
  }
  stopping_.store(0, std::memory_order_relaxed);
}

bool ReadRing::Running() const {
  return phase_.load(std::memory_order_relaxed) % 2 == 1;
}

uint64_t ReadRing::Take(uint64_t read) {
  if (!Running()) return 0;
  LetGoBefore(read);
  if (slots_[read % kSlots].stamp.load(std::memory_order_acquire) == StampOf(read)) return 1;
  // No worker has claimed it: the pass makes it itself.
  uint64_t unclaimed = read;
  if (claimed_.compare_exchange_strong(unclaimed, read + 1, std::memory_order_relaxed)) return 0;
  WaitForSlot(read);
  return 1;
}

const ReadSlot& ReadRing::SlotOf(uint64_t read) const {
  return slots_[read % kSlots];
}

std::vector<int> ReadRing::Quit() {
  quit_.store(true, std::memory_order_seq_cst);
  phase_.fetch_add(Running() ? 1 : 2, std::memory_order_seq_cst);
  FutexWake(phase_);
  WakeWorkersWaitingForRoom(INT_MAX);
  std::vector<int> notInHostCall;
  for (int k = 0; k < workerCount_; ++k) {
    if (workers_[k].state.load(std::memory_order_seq_cst) != kMidRead) notInHostCall.push_back(k);
  }
  return notInHostCall;
}

// Every read before this one is done with: its slot may take a read ahead.
void ReadRing::LetGoBefore(uint64_t read) {
  if (read % kFreeBatch != 0) {
    released_.store(read, std::memory_order_release);
    return;
  }
  // Sequentially consistent with the worker that counts itself in before it sleeps: either
  // it sees the room given, or the pass sees it waiting.
  released_.store(read, std::memory_order_seq_cst);
  if (waitingForRoom_.load(std::memory_order_seq_cst) != 0) WakeWorkersWaitingForRoom(1);
}

void ReadRing::WaitForSlot(uint64_t read) {
  ReadSlot& slot = slots_[read % kSlots];
  uint64_t awaited = std::min({read + waitBatch_, total_ - 1, read + kSlots - 1});
  for (;;) {
    ReadSlot& awaitedSlot = slots_[awaited % kSlots];
    passWaitsFor_.store(StampOf(awaited), std::memory_order_seq_cst);
    // A worker may wait for room that this pass has given without waking it.
    released_.store(read, std::memory_order_seq_cst);
    if (waitingForRoom_.load(std::memory_order_seq_cst) != 0) WakeWorkersWaitingForRoom(INT_MAX);
    const uint32_t seen = awaitedSlot.stamp.load(std::memory_order_seq_cst);
    if (seen != StampOf(awaited)) FutexWaitFor(awaitedSlot.stamp, seen, kPatience);
    passWaitsFor_.store(0, std::memory_order_relaxed);
    if (slot.stamp.load(std::memory_order_acquire) == StampOf(read)) return;
    // The later read came first: wait for this one itself.
    if (awaitedSlot.stamp.load(std::memory_order_acquire) == StampOf(awaited)) awaited = read;
  }
}

void ReadRing::WakeWorkersWaitingForRoom(int count) {
  roomEpoch_.fetch_add(1, std::memory_order_seq_cst);
  FutexWake(roomEpoch_, count);
}

// --- A worker's thread -------------------------------------------------------------------------

bool ReadRing::Trade(WorkerTurn& turn) {
  if (turn.read != kNoRead) HandIn(turn);
  return ClaimFor(turn);
}

void ReadRing::HandIn(WorkerTurn& turn) {
  Worker& worker = workers_[turn.worker];
  const uint64_t read = std::exchange(turn.read, kNoRead);
  worker.state.store(kBusy, std::memory_order_seq_cst);
  // A read of a run that was stopped meanwhile is nobody's any more.
  if (phase_.load(std::memory_order_seq_cst) == turn.phase) {
    ReadSlot& slot = slots_[read % kSlots];
    std::swap(slot.header, turn.header);
    slot.file = turn.file;
    slot.bytesRead = turn.bytesRead;
    slot.stamp.store(StampOf(read), std::memory_order_seq_cst);
    if (passWaitsFor_.load(std::memory_order_seq_cst) == StampOf(read)) FutexWake(slot.stamp);
  }
  LeaveBusy(worker, kIdle);
}

void ReadRing::LeaveBusy(Worker& worker, WorkerState next) {
  worker.state.store(next, std::memory_order_seq_cst);
  if (stopping_.load(std::memory_order_seq_cst) != 0) FutexWake(worker.state);
}

bool ReadRing::ClaimFor(WorkerTurn& turn) {
  Worker& worker = workers_[turn.worker];
  bool woken = false;
  for (;;) {
    if (quit_.load(std::memory_order_acquire)) return false;
    const uint32_t now = phase_.load(std::memory_order_acquire);
    if (now % 2 == 0) {
      FutexWait(phase_, now);
      continue;
    }
    worker.state.store(kBusy, std::memory_order_seq_cst);
    if (phase_.load(std::memory_order_seq_cst) != now) {
      LeaveBusy(worker, kIdle);
      continue;
    }
    uint64_t read = claimed_.load(std::memory_order_relaxed);
    const uint64_t free = released_.load(std::memory_order_acquire) + kSlots;
    if (read >= total_ || read >= free) {
      LeaveBusy(worker, kIdle);
      if (read >= total_) {
        FutexWait(phase_, now);
      } else if (WaitForRoom(now)) {
        woken = true;
      }
      continue;
    }
    if (!claimed_.compare_exchange_weak(read, read + 1, std::memory_order_relaxed)) {
      LeaveBusy(worker, kIdle);
      continue;
    }
    if (std::exchange(woken, false)) ShareTheRoom(free - read - 1);
    turn.read = read;
    turn.phase = now;
    // The run is the one the phase opened: the pass writes it only once every busy worker has
    // left, with the phase even. It is shared with a worker once, not at every read.
    if (turn.run != run_) turn.run = run_;
    LeaveBusy(worker, kMidRead);
    return true;
  }
}

// Called by a worker just woken: wakes one more worker waiting for room when the free slots
// are more than the workers at work will soon fill. Woken one after the other, only as many
// work as the pass needs.
void ReadRing::ShareTheRoom(uint64_t room) {
  const uint32_t waiting = waitingForRoom_.load(std::memory_order_relaxed);
  if (waiting == 0) return;
  const uint32_t atWork = static_cast<uint32_t>(workerCount_) - waiting;
  if (room > kRoomPerWorker * atWork) WakeWorkersWaitingForRoom(1);
}

// Sleeps until the pass lets slots go; false when the run is stopped meanwhile.
bool ReadRing::WaitForRoom(uint32_t running) {
  const uint32_t epoch = roomEpoch_.load(std::memory_order_acquire);
  waitingForRoom_.fetch_add(1, std::memory_order_seq_cst);
  const uint64_t read = claimed_.load(std::memory_order_seq_cst);
  if (read < total_ && read >= released_.load(std::memory_order_seq_cst) + kSlots &&
      phase_.load(std::memory_order_seq_cst) == running) {
    FutexWait(roomEpoch_, epoch);
  }
  waitingForRoom_.fetch_sub(1, std::memory_order_seq_cst);
  return phase_.load(std::memory_order_relaxed) == running;
}

}  // namespace tarvek
