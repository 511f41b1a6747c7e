/*
 * Records the kind, content and modification time of what lies below a directory, and turns two
 * such records into a text of differences. A test takes one TreeState before a run and one after,
 * then passes both to TreeChanges.
 */
#include "tests/support/tree_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvek::test {
namespace {

std::string ContentOf(const std::filesystem::path& path, mode_t kind) {
  if (S_ISLNK(kind)) return std::filesystem::read_symlink(path).string();
  // Other kinds give no bytes and are never opened; opening a FIFO for reading would wait for a
  // writer.
  if (!S_ISREG(kind)) return {};
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

bool EntryState::operator==(const EntryState& other) const {
  return kind == other.kind && bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

TreeState TreeStateOf(const std::string& root) {
  TreeState state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0) {
      ADD_FAILURE() << "cannot look at " << entry.path();
      continue;
    }
    const mode_t kind = status.st_mode & S_IFMT;
    state[std::filesystem::relative(entry.path(), root).string()] = {
        kind, ContentOf(entry.path(), kind), status.st_mtim};
  }
  return state;
}

// With a and b before, and a rewritten b and a new c after, the result is "removed a", "changed
// b", "made c", one per line.
std::string TreeChanges(const TreeState& before, const TreeState& after) {
  std::string changes;
  for (const auto& [name, entry] : before) {
    const auto now = after.find(name);
    if (now == after.end()) {
      changes += "removed " + name + "\n";
    } else if (!(now->second == entry)) {
      changes += "changed " + name + "\n";
    }
  }
  for (const auto& [name, entry] : after) {
    if (!before.contains(name)) changes += "made " + name + "\n";
  }
  return changes;
}

}  // namespace tarvek::test
