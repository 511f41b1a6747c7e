#pragma once
// The ring of header slots between the comparison pass and the read-ahead workers, behind one
// lock. The workers claim the pass's coming reads in its order and hand each header in; the
// pass takes them in that order, or makes a read itself that no worker has claimed. A run of
// reads ahead can be abandoned at any moment without waiting for a read in flight: the worker
// that made it keeps its result to itself, and nothing it does later reaches a slot.
//
// The pass's thread calls Start, Stop, Take and Quit; the workers call Trade alone.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "files/module_header.h"
#include "files/pass_reads.h"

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
  uint64_t read = kNoRead;
  std::unique_ptr<ModuleHeader> header = std::make_unique<ModuleHeader>();
  ReadKey file;
  uint32_t bytesRead = kReadByThePass;
};

// A read as the pass takes it. Good until the pass's next Take after it: no worker reaches the
// slot before then.
struct ReadSlot {
  std::unique_ptr<ModuleHeader> header = std::make_unique<ModuleHeader>();
  uint64_t run = 0;  // the number of the run it was read in, 0 for none
  uint64_t read = kNoRead;
  ReadKey file;
  uint32_t bytesRead = kReadByThePass;
};

class ReadRing {
 public:
  ReadRing(uint64_t totalReads, int workers);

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
  bool HasWorkForAWorker() const;
  bool IsReady(uint64_t read) const;
  void HandIn(WorkerTurn& turn);
  void WakeWorkersWhenRoomIsMade();

  const uint64_t total_;
  std::vector<ReadSlot> slots_;

  mutable std::mutex mutex_;
  std::condition_variable passWakes_;
  std::condition_variable workersWake_;
  // All below under mutex_.
  std::shared_ptr<const ReadRun> run_;  // null while stopped
  uint64_t runNumber_ = 0;
  uint64_t nextClaim_ = 0;
  uint64_t released_ = 0;  // every read before this one is let go by the pass
  uint64_t passAwaits_ = kNoRead;
  int workersWaiting_ = 0;
  bool workersSignalled_ = false;  // woken for room and not yet awake
  std::vector<bool> midRead_;      // by worker
  bool quit_ = false;
};

}  // namespace tarvek
