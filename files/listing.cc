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
  std::string pattern;  // the normalised pattern of the search, for the report of a failure
  bool active = false;
};
SearchState search;

// Whether a search that found nothing only ran out of names: no entry matches, or the
// directory does not exist.
bool IsEmptyMatch(dos::Error error) {
  return error == dos::Error::NoMoreFiles || error == dos::Error::FileNotFound ||
         error == dos::Error::PathNotFound;
}

// The directory a pattern searches: the pattern without its last component.
std::string_view DirectoryOf(std::string_view pattern) {
  const std::size_t last = pattern.find_last_of("\\/");
  return last == std::string_view::npos ? pattern : pattern.substr(0, last);
}

// Takes the name the search found, or the empty name once it has none. A search that failed for
// another reason (no descriptor, no permission, no memory, a device failure) is no empty match:
// it is that failure, of the directory the pattern searches.
Failure TakeFound(dos::Error error, std::string& name) {
  if (error == dos::Error::None) {
    search.active = true;
    name = search.record.name;
    return {};
  }
  search.active = false;
  name.clear();
  if (IsEmptyMatch(error)) return {};
  return LayerFailure(OpenFailureNumber(error), DirectoryOf(search.pattern));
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

// A name, or the end through FatalError.
std::string NameOrEnd(const Failure& failure, std::string& name,
                      const std::source_location& where) {
  if (failure) FatalError(failure, where);
  return std::move(name);
}

}  // namespace

Failure TryFirstEntry(std::string_view spec, uint8_t attributeMask, std::string& name) {
  name.clear();
  search.active = false;
  NormalizedPath normalized;
  if (Failure failure = TryNormalizePath(spec, normalized)) return failure;
  search.pattern = std::move(normalized.path);
  if (EndsWithSeparator(search.pattern)) search.pattern += kEveryFile;
  return TakeFound(dos::FindFirst(search.pattern, attributeMask, search.record), name);
}

Failure TryNextMatch(std::string& name) {
  name.clear();
  if (!search.active) {
    return Failure(kIllegalFunctionCall, {}, "no search is under way");
  }
  return TakeFound(dos::FindNext(search.record), name);
}

Failure TryFillNameList(NameList& list, std::string_view spec, int& count) {
  count = 0;
  std::vector<std::string>& slots = list.slots;
  std::string name;
  if (Failure failure = TryFirstEntry(spec, kPlainFilesOnly, name)) return failure;
  for (std::size_t n = 1;; ++n) {
    const bool more = !name.empty();
    if (more && n > static_cast<std::size_t>(kMaxNameCount)) {
      Store(slots, n, {});
      return Failure(kOutOfMemory, {}, "more than 32,767 files match");
    }
    Store(slots, n, std::move(name));
    if (!more) return {};
    count = static_cast<int>(n);
    if (Failure failure = TryNextMatch(name)) return failure;
  }
}

std::string FirstMatch(std::string_view spec, std::source_location where) {
  std::string name;
  const Failure failure = TryFirstEntry(spec, kPlainFilesOnly, name);
  return NameOrEnd(failure, name, where);
}

std::string NextMatch(std::source_location where) {
  std::string name;
  const Failure failure = TryNextMatch(name);
  return NameOrEnd(failure, name, where);
}

const dos::SearchRecord& FoundEntry() {
  return search.record;
}

int FillNameList(NameList& list, std::string_view spec, std::source_location where) {
  int count = 0;
  if (Failure failure = TryFillNameList(list, spec, count)) FatalError(failure, where);
  return count;
}

}  // namespace tarvek
