#pragma once
// The ring of header slots between the comparison pass and the read-ahead workers. The workers
// claim the pass's coming reads in its order and hand each header in; the pass takes them in
// that order, or claims a read itself that no worker has claimed. A run of reads ahead can be
// stopped at any moment without waiting for anyone: a read in flight is abandoned, and nothing
// its worker does later reaches the pass.
//
// In the steady state neither side makes a system call per read: every word both sides touch
// is an atomic, and a side sleeps on a futex only when it must wait, woken by the other only
// when it sleeps. The ring and its buffers lie in one mapping of their own and hold no pointer
// and no resource outside it, so a process forked after it is made shares it (MakeReadRing).
//
// The rules that make it correct, each kept by the code named:
//
// 1. The claim word, `claims_`, holds the phase and the next read to claim. The phase is odd
//    while a run of reads ahead is open and even while none is; the pass alone changes it:
//    Start opens a run at the pass's next read, Stop ends it (and `phase_`, the word workers
//    sleep on, follows it). Within a run the next read only grows, by one with every claim, a
//    compare-and-swap that holds only while the word still holds the phase and the read the
//    claimer saw. A worker claims only in an open run, a read below the pass's total and below
//    the released mark plus the slots (ClaimFor); the pass claims the very read it asks for,
//    when no worker has (Take).
// 2. The released mark, `released_`, is written by the pass alone: every read before it is done
//    with, and its slot may take the read one ring later (LetGoBefore). It never falls within a
//    run. So the claimed mark never passes the released mark plus the slots, and never falls
//    below the read the pass asks for: every read from the run's first to the pass's is claimed
//    by a worker or by the pass (checked in the Sanitize build).
// 3. A slot's word holds a phase, the buffer the slot owns, and the stamp (read + 1) of the read
//    that buffer holds, 0 for none. A worker writes it only with a compare-and-swap that holds
//    only while the slot's phase is the phase of its claim, and only over an older read
//    (checked in the Sanitize build): so only the worker that claimed its read, only while that
//    claim's run holds, and only for a read below the released mark plus the slots (rule 2).
//    The pass rewrites every slot at Start, to the new phase and no read, keeping its buffer.
// 4. Every buffer has one owner at a time: a slot (in its word) or a worker (its spare). A
//    hand-in swaps the worker's buffer into the slot and takes the slot's old one, in the one
//    compare-and-swap of rule 3, after the worker has filled its own; so a worker writes only a
//    buffer no slot holds, and the pass reads a slot's buffer only while the slot holds its read
//    in the open run, from its take to its release. A stale hand-in fails and keeps its buffer.
// 5. A stopped run is never read again: Start rewrites every slot, so that no hand-in of an
//    earlier run is taken, whenever it comes. Stop and Quit wait for nobody; the ring only has
//    to outlive every worker that uses it, which holds it itself (MakeReadRing).
// 6. Sleeping: a worker sleeps on `phase_` while no run is open or every read is claimed, and on
//    `roomEpoch_` while there is no room, counted in `waitingForRoom_`; the pass sleeps on
//    `bell_` for the read it names in `passWaitsFor_`. Each side writes its own word and then
//    looks at the other's, both sequentially consistent, so that either the sleeper sees the
//    change or the waker sees the sleeper; only then does a side make a system call.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "files/module_header.h"
#include "run/pass_reads.h"

namespace tarvek {

inline constexpr uint64_t kRingSlots = 256;
// A worker's answer for a read it could not make plainly: the pass has it made through the layer.
inline constexpr uint32_t kReadByThePass = UINT32_MAX;

// A header as a worker makes it and the pass takes it: the file it is of, the bytes read (or
// kReadByThePass), and the header.
struct alignas(64) ReadBuffer {
  ModuleHeader header;
  FileKey file;
  uint32_t bytesRead = kReadByThePass;
};

// What the pass finds at Take.
enum class Taken {
  Ready,      // a worker handed it in: its buffer
  Pending,    // a worker has claimed it and makes it now
  Unclaimed,  // no worker has claimed it yet, and the pass has not either
  ByPass,     // no worker had claimed it: the pass has, and has it made through the layer
};
struct TakenRead {
  Taken taken;
  const ReadBuffer* buffer = nullptr;  // of a Ready read, good until the pass's next Take
};

class ReadRing {
 public:
  ReadRing(const ReadRing&) = delete;
  ReadRing& operator=(const ReadRing&) = delete;

  // --- The pass's side -------------------------------------------------------------------------

  // Opens the pass's reads from `firstRead` on to the workers (rule 5).
  void Start(uint64_t firstRead);
  // Ends the run of reads ahead at once: every read made or in flight is dropped, and none is
  // claimed until the next Start. Waits for nothing.
  void Stop();
  // Whether a run of reads ahead is open.
  bool Running() const;
  // Lets every read before `read` go and looks at `read`, whose file the read order says is
  // `file`: ready in its buffer, still being made, or not claimed yet, in which case the pass
  // claims it for itself when `claim` says so. Never waits. A buffer of another file ends the
  // program at once with a report on standard error, in every build: the pass and the workers
  // must agree on every read.
  TakenRead Take(uint64_t read, const FileKey& file, bool claim);
  // Sleeps until `read` may be ready, or a batch of reads after it, at most for `limit`: at
  // once when it is ready, early on a signal.
  void WaitFor(uint64_t read, std::chrono::nanoseconds limit);
  // Stops for good: every worker ends at its next look at the ring. Waits for nothing.
  void Quit();

  // --- A worker's side -------------------------------------------------------------------------

  // Counts a worker in (number below the workers the ring was made for) and gives it its spare
  // buffer.
  ReadBuffer& Enter(int worker);
  // Claims the next read, waiting until there is one: its number and the phase of its run, for
  // HandIn. False once the ring has quit.
  bool ClaimFor(uint64_t& read, uint32_t& phase);
  // Hands the read claimed in `phase`, made into `buffer`, into its slot, when its run still
  // holds; `buffer` is then the worker's next spare (rule 4).
  void HandIn(uint64_t read, uint32_t phase, ReadBuffer*& buffer);

 private:
  friend std::shared_ptr<ReadRing> MakeReadRing(uint64_t, int, bool);
  // A ring for a pass of totalReads reads and at most `workers` workers; sharesProcessors when
  // the workers are as many as the processors, so that each wake-up of the pass takes one from
  // them. Made only by MakeReadRing, with room for the buffers after it.
  ReadRing(uint64_t totalReads, int workers, bool sharesProcessors);

  struct alignas(64) Slot {
    std::atomic<uint64_t> word{0};
  };

  static uint64_t SlotWord(uint32_t phase, uint32_t buffer, uint64_t stamp);
  bool WaitForRoom(uint32_t phase);
  void ShareTheRoom(uint64_t room);
  void LetGoBefore(uint64_t read);
  bool Filled(uint64_t read, uint32_t phase) const;
  void WakeWorkersWaitingForRoom(int count);

  const uint64_t total_;
  const uint64_t waitBatch_;
  const int workerCapacity_;
  uint32_t passPhase_ = 0;  // the phase the pass opened last: the pass's alone
  Slot slots_[kRingSlots];

  // Shared, each on a line of its own.
  alignas(64) std::atomic<uint64_t> claims_{0};     // rule 1
  alignas(64) std::atomic<uint64_t> released_{0};   // rule 2
  alignas(64) std::atomic<uint32_t> phase_{0};      // the claim word's phase: workers sleep on it
  alignas(64) std::atomic<uint32_t> roomEpoch_{0};  // moved by every wake of a worker for room
  alignas(64) std::atomic<uint32_t> waitingForRoom_{0};
  alignas(64) std::atomic<uint32_t> passWaitsFor_{0};  // the stamp the pass sleeps for, or 0
  alignas(64) std::atomic<uint32_t> bell_{0};          // rung for the pass: it sleeps on it
  alignas(64) std::atomic<uint32_t> workersIn_{0};
  std::atomic<bool> quit_{false};
  // The buffers follow the ring in its mapping: one for each slot, then a spare for each worker.
  ReadBuffer* Buffers() const;
};

// Makes a ring as the constructor says, in a shared anonymous mapping with room for its
// buffers, so that a process forked after it shares it. The mapping goes with the last owner:
// a worker that outlives the pass (held in the host) holds the ring itself.
std::shared_ptr<ReadRing> MakeReadRing(uint64_t totalReads, int workers, bool sharesProcessors);

}  // namespace tarvek
