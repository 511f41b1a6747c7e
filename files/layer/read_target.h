#pragma once
// Where the open that a header read makes of a listed file would go, answered on the main thread
// from the layer's memory, so that a read-ahead worker can make that open with host calls alone.

#include <string_view>

#include "files/layer/layer_state.h"

namespace tarvek::dos {

struct ReadTarget {
  const KnownDirectory* directory = nullptr;  // its host path stays as it is
  int directoryFd = -1;                       // the layer's descriptor of the directory
  std::string_view hostName;                  // good until the directory's next reading
};

// Whether a header read of this normalised path would go straight to a regular file of a
// resolved program directory, as the layer's memory holds it, with no handle with write access
// open on it: its first open is then openat(directoryFd, hostName) with the reader's first access,
// and nothing before it asks the host. False where the read would do anything else first (walk
// the path, read a directory, open a device, refuse the file as open for writing). Reads,
// opens and changes nothing; holds until LookupGeneration moves, the handles with write access
// staying as they are.
bool FindReadTarget(std::string_view path, ReadTarget& target);

}  // namespace tarvek::dos
