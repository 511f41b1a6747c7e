#include "run/read_ring.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "files/fatal_error.h"
#include "files/listing.h"
#include "run/futex.h"

namespace tarvek {
namespace {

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

// The claim word: the phase in the high bits, the next read to claim in the low ones. A slot's
// word: the phase, its buffer, the stamp of its read.
constexpr int kPhaseBits = 24;
constexpr uint32_t kPhaseMask = (uint32_t{1} << kPhaseBits) - 1;
constexpr int kClaimReadBits = 64 - kPhaseBits;
constexpr uint64_t kClaimReadMask = (uint64_t{1} << kClaimReadBits) - 1;
constexpr int kStampBits = 30;
constexpr int kBufferBits = 64 - kPhaseBits - kStampBits;
constexpr uint64_t kStampMask = (uint64_t{1} << kStampBits) - 1;
constexpr uint64_t kBufferMask = (uint64_t{1} << kBufferBits) - 1;
// A pass reads at most every pair of two lists of the most names, and every source file once.
static_assert(uint64_t{kMaxNameCount} * (kMaxNameCount + 1) < kStampMask);

// The cheap checks of the rules run in the Sanitize build, whose other checks already cost.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckRules = true;
#else
constexpr bool kCheckRules = false;
#endif

template <typename Holds>
void CheckRule(Holds holds, const char* rule) {
  if constexpr (kCheckRules) {
    if (!holds()) {
      std::fprintf(stderr, "tarvek: the read ring broke its rule %s\n", rule);
      std::abort();
    }
  }
}

constexpr uint64_t ClaimWord(uint32_t phase, uint64_t read) {
  return (uint64_t{phase} << kClaimReadBits) | read;
}
constexpr uint32_t PhaseOfClaims(uint64_t word) {
  return static_cast<uint32_t>(word >> kClaimReadBits);
}
constexpr uint64_t ReadOfClaims(uint64_t word) {
  return word & kClaimReadMask;
}
constexpr uint32_t PhaseOfSlot(uint64_t word) {
  return static_cast<uint32_t>(word >> (kStampBits + kBufferBits));
}
constexpr uint32_t BufferOfSlot(uint64_t word) {
  return static_cast<uint32_t>((word >> kStampBits) & kBufferMask);
}
constexpr uint64_t StampOfSlot(uint64_t word) {
  return word & kStampMask;
}
constexpr uint64_t StampOf(uint64_t read) {
  return read + 1;
}
constexpr uint32_t NextPhase(uint32_t phase) {
  return (phase + 1) & kPhaseMask;
}

std::string Described(const FileKey& file) {
  return std::string(file.source ? "source" : "compare") + " file " + std::to_string(file.number);
}

// The pass and the workers disagree on the order of the reads: every header from here on would
// belong to another file, so the program ends before it shows one.
[[noreturn]] void ReadOutOfOrder(const FileKey& found, const FileKey& expected) {
  std::fprintf(stderr, "tarvek: header reads out of order: a header of %s where %s is next\n",
               Described(found).c_str(), Described(expected).c_str());
  std::abort();
}

constexpr std::size_t RingBytes() {
  return (sizeof(ReadRing) + alignof(ReadBuffer) - 1) / alignof(ReadBuffer) * alignof(ReadBuffer);
}

}  // namespace

ReadRing::ReadRing(uint64_t totalReads, int workers, bool sharesProcessors)
    : total_(totalReads),
      waitBatch_(sharesProcessors ? kSharedWaitBatch : kWaitBatch),
      workerCapacity_(workers) {
  ReadBuffer* buffers = Buffers();
  for (uint64_t k = 0; k < kRingSlots + static_cast<uint64_t>(workers); ++k) {
    new (&buffers[k]) ReadBuffer;
  }
  for (uint64_t k = 0; k < kRingSlots; ++k) {
    slots_[k].word.store(SlotWord(0, static_cast<uint32_t>(k), 0), std::memory_order_relaxed);
  }
}

uint64_t ReadRing::SlotWord(uint32_t phase, uint32_t buffer, uint64_t stamp) {
  return (uint64_t{phase} << (kStampBits + kBufferBits)) | (uint64_t{buffer} << kStampBits) | stamp;
}

ReadBuffer* ReadRing::Buffers() const {
  return reinterpret_cast<ReadBuffer*>(reinterpret_cast<char*>(const_cast<ReadRing*>(this)) +
                                       RingBytes());
}

std::shared_ptr<ReadRing> MakeReadRing(uint64_t totalReads, int workers, bool sharesProcessors) {
  const std::size_t bytes =
      RingBytes() + (kRingSlots + static_cast<std::size_t>(workers)) * sizeof(ReadBuffer);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) FatalError(kOutOfMemory);
  ReadRing* ring = new (memory) ReadRing(totalReads, workers, sharesProcessors);
  return std::shared_ptr<ReadRing>(ring, [bytes](ReadRing* made) {
    made->~ReadRing();
    ::munmap(made, bytes);
  });
}

// --- The pass's side -----------------------------------------------------------------------------

void ReadRing::Start(uint64_t firstRead) {
  const uint32_t phase = NextPhase(phase_.load(std::memory_order_relaxed));
  CheckRule([&] { return phase % 2 == 1; }, "1: a run is opened only while none is");
  // Every slot to the new phase, its buffer kept: a hand-in of a run before fails from now on.
  for (Slot& slot : slots_) {
    uint64_t word = slot.word.load(std::memory_order_relaxed);
    while (!slot.word.compare_exchange_weak(word, SlotWord(phase, BufferOfSlot(word), 0),
                                            std::memory_order_acq_rel)) {
    }
  }
  passPhase_ = phase;
  released_.store(firstRead, std::memory_order_relaxed);
  claims_.store(ClaimWord(phase, firstRead), std::memory_order_release);
  phase_.store(phase, std::memory_order_release);
  FutexWake(phase_);
  WakeWorkersWaitingForRoom(INT_MAX);
}

void ReadRing::Stop() {
  if (!Running()) return;
  const uint32_t stopped = NextPhase(passPhase_);
  // A claim that comes after this fails; one that came before is of the run stopped, and its
  // hand-in is never taken (rule 5).
  claims_.store(ClaimWord(stopped, 0), std::memory_order_release);
  phase_.store(stopped, std::memory_order_release);
  // Those waiting for room sleep on the phase instead.
  WakeWorkersWaitingForRoom(INT_MAX);
}

bool ReadRing::Running() const {
  return PhaseOfClaims(claims_.load(std::memory_order_relaxed)) % 2 == 1;
}

TakenRead ReadRing::Take(uint64_t read, const FileKey& file, bool claim) {
  LetGoBefore(read);
  const uint64_t word = slots_[read % kRingSlots].word.load(std::memory_order_acquire);
  if (PhaseOfSlot(word) == passPhase_ && StampOfSlot(word) == StampOf(read)) {
    const ReadBuffer& buffer = Buffers()[BufferOfSlot(word)];
    if (buffer.file != file) ReadOutOfOrder(buffer.file, file);
    return {Taken::Ready, &buffer};
  }
  const uint64_t unclaimed = ClaimWord(passPhase_, read);
  uint64_t claims = unclaimed;
  if (claim) {
    if (claims_.compare_exchange_strong(claims, unclaimed + 1, std::memory_order_relaxed)) {
      return {Taken::ByPass};
    }
  } else {
    claims = claims_.load(std::memory_order_relaxed);
    if (claims == unclaimed) return {Taken::Unclaimed};
  }
  CheckRule([&] { return PhaseOfClaims(claims) == passPhase_ && ReadOfClaims(claims) > read; },
            "2: the claimed mark never falls below the read the pass asks for");
  return {Taken::Pending};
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

bool ReadRing::Filled(uint64_t read, uint32_t phase) const {
  const uint64_t word = slots_[read % kRingSlots].word.load(std::memory_order_seq_cst);
  return PhaseOfSlot(word) == phase && StampOfSlot(word) == StampOf(read);
}

void ReadRing::WaitFor(uint64_t read, std::chrono::nanoseconds limit) {
  uint64_t awaited = std::min({read + waitBatch_, total_ - 1, read + kRingSlots - 1});
  // The later read came first: wait for this one itself.
  if (Filled(awaited, passPhase_)) awaited = read;
  const uint32_t rung = bell_.load(std::memory_order_seq_cst);
  // Sequentially consistent with the hand-in that looks at it after its slot is written:
  // either the pass sees the slot filled, or the worker sees the pass waiting and rings.
  passWaitsFor_.store(static_cast<uint32_t>(StampOf(awaited)), std::memory_order_seq_cst);
  // A worker may wait for room that this pass has given without waking it.
  released_.store(read, std::memory_order_seq_cst);
  if (waitingForRoom_.load(std::memory_order_seq_cst) != 0) WakeWorkersWaitingForRoom(INT_MAX);
  if (!Filled(awaited, passPhase_) && !Filled(read, passPhase_)) {
    FutexWaitFor(bell_, rung, limit);
  }
  passWaitsFor_.store(0, std::memory_order_relaxed);
}

void ReadRing::Quit() {
  quit_.store(true, std::memory_order_seq_cst);
  // Moved, so that a worker about to sleep on it sees the change instead of the wake.
  phase_.fetch_add(2, std::memory_order_seq_cst);
  FutexWake(phase_);
  WakeWorkersWaitingForRoom(INT_MAX);
}

void ReadRing::WakeWorkersWaitingForRoom(int count) {
  roomEpoch_.fetch_add(1, std::memory_order_seq_cst);
  FutexWake(roomEpoch_, count);
}

// --- A worker's side -----------------------------------------------------------------------------

ReadBuffer& ReadRing::Enter(int worker) {
  CheckRule([&] { return worker >= 0 && worker < workerCapacity_; }, "4: a spare for each worker");
  workersIn_.fetch_add(1, std::memory_order_relaxed);
  return Buffers()[kRingSlots + static_cast<uint64_t>(worker)];
}

bool ReadRing::ClaimFor(uint64_t& read, uint32_t& phase) {
  bool woken = false;
  for (;;) {
    if (quit_.load(std::memory_order_acquire)) return false;
    uint64_t claims = claims_.load(std::memory_order_acquire);
    const uint32_t now = PhaseOfClaims(claims);
    const uint64_t next = ReadOfClaims(claims);
    if (now % 2 == 0 || next >= total_) {
      // Stopped, or every read of the run claimed: until the next run.
      FutexWait(phase_, now);
      continue;
    }
    const uint64_t free = released_.load(std::memory_order_acquire) + kRingSlots;
    if (next >= free) {
      if (WaitForRoom(now)) woken = true;
      continue;
    }
    if (!claims_.compare_exchange_weak(claims, claims + 1, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
      continue;
    }
    if (std::exchange(woken, false)) ShareTheRoom(free - next - 1);
    read = next;
    phase = now;
    return true;
  }
}

void ReadRing::HandIn(uint64_t read, uint32_t phase, ReadBuffer*& buffer) {
  Slot& slot = slots_[read % kRingSlots];
  const uint64_t stamp = StampOf(read);
  const uint32_t mine = static_cast<uint32_t>(buffer - Buffers());
  // The pass read the slot last. Read by an exchange that leaves it as it is, its line is
  // fetched once, for the swap below, not once for a load and again for the swap.
  uint64_t word = slot.word.fetch_add(0, std::memory_order_acquire);
  do {
    // The run was stopped: the read is nobody's, and the worker keeps its buffer.
    if (PhaseOfSlot(word) != phase) return;
    CheckRule([&] { return StampOfSlot(word) < stamp; }, "3: a slot takes only a later read");
    // Sequentially consistent with the pass that says what it waits for before it looks at
    // the slot: either it sees the slot filled, or this sees it waiting.
  } while (!slot.word.compare_exchange_weak(word, SlotWord(phase, mine, stamp),
                                            std::memory_order_seq_cst));
  buffer = &Buffers()[BufferOfSlot(word)];
  if (passWaitsFor_.load(std::memory_order_seq_cst) == static_cast<uint32_t>(stamp)) {
    bell_.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(bell_);
  }
}

// Called by a worker just woken: wakes one more worker waiting for room when the free slots
// are more than the workers at work will soon fill. Woken one after the other, only as many
// work as the pass needs.
void ReadRing::ShareTheRoom(uint64_t room) {
  const uint32_t waiting = waitingForRoom_.load(std::memory_order_relaxed);
  if (waiting == 0) return;
  const uint32_t atWork = workersIn_.load(std::memory_order_relaxed) - waiting;
  if (room > kRoomPerWorker * atWork) WakeWorkersWaitingForRoom(1);
}

// Sleeps until the pass lets slots go; false when the run is stopped meanwhile.
bool ReadRing::WaitForRoom(uint32_t phase) {
  const uint32_t epoch = roomEpoch_.load(std::memory_order_acquire);
  // Sequentially consistent with the pass that lets slots go before it looks for those
  // waiting: either this sees the room given, or the pass sees it waiting.
  waitingForRoom_.fetch_add(1, std::memory_order_seq_cst);
  const uint64_t claims = claims_.load(std::memory_order_seq_cst);
  const uint64_t next = ReadOfClaims(claims);
  if (PhaseOfClaims(claims) == phase && next < total_ &&
      next >= released_.load(std::memory_order_seq_cst) + kRingSlots &&
      !quit_.load(std::memory_order_seq_cst)) {
    FutexWait(roomEpoch_, epoch);
  }
  waitingForRoom_.fetch_sub(1, std::memory_order_seq_cst);
  return PhaseOfClaims(claims_.load(std::memory_order_relaxed)) == phase;
}

}  // namespace tarvek
