#pragma once
// The directory search's wildcard rule: a pattern component becomes an eleven-byte template
// (eight name bytes and three extension bytes, blank padded), and a template matches an
// eleven-byte name position by position.

#include <array>
#include <string_view>

#include "files/layer/eight_three.h"

namespace tarvek::dos {

using ElevenBytes = std::array<char, kNamePartLength + kExtensionLength>;

// The template of a pattern component: upper-cased through the code page; '*' fills the rest of
// its part with '?'; overlong parts are cut; a character that may not stand in a short name
// ends the component.
ElevenBytes MakeTemplate(std::string_view component);

// The eleven-byte form of a short name such as "NAME.EXT", "README", "." or "..".
ElevenBytes ElevenByteName(std::string_view shortName);

// Whether each byte is equal or the template holds '?' there ('?' also matches the padding).
bool MatchesTemplate(const ElevenBytes& pattern, const ElevenBytes& name);

// Whether a component holds '*' or '?'.
bool HasWildcard(std::string_view component);

}  // namespace tarvek::dos
