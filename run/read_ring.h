#pragma once
// The ring of header slots between the comparison pass and the read-ahead workers. The workers
// claim the pass's coming reads in its order and hand each header in; the pass takes them in
// that order, or makes a read itself that no worker has claimed. A run of reads ahead can be
// abandoned at any moment without waiting for a read in flight: the worker that made it keeps
// its result to itself, and nothing it does later reaches a slot.
//
// The pass's thread calls Start, Stop, Running, Take, SlotOf and Quit; the workers call Trade
// alone. In the steady state neither side makes a system call per read: the counters and the
// slots' stamps are atomics, and a side sleeps on one of them (a futex) only when it must
// wait, and is woken by the other only when it sleeps.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "files/module_header.h"
#include "run/pass_reads.h"

namespace tarvek {

inline constexpr uint64_t kNoRead = UINT64_MAX;
// A worker's answer for a read it could not make plainly: the pass makes it itself.
inline constexpr uint32_t kReadByThePass = UINT32_MAX;

struct ReadResolution;

// One run of reads ahead, from the pass's read `firstRead` on, with the files resolved as
// `resolution` holds them. Never changed once started; a worker holds on to it while it reads.
struct ReadRun {
  uint64_t number = 0;
  uint64_t firstRead = 0;
  ReadPosition firstPosition;
  std::shared_ptr<const ReadResolution> resolution;
};

// A read as a worker holds it: claimed by Trade, made into the worker's own header buffer, and
// handed in at the next Trade.
struct WorkerTurn {
  int worker = 0;
  std::shared_ptr<const ReadRun> run;
  uint32_t phase = 0;  // the ring's phase it was claimed in
  uint64_t read = kNoRead;
  std::unique_ptr<ModuleHeader> header = std::make_unique<ModuleHeader>();
  FileKey file;
  uint32_t bytesRead = kReadByThePass;
};

// A read as the pass takes it. Good until the pass's next Take after it: no worker reaches the
// slot before then.
struct alignas(64) ReadSlot {
  std::unique_ptr<ModuleHeader> header = std::make_unique<ModuleHeader>();
  FileKey file;
  uint32_t bytesRead = kReadByThePass;
  // The number of the read it holds in the run that runs, plus one; 0 for none. Stored last by
  // the worker that fills the slot, and a futex word: the pass sleeps on it.
  alignas(64) std::atomic<uint32_t> stamp{0};
};

class ReadRing {
 public:
  // A ring for a pass of totalReads reads and `workers` workers; sharesProcessors when the
  // workers are as many as the processors, so that each wake-up of the pass takes one from
  // them.
  ReadRing(uint64_t totalReads, int workers, bool sharesProcessors);

  // --- The pass's thread ---

  // Opens the pass's reads from run.firstRead on to the workers.
  void Start(std::shared_ptr<const ReadRun> run);
  // Ends the run of reads ahead at once: every read made or in flight is dropped, and none is
  // claimed until the next Start. Waits for nothing.
  void Stop();
  // Whether a run of reads ahead is open.
  bool Running() const;
  // Lets every read before `read` go and waits while a worker makes `read`. Returns how many
  // reads from `read` on are ready in their slots, in a row; 0 when no worker has claimed
  // `read` (or none runs): the pass then makes it itself, and no worker will. The pass takes
  // the ready ones without asking again.
  uint64_t Take(uint64_t read);
  // The slot of a read that Take found ready.
  const ReadSlot& SlotOf(uint64_t read) const;
  // Stops for good: every worker ends at its next Trade. Returns which workers were not in the
  // middle of a read, and so end at once; the others end when the host returns theirs.
  std::vector<int> Quit();

  // --- A worker's thread ---

  // Hands in the turn's read, if it holds one, into its slot when the run it was claimed in
  // still runs, and claims the next read into the turn, waiting until there is one. False once
  // the ring has quit.
  bool Trade(WorkerTurn& turn);

 private:
  // A worker's state, which the pass reads to stop a run and to end.
  // kBusy while it claims a read or hands one in, which Stop waits for; kMidRead while it
  // makes a read, which nothing waits for.
  enum WorkerState : uint32_t { kIdle, kBusy, kMidRead };
  struct alignas(64) Worker {
    std::atomic<uint32_t> state{kIdle};  // a futex word: Stop sleeps on it
  };

  bool ClaimFor(WorkerTurn& turn);
  void HandIn(WorkerTurn& turn);
  void LeaveBusy(Worker& worker, WorkerState next);
  bool WaitForRoom(uint32_t running);
  void ShareTheRoom(uint64_t room);
  void LetGoBefore(uint64_t read);
  void WaitForSlot(uint64_t read);
  void WakeWorkersWaitingForRoom(int count);

  const uint64_t total_;
  const uint64_t waitBatch_;
  std::unique_ptr<ReadSlot[]> slots_;
  std::unique_ptr<Worker[]> workers_;
  const int workerCount_;

  // Written by the pass while no worker can claim a read (the phase even), read by the workers.
  std::shared_ptr<const ReadRun> run_;

  // Shared, each on a line of its own.
  alignas(64) std::atomic<uint32_t> phase_{0};  // odd while a run is open
  alignas(64) std::atomic<uint64_t> claimed_{0};
  alignas(64) std::atomic<uint64_t> released_{0};
  alignas(64) std::atomic<uint32_t> roomEpoch_{0};
  alignas(64) std::atomic<uint32_t> waitingForRoom_{0};
  alignas(64) std::atomic<uint32_t> passWaitsFor_{0};
  alignas(64) std::atomic<uint32_t> stopping_{0};
  std::atomic<bool> quit_{false};
};

}  // namespace tarvek
