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
// With a single processor there are no workers: every header is read by the pass itself.

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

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

// How many workers read ahead: none with a single processor to run on.
int ReadAheadWorkerCount();

class HeaderReadAhead {
 public:
  // Starts the workers, which wait for the first read.
  explicit HeaderReadAhead(PassFiles files, int workers = ReadAheadWorkerCount());
  // Stops and joins the workers.
  ~HeaderReadAhead();
  HeaderReadAhead(const HeaderReadAhead&) = delete;
  HeaderReadAhead& operator=(const HeaderReadAhead&) = delete;

  // The header of the pass's next read, whose file the pass names by path (as it would hand it
  // to ReadModuleHeader, with where for its failures). Good until the next call or Pause.
  const ModuleHeader& Next(std::string_view path,
                           std::source_location where = std::source_location::current());

  // Stops the reads ahead, before a wait for a key and at an end: no worker opens anything once
  // this returns. What was read ahead is dropped and read again from the next read on, so that
  // a file changed meanwhile is read as it then is.
  void Pause();

 private:
  friend void StopReadAhead();
  struct Workers;
  std::unique_ptr<Workers> workers_;
};

// Stops and joins the workers of the read-ahead that runs, when one does; for the program's
// ends, which never return to the pass.
void StopReadAhead();

}  // namespace tarvek
