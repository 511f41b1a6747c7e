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
// result is in the same order. A name that upper-cases to a valid short name that is not a device
// name keeps that form unless an earlier entry keeps it already (a case collision). Every other
// entry gets an alias that depends on its own host name alone: the first five characters of its
// name part, '~', two characters of a fixed hash of the host name, and the extension
// ("Song Title.mod" is SONGT~AO.MOD). Where two entries would get one alias, or an alias is
// another entry's own name, each entry of it takes the next form (three characters, '~', four;
// then one, '~', six), so that an alias never passes from one file to another. Time and memory
// grow linearly with the entries.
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
