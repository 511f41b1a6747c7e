#pragma once
// The program's character set, code page 850: its upper-case table, the screen glyph of every
// byte, and the carrying of host UTF-8 text into it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvek {

// Maps each byte on its own: 'a' to 'z' to 'A' to 'Z', and the 32 lower-case letters of code
// page 850 to their upper-case forms (98h, A6h and A7h to the plain 'Y', 'A' and 'O').
uint8_t UpperCaseByte(uint8_t byte);
std::string UpperCase(std::string_view text);

// The glyph that the screen shows for a byte: 00h and FFh as a blank, 01h to 1Fh and 7Fh as the
// PC graphic glyphs, the rest as code page 850 has them.
char32_t GlyphOf(uint8_t byte);

// The Unicode character that a byte stands for in text such as a file name: below 80h the byte
// itself, 80h to FFh the code page 850 character (FFh the no-break space). The inverse of
// Cp850FromUnicode.
char32_t CharacterOf(uint8_t byte);

// The code page 850 byte of a Unicode character, or -1 when it has none. Characters below 80h
// map to themselves; 80h to FFh come from the code page table.
int Cp850FromUnicode(char32_t character);

// The length of the UTF-8 form that a byte begins: 1 for a byte below 80h, 2 to 4 for a lead
// byte (C0h to F7h), and 1 for a byte that begins none (a continuation byte, F8h and above).
std::size_t Utf8Length(uint8_t lead);

// Decodes one UTF-8 character at the front of text. Returns the number of bytes it takes (0 when
// text is empty), and sets character, or sets valid to false for a byte that is not valid UTF-8
// (then 1 byte is taken).
std::size_t DecodeUtf8(std::string_view text, char32_t& character, bool& valid);

// Carries UTF-8 text into code page 850 character by character. A character without a code
// page 850 form, and a byte that is not UTF-8, become `replacement`, or keep their bytes when
// no replacement is given.
std::string Cp850FromUtf8(std::string_view text, std::optional<char> replacement);

// Carries code page 850 text into UTF-8: each byte as the character CharacterOf gives it.
std::string Utf8FromCp850(std::string_view text);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace tarvek
