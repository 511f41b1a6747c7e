#pragma once
// The wildcard file listing: the names in one directory that match a specification, in
// directory order, one search at a time.

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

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

// The first name matching spec, or the empty string when none matches or its directory does
// not exist; (re)starts the search. A directory that cannot be read ends the run with its error
// (67 no descriptor, 75 no permission, 7 no memory, or the device failure's).
std::string FirstMatch(std::string_view spec,
                       std::source_location where = std::source_location::current());

// FirstMatch with an attribute mask for the search: kDirectory adds the directories that match
// (and "." and ".." below the root), as a listing of the directory shows them.
std::string FirstEntry(std::string_view spec, uint8_t attributeMask,
                       std::source_location where = std::source_location::current());

// The next name of the current search, or the empty string after the last; error 5 when no
// search is active.
std::string NextMatch(std::source_location where = std::source_location::current());

// The listing's search record: the entry that the last FirstMatch or NextMatch found, with its
// size, date and time and host name besides its name. Refreshed by each of them.
const dos::SearchRecord& FoundEntry();

// Fills slots 1 to count with the matching names and the slot after them with the empty name;
// returns the count. More than 32767 names end the run with error 7.
int FillNameList(NameList& list, std::string_view spec,
                 std::source_location where = std::source_location::current());

}  // namespace tarvek
