#pragma once
// Short names: the one upper-case eight-three name that every entry of a host directory gets,
// unique in its directory, and the other eight-three shape by which a long host name is reached.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::dos {

// A host name (UTF-8) carried into code page 850 character by character. A character that has
// no code page 850 form, and a byte that is not valid UTF-8, become kInvalidCharacter (00h, which
// no host name holds).
inline constexpr char kInvalidCharacter = '\0';
std::string CarryHostName(std::string_view hostName);

// The short names of one directory's host names, given in directory order (sorted by bytes); the
// result is in the same order. Each entry may hold the names that its own host name gives it, in
// this order: its own name, when that upper-cases to a valid short name that is not a device
// name; then its aliases: the first five characters of its name part, '~', two characters of a
// fixed hash of the host name, and the extension ("Song Title.mod" is SONGT~AO.MOD), then three
// characters, '~' and four, then one, '~' and six. A name that two entries may hold is contested
// and names neither of them (case twins that upper-case alike, a name that is another entry's
// alias, an alias that two entries share): each takes the first of its names that no other entry
// may hold, in whatever order they came. So a short name never passes from one existing file to
// another; it may come to name nothing. Time and memory grow linearly with the entries.
std::vector<std::string> MakeShortNames(const std::vector<std::string>& hostNames);

// The eight-three shape that path normalisation gives a host name typed in full: upper case, a
// dot inserted before a ninth name character, the extension cut to three. Empty when
// normalisation would refuse the name.
std::string NormalizedShape(std::string_view hostName);

// The form in which a host name is typed in full to reach its entry: carried into code page 850
// as the command tail is (a byte that cannot be carried kept as it is) and upper-cased. Empty
// for a name that cannot be typed as one component (a C0 byte, ':', '\\', '*', '?', a leading
// blank).
std::string TypedHostName(std::string_view hostName);

}  // namespace tarvek::dos
