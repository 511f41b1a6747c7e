#include "files/listing.h"

#include <cstddef>
#include <utility>

#include "files/error_numbers.h"
#include "files/fatal_error.h"
#include "files/layer/dos.h"
#include "files/layer/eight_three.h"
#include "files/normalize_path.h"

namespace tarvek {
namespace {

constexpr std::string_view kEveryFile = "*.*";
// Plain, read-only and archive files only: never hidden or system files, directories or labels.
constexpr uint8_t kPlainFilesOnly = 0;

// The program's one directory search, which every listing shares: started afresh by each
// FirstMatch, moved on by each NextMatch, active from a name found to the empty name that ends
// the search.
struct SearchState {
  dos::SearchRecord record;
  bool active = false;
};
SearchState search;

// Whether a search that found nothing only ran out of names: no entry matches, or the
// directory does not exist.
bool IsEmptyMatch(dos::Error error) {
  return error == dos::Error::NoMoreFiles || error == dos::Error::FileNotFound ||
         error == dos::Error::PathNotFound;
}

// The name the search found, or the empty name once it has none. A search that failed for
// another reason (no descriptor, no permission, no memory, a device failure) is no empty match:
// it ends the run with its error.
std::string TakeFound(dos::Error error, const std::source_location& where) {
  if (error == dos::Error::None) {
    search.active = true;
    return search.record.name;
  }
  search.active = false;
  if (!IsEmptyMatch(error)) FatalError(OpenFailureNumber(error), where);
  return {};
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && IsSeparator(path.back());
}

void Store(std::vector<std::string>& slots, std::size_t n, std::string name) {
  if (n < slots.size()) {
    slots[n] = std::move(name);
  } else {
    slots.resize(n);
    slots.push_back(std::move(name));
  }
}

}  // namespace

std::string FirstMatch(std::string_view spec, std::source_location where) {
  return FirstEntry(spec, kPlainFilesOnly, where);
}

std::string FirstEntry(std::string_view spec, uint8_t attributeMask, std::source_location where) {
  std::string pattern = NormalizePath(spec, where).path;
  if (EndsWithSeparator(pattern)) pattern += kEveryFile;
  return TakeFound(dos::FindFirst(pattern, attributeMask, search.record), where);
}

std::string NextMatch(std::source_location where) {
  if (!search.active) FatalError(kIllegalFunctionCall, where);
  return TakeFound(dos::FindNext(search.record), where);
}

const dos::SearchRecord& FoundEntry() {
  return search.record;
}

int FillNameList(NameList& list, std::string_view spec, std::source_location where) {
  std::vector<std::string>& slots = list.slots;
  Store(slots, 1, FirstMatch(spec, where));
  if (slots[1].empty()) return 0;
  std::size_t n = 1;
  do {
    ++n;
    std::string name = NextMatch(where);
    if (!name.empty() && n > static_cast<std::size_t>(kMaxNameCount)) {
      FatalError(kOutOfMemory, where);
    }
    Store(slots, n, std::move(name));
  } while (!slots[n].empty());
  return static_cast<int>(n - 1);
}

}  // namespace tarvek
