#pragma once
// The header reads of a comparison pass, made ahead of it by worker threads. Every read is still
// made in full (one open, one read of 4096 bytes, one close) and nothing is kept from one read
// to the next; the workers only make the coming reads while the pass compares, each into a slot
// of a small ring, and the pass takes the slots strictly in the order of its reads (PassReads).
//
// Where a listed file lies is resolved once on the pass's thread, from the file-system layer's
// memory. A worker then makes only host calls, on descriptors of its own. Whatever a worker
// cannot read plainly (a failed open, read or close; a file the layer would not reach that way)
// the pass reads itself at its turn through ReadModuleHeader, which then looks again, reports or
// ends the run exactly as a run on one thread does. When anything the resolution rests on
// changes in the layer, the files are resolved again and the reads ahead made again.
//
// With a single processor there are no workers: every header is read by the pass itself. A read
// in flight never holds the pass: dropped before the user may act or at an end, it is
// abandoned, and the worker that makes it drops its result when the host returns.

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "console/console.h"
#include "files/module_header.h"
#include "run/pass_reads.h"
#include "run/plain_header_read.h"
#include "run/read_ring.h"

namespace tarvek {

// How many workers read ahead: none with a single processor to run on, unless a test program
// set the count with SetReadAheadWorkerCount.
int ReadAheadWorkerCount();

// For test programs: every read-ahead started from now on runs `workers` workers, whatever the
// processors (0 for none, negative for the count the processors give). tarvek never calls it,
// so nothing from outside the program shapes its runs.
void SetReadAheadWorkerCount(int workers);

// How a worker's thread is started, as pthread_create starts one: 0, or the error that kept it
// from being made. A test passes one that fails, as a process or memory limit does.
using ThreadStart = std::function<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>;

// One read of the pass as it takes it: the file it is of, and that file's header, good until
// the next read.
struct PassRead {
  FileKey file;
  const ModuleHeader* header = nullptr;
};

class HeaderReadAhead {
 public:
  // Starts the workers, which wait for the first read, and drops the reads ahead before the
  // user may act on the files (SetBeforeUserActs) until it ends. A worker whose thread cannot
  // be made is left out: the pass reads with those there are, and without any it reads every
  // header itself.
  explicit HeaderReadAhead(PassFiles files, int workers = ReadAheadWorkerCount(),
                           const ThreadStart& start = pthread_create);
  // Stops the workers and waits for none: each ends at its next look at the ring, or when the
  // host returns the call it is held in, so that a hanging file never holds the end of the pass.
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
  void StartThreads(int count, const ThreadStart& start);
  PassRead Made(const FileKey& file, const ReadBuffer& buffer, const std::source_location& where);
  const ModuleHeader& ReadHere(const FileKey& file, const std::source_location& where);

  const PassFiles files_;
  const PassReads reads_;
  const std::shared_ptr<ReadRing> ring_;
  const std::shared_ptr<ResolutionBoard> board_;
  int workersMade_ = 0;
  std::shared_ptr<const ReadResolution> resolution_;  // the one last published
  uint64_t passRead_ = 0;
  ReadPosition passPosition_;
  std::string pathOfRead_;  // the path of a read the pass makes itself
  BeforeUserActs previousBeforeUserActs_;
  alignas(64) ModuleHeader readByThePass_;
};

}  // namespace tarvek
