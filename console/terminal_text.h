#pragma once
// Text from outside the program (host names and paths, names as typed: UTF-8 or any bytes) made
// safe to write to a terminal, so that it shows as text and never acts on the terminal.

#include <string>
#include <string_view>

namespace tarvek {

// Whether a character acts on a terminal or on the order of what it shows, rather than showing:
// a control character (C0, DEL, C1) or a bidirectional embedding, override or isolate (U+202A
// to U+202E, U+2066 to U+2069, which could show a name's extension before its stem).
bool ActsOnTerminal(char32_t character);

// text with each character that acts on a terminal, and each byte that is not part of valid
// UTF-8, as "\xHH" byte by byte (upper-case hexadecimal); everything else is kept as it is.
std::string EscapedControls(std::string_view text);

}  // namespace tarvek
