#pragma once
// A read-ahead worker: it claims the pass's coming reads from the ring, finds the file of each
// in the pass's order, makes the read through the read function it was given and hands the
// header in, until the ring quits. It touches nothing but the ring, its read function and its
// own buffers, so that it may run on a thread of its own, or of another process that shares
// the ring.

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "files/module_header.h"
#include "run/pass_reads.h"
#include "run/read_ring.h"

namespace tarvek {

// How a worker makes one read: the header of `file` into `header`. Returns the bytes read, or
// kReadByThePass for a read it could not make plainly, which the pass then has made through the
// layer. The program's reads open the file with host calls alone; a test's may stage a slow
// read, a stop in the middle of one or a wrong file.
using HeaderRead = std::function<uint32_t(const FileKey& file, ModuleHeader& header)>;

class ReadAheadWorker {
 public:
  // Worker `number` of the ring, reading in the order of `reads`. The ring is held for as long
  // as the worker lives: one held in the host by a read at the end outlives the pass.
  ReadAheadWorker(std::shared_ptr<ReadRing> ring, const PassReads& reads, int number,
                  HeaderRead read);

  // Counts itself in at the ring, then claims, reads and hands in until the ring quits. It
  // writes only its spare buffer, the one no slot holds.
  void Work();

  // The body of a worker's own thread: works, then deletes the worker.
  static void* ThreadMain(void* worker);

 private:
  // Where the read lies in the pass's order: counted on from the worker's last read when that
  // is near, else found anew.
  ReadPosition PositionOf(uint64_t read);

  const std::shared_ptr<ReadRing> ring_;
  const PassReads reads_;
  const HeaderRead read_;
  const int number_;
  uint64_t lastRead_ = 0;
  ReadPosition lastPosition_;
};

// How a worker's thread is started, as pthread_create starts one: 0, or the error that kept it
// from being made. A test passes one that fails, as a process or memory limit does.
using ThreadStart = std::function<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>;

// Starts up to `count` workers of the ring, reading in the order of `reads`, each on a
// detached thread of its own with the read function `makeRead` gives it, and every signal
// blocked but the faults of its own instructions. Those whose threads cannot be made (no
// processes or memory left) are left out. Returns how many were made.
int StartWorkers(const std::shared_ptr<ReadRing>& ring, const PassReads& reads, int count,
                 const std::function<HeaderRead()>& makeRead, const ThreadStart& start);

}  // namespace tarvek
