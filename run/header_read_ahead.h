#pragma once
// The header reads of a comparison pass, made ahead of it by workers in a reader process of
// their own (run/reader_process.h). Every read is still made in full (one open, one read of
// 4096 bytes, one close) and nothing is kept from one read to the next; the workers only make
// the coming reads while the pass compares, each into a slot of a small ring they share with
// the pass, and the pass takes the slots strictly in the order of its reads (PassReads).
//
// No host call on a module runs in the program's own process: a read no worker could make
// plainly, or that no worker had claimed, is made by the reader process through its copy of the
// file-system layer, as ReadModuleHeader makes it, and its failure ends the run exactly as in
// one process. While the pass waits for a read, it looks at the user: the screen keeps being
// drawn, a stop, a continue or an end signal is answered at once, and a key that comes while a
// read is late ends the run as one typed between comparisons would.
//
// A read in flight never holds the pass: dropped before the user may act or at an end, it is
// abandoned, and the worker that makes it drops its result when the host returns. Without a
// reader process (none can be made, or a test asked for no workers) the pass reads every header
// itself, in its own process.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "console/console.h"
#include "files/module_header.h"
#include "run/pass_reads.h"
#include "run/read_ahead_worker.h"
#include "run/read_ring.h"
#include "run/reader_process.h"

namespace tarvek {

// How many workers read ahead: one for each processor up to four, one fewer above (the pass
// keeps one), at most 14; a single one on one processor. A test program may set the count with
// SetReadAheadWorkerCount.
int ReadAheadWorkerCount();

// For test programs: every read-ahead started from now on runs `workers` workers, whatever the
// processors (0 for none: the pass then reads every header itself; negative for the count the
// processors give). tarvek never calls it, so nothing from outside the program shapes its runs.
void SetReadAheadWorkerCount(int workers);

// One read of the pass as it takes it: the file it is of, that file's header, good until the
// next read, and whether it is the last read of its source file's row (PassReads::EndsRow).
struct PassRead {
  FileKey file;
  const ModuleHeader* header = nullptr;
  bool endsRow = false;
};

class HeaderReadAhead {
 public:
  // Starts the reader process with its workers, which wait for the first read, and drops the
  // reads ahead before the user may act on the files (SetBeforeUserActs) until it ends. A key
  // that comes while a read is late (kPatienceForKeys) is handed to keyWhileLate, the pass's
  // poll, which ends the run on it. A worker whose thread cannot be made is left out: the reader
  // reads with those there are, and itself for the others.
  HeaderReadAhead(PassFiles files, std::function<void()> keyWhileLate,
                  int workers = ReadAheadWorkerCount(), const ThreadStart& start = pthread_create);
  // Stops the reads and waits for none: the reader ends when told, or, held in the host, when
  // the host answers, so that a hanging file never holds the end of the pass.
  ~HeaderReadAhead();
  HeaderReadAhead(const HeaderReadAhead&) = delete;
  HeaderReadAhead& operator=(const HeaderReadAhead&) = delete;

  // The file of the pass's next read; none once the pass has read every header.
  std::optional<FileKey> NextFile() const;

  // The pass's next read, its failures reported at `where` as ReadModuleHeader reports them. A
  // header made ahead for another file than the read order gives for this read ends the program
  // at once with a report on standard error, in every build: the pass and the workers must
  // agree on every read.
  PassRead Next(std::source_location where = std::source_location::current());

  // Drops the reads ahead: what was read ahead, and what is in flight, is dropped, and read
  // again from the pass's next read on, so that a file changed meanwhile is read as it then is.
  // Waits for no read in flight.
  void Drop();

 private:
  using Clock = std::chrono::steady_clock;
  // The header of the pass's read `read`, of `file`, from the ring: made ahead by a worker, or
  // through the reader's layer.
  const ModuleHeader& TakeFromTheRing(uint64_t read, const FileKey& file,
                                      const std::source_location& where);
  const ModuleHeader& ReadThroughTheLayer(const FileKey& file, Clock::time_point since,
                                          const std::source_location& where);
  const ModuleHeader& ReadHere(const FileKey& file, const std::source_location& where);
  void Attend(Clock::time_point since);

  const PassFiles files_;
  const PassReads reads_;
  const std::function<void()> keyWhileLate_;
  std::shared_ptr<ReadRing> ring_;
  std::unique_ptr<ReaderProcess> reader_;
  uint64_t passRead_ = 0;
  ReadPosition passPosition_;
  uint64_t drops_ = 0;        // how many times the reads ahead were dropped
  bool workersHeld_ = false;  // the pass claimed a read no worker came to
  std::string pathOfRead_;    // the path of a read the pass makes itself
  BeforeUserActs previousBeforeUserActs_;
  alignas(64) ModuleHeader readByThePass_;
};

}  // namespace tarvek
