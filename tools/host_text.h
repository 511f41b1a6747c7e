#pragma once
// Host text (a host name or path: UTF-8 as the host gives it, any byte but NUL) made safe to
// print, in forms that give its bytes back exactly: for a terminal, for a column of a table, and
// as a JSON string.

#include <string>
#include <string_view>

namespace tarvek {

// For a terminal: a backslash becomes "\\"; a control byte (01h to 1Fh, 7Fh), a control
// character U+0080 to U+009F, a bidirectional embedding, override or isolate (U+202A to U+202E,
// U+2066 to U+2069) and every byte that is not part of valid UTF-8 become "\xHH" byte by byte
// (upper-case hexadecimal); everything else is kept. printf '%b' gives the original bytes back.
std::string EscapedHostText(std::string_view text);

// For a column of a table whose columns are cut at runs of two or more blanks: as
// EscapedHostText, and a blank beside another blank or at either end becomes "\x20", so that
// the text holds no run of blanks and none at its ends.
std::string EscapedColumnText(std::string_view text);

// As a JSON string, quotes included: valid UTF-8 as it is, '"' and '\' escaped, the characters
// that EscapedHostText escapes as \uXXXX (\u001B, \u202E), and each byte that is not part of
// valid UTF-8 as the lone surrogate \uDCXX (80h to FFh), the surrogate escape that Python's
// os.fsencode turns back into the byte.
std::string JsonText(std::string_view text);

}  // namespace tarvek
