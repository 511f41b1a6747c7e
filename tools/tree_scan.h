#pragma once
// tarvek-scan's whole pass over the trees: the walk, one header read per file on every
// processor, the candidates found by the digests of the header bodies, and their pairs
// confirmed byte for byte and judged on the whole files.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scan_pairs.h"
#include "tools/tree_walk.h"

namespace tarvek {

// What the pass tells as it goes: the counts for a progress line, and each entry that could not
// be listed or read (trouble) or that vanished before it was read (no trouble), with the host's
// reason. Called on the caller's thread alone, in the order of the files.
struct ScanReporter {
  std::function<void(std::size_t listed, std::size_t read, std::size_t pairs)> progress;
  std::function<void(std::string_view path, std::string_view reason, bool trouble)> note;
};

struct ScanResult {
  TreeWalk walk;                // the directories and files, which the pairs point into
  std::vector<ScanPair> pairs;  // by their first file, then their second, in ComesBefore's order
  bool trouble = false;         // an entry could not be listed or read
};

// Scans the PATHs with `workers` reading threads (none: the caller reads).
void ScanTrees(const std::vector<std::string>& paths, const WalkOptions& options, int workers,
               const ScanReporter& reporter, ScanResult& result);

}  // namespace tarvek
