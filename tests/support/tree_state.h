#pragma once
// What a directory tree holds, entry by entry, so that a test can show which files a run made,
// changed or removed.

#include <sys/stat.h>

#include <map>
#include <string>

namespace tarvek::test {

// One entry: its kind (from lstat's mode), its bytes (a regular file's content, a link's
// target) and the time of its last change.
struct EntryState {
  mode_t kind = 0;
  std::string bytes;
  timespec modified{};
  bool operator==(const EntryState& other) const;
};

// Every entry below root, by its path relative to root; links are not followed.
using TreeState = std::map<std::string, EntryState>;
TreeState TreeStateOf(const std::string& root);

// One line for each entry removed ("removed NAME") or changed ("changed NAME") between the two
// states, then one for each entry made ("made NAME"), each group in path order; empty when
// nothing differs.
std::string TreeChanges(const TreeState& before, const TreeState& after);

}  // namespace tarvek::test
