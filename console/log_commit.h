#pragma once
// The commit of the log's data to its disk (fdatasync), made by a helper process of its own
// (console/helper_process.h), so that a file system that never answers it (a stalled network or
// FUSE file system) holds no key, signal or end of the program: the program waits for it as
// it waits for a key, and may end without it.

#include <sys/types.h>

#include <string>

#include "files/failure.h"
#include "files/layer/dos_types.h"

namespace tarvek {

class SeparateCommit {
 public:
  SeparateCommit() = default;
  // A helper still at work is left to end by itself.
  ~SeparateCommit();
  SeparateCommit(const SeparateCommit&) = delete;
  SeparateCommit& operator=(const SeparateCommit&) = delete;

  // Starts the helper that commits what was written through `handle`, the log at the
  // normalised `path` (for the report of a failure). False when no process can be made: the
  // caller then commits itself.
  bool Start(dos::Handle handle, const std::string& path);

  // Readable once the commit is done.
  int Descriptor() const { return answer_; }

  // Once the descriptor is readable: the commit's failure as the layer reports it, none when
  // it succeeded. The helper is then gone.
  Failure Finish();

 private:
  int answer_ = -1;
  pid_t helper_ = -1;
  std::string path_;
};

}  // namespace tarvek
