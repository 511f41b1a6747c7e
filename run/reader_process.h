#pragma once
// The process that makes the pass's header reads, so that no read that may hang in the host (a
// module's open, fstat, read or close on a stalled network or FUSE file system) runs in the
// program's own process: the program then answers keys and signals while a read stays out, and
// its exit status reaches the shell whatever the host does.
//
// Forked at the start of the pass as a helper (console/helper_process.h: it holds no terminal,
// takes no signal and ends with the program), it runs the read-ahead workers over the ring that
// the pass shares with it, and is their coordinator: it resolves where the listed files lie
// from its copy of the file-system layer (the program's, as it was at the fork) and publishes
// that to its workers, and it makes through that layer, exactly as the header reader does in
// one process, the reads the pass asks for (ReadThroughTheLayer): those a worker could not make
// plainly and those no worker had claimed. What its layer learns on the way (a directory read
// again) stays in it; when it changes where the listed files lie, the coordinator publishes a
// new resolution and says so in its answer, and the pass makes its reads ahead again.

#include <chrono>
#include <cstdint>
#include <memory>

#include "files/failure.h"
#include "files/module_header.h"
#include "run/pass_reads.h"
#include "run/read_ahead_worker.h"
#include "run/read_ring.h"

namespace tarvek {

// What the reader answers for a read through its layer.
struct LayerReadAnswer {
  Failure failure;  // none when the header was read
  const ModuleHeader* header = nullptr;
  // Where the listed files lie has changed in the reader's layer: reads made ahead before are
  // to be made again.
  bool resolutionMoved = false;
};

// Between the pass and the reader, in memory they share (run/reader_process.cc).
struct ReaderMailbox;

class ReaderProcess {
 public:
  // Forks the reader and starts `workers` workers in it over `ring` (fewer when their threads
  // cannot be made, as many as `start` makes). Null when no process can be made: the pass then
  // reads alone, in its own process.
  static std::unique_ptr<ReaderProcess> Start(const PassFiles& files, const PassReads& reads,
                                              std::shared_ptr<ReadRing> ring, int workers,
                                              const ThreadStart& start);
  // Tells the reader to end, and waits for nothing: one held in the host ends when it answers.
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // Asks for the read of `file` through the reader's layer. The answer to an earlier ask that
  // has not come is no longer awaited.
  void ReadThroughTheLayer(const FileKey& file);
  // Sleeps until the answer to the last ask comes, at most for `limit` and less on a signal;
  // whether it came.
  bool Answered(std::chrono::nanoseconds limit);
  // The answer, once Answered; good until the next ask.
  LayerReadAnswer Answer() const;

 private:
  ReaderProcess(ReaderMailbox* mailbox, std::size_t bytes) : mailbox_(mailbox), bytes_(bytes) {}

  ReaderMailbox* const mailbox_;
  const std::size_t bytes_;
  uint32_t asked_ = 0;  // the number of the last ask
};

}  // namespace tarvek
