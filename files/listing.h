#pragma once
// The wildcard file listing: the names in one directory that match a specification, in
// directory order, one search at a time.

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "files/failure.h"
#include "files/layer/dos_types.h"

namespace tarvek {

inline constexpr int kNameListCapacity = 4000;
// The most names a list may hold once it grows past its capacity; counts are 16-bit.
inline constexpr int kMaxNameCount = 32767;

// Slots 0 to kNameListCapacity, all empty at first; slot 0 is never used. A listing of more
// than 3999 names grows the list.
struct NameList {
  std::vector<std::string> slots = std::vector<std::string>(kNameListCapacity + 1);
};

// The cores, for a caller that reports a failure and goes on; each returns what failed.
//
// TryFirstEntry sets name to the first entry matching spec, or to the empty string when none
// matches or its directory does not exist, and (re)starts the search. The attribute mask 0 finds
// files; kDirectory adds the directories that match (and "." and ".." below the root), as a
// listing of the directory shows them. A specification that normalisation refuses fails with its
// refusal; a directory that cannot be read with its error (67 no descriptor, 75 no permission, 7
// no memory, or the device failure's), its host path and the host's reason.
Failure TryFirstEntry(std::string_view spec, uint8_t attributeMask, std::string& name);

// Sets name to the next entry of the current search, or to the empty string after the last;
// error 5 when no search is active.
Failure TryNextMatch(std::string& name);

// Fills slots 1 to count with the files matching spec and the slot after them with the empty
// name, and sets count; more than 32767 names fail with error 7 (the list then holds the first
// 32767). The failures of TryFirstEntry and TryNextMatch besides.
Failure TryFillNameList(NameList& list, std::string_view spec, int& count);

// The same for tarvek's flow, each failure the end of the run through FatalError, made at
// `where`.
//
// The first file matching spec, or the empty string when none matches.
std::string FirstMatch(std::string_view spec,
                       std::source_location where = std::source_location::current());

// TryNextMatch's next name.
std::string NextMatch(std::source_location where = std::source_location::current());

// The listing's search record: the entry that the last search call (FirstMatch, NextMatch or
// their cores) found, with its size, date and time and host name besides its name. Refreshed by
// each of them.
const dos::SearchRecord& FoundEntry();

// TryFillNameList's count.
int FillNameList(NameList& list, std::string_view spec,
                 std::source_location where = std::source_location::current());

}  // namespace tarvek
