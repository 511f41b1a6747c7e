#pragma once
// The header reads of a comparison pass, made ahead of it by worker threads. Every read is still
// made in full (one open, one read of 4096 bytes, one close) and nothing is kept from one read
// to the next; the workers only make the coming reads while the pass compares, each into a slot
// of a small ring, and the pass takes the slots strictly in its own order.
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
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "files/module_header.h"

namespace tarvek {

// The listed files of a pass: directories normalised, names as listed (slots 1 to count).
struct PassFiles {
  std::string sourceDirectory;
  std::vector<std::string> sourceNames;
  std::string compareDirectory;
  std::vector<std::string> compareNames;
  bool sameDirectory = false;
};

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

class HeaderReadAhead {
 public:
  // Starts the workers, which wait for the first read, and drops the reads ahead before the
  // user may act on the files (SetBeforeUserActs) until it ends. A worker whose thread cannot
  // be made is left out: the run reads with those there are, and without any the pass reads
  // every header.
  explicit HeaderReadAhead(PassFiles files, int workers = ReadAheadWorkerCount(),
                           const ThreadStart& start = pthread_create);
  // Stops the workers; joins those not in a host call, and leaves the others to end when the
  // host returns their call, so that a hanging file never holds the end of the pass.
  ~HeaderReadAhead();
  HeaderReadAhead(const HeaderReadAhead&) = delete;
  HeaderReadAhead& operator=(const HeaderReadAhead&) = delete;

  // The header of the pass's next read, whose file the pass names by path (as it would hand it
  // to ReadModuleHeader, with where for its failures). A path that is not the file the pass's
  // order has next ends the program at once with a report on standard error, in every build:
  // the pass and the workers must agree on every read. Good until the next call.
  const ModuleHeader& Next(std::string_view path,
                           std::source_location where = std::source_location::current());

  // Drops the reads ahead: what was read ahead, and what is in flight, is dropped, and read
  // again from the pass's next read on, so that a file changed meanwhile is read as it then is.
  // Waits for no read in flight.
  void Drop();

 private:
  struct Workers;
  std::unique_ptr<Workers> workers_;
  BeforeUserActs previousBeforeUserActs_;
};

}  // namespace tarvek
