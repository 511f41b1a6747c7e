#pragma once
// The read a worker makes of a listed file with host calls alone, and where it finds the file.
// Where every listed file lies is resolved by the reader process's coordinator from its copy of
// the file-system layer's memory (ResolveReads) and handed to the workers as plain values: a
// directory and a host name. A worker then opens the file with the layer's host open and the
// header reader's first access, on descriptors of its own; whatever it cannot read so (a failed
// open, read or close; a file the layer would not reach that way) it leaves to the pass, which
// has the coordinator read it through that layer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "run/pass_reads.h"
#include "run/read_ahead_worker.h"

namespace tarvek {

// Where every listed file of a pass lies, at one lookup generation of the layer; never changed
// once made, so that a worker keeps the one it reads by as long as it reads by it.
struct ReadResolution;

// Resolves every listed file from the layer's memory, at its present lookup generation. On the
// coordinator's thread, which alone calls the reader's layer.
std::shared_ptr<const ReadResolution> ResolveReads(const PassFiles& files);

// The resolution the workers read by: the coordinator publishes one before the workers start
// and a new one whenever its layer's lookup generation moves, and each worker takes the latest
// at its next read.
class ResolutionBoard {
 public:
  void Publish(std::shared_ptr<const ReadResolution> resolution);
  // Gives the latest when it is another than the one of `version`, and its version.
  void TakeLatest(uint32_t& version, std::shared_ptr<const ReadResolution>& resolution) const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ReadResolution> latest_;
  std::atomic<uint32_t> version_{0};
};

// The read of one worker: by the latest resolution on the board, into a descriptor table of its
// own thread. The first read takes the table; it is let go with the read function.
HeaderRead PlainHeaderRead(std::shared_ptr<const ResolutionBoard> board);

}  // namespace tarvek
