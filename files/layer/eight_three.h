#pragma once
// The eight-three rules, each in one place: the lengths of a short name's two parts, the
// characters a short name holds, the separators of a program path, and the shape in which path
// normalisation writes a component. Path normalisation, the short names of a directory and their
// indexes, the wildcard template and the layer's lookups all take them from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvek {

inline constexpr std::size_t kNamePartLength = 8;
inline constexpr std::size_t kExtensionLength = 3;
// A short name at its longest: the name part, the dot and the extension.
inline constexpr std::size_t kLongestShortName = kNamePartLength + 1 + kExtensionLength;

// Whether a byte separates the components of a program path: '\' or '/'.
constexpr bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Whether a byte is a wildcard of a search pattern: '*' or '?'.
constexpr bool IsWildcard(char c) {
  return c == '*' || c == '?';
}

// Path normalisation upper-cases the letters 'a' to 'z' only; every other byte keeps its code.
constexpr char UpperAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a code page 850 byte may stand in a short name: 'A' to 'Z', '0' to '9', the marks
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ and 80h to FFh.
bool IsShortNameCharacter(uint8_t byte);

// Whether an upper-case name is a valid short name: 1 to 8 valid characters, optionally a dot
// and 1 to 3 more.
bool IsValidShortName(std::string_view name);

// A path component in its eight-three shape, at most twelve bytes.
struct ShapedComponent {
  std::array<char, kLongestShortName> bytes{};
  std::size_t length = 0;
  bool wildcard = false;  // it holds '*' or '?'
  std::string_view text() const { return {bytes.data(), length}; }
};

// What ShapeComponent answers for a component whose form the rules refuse.
inline constexpr std::size_t kRefusedForm = std::string_view::npos;

// Shapes the component at the front of text, up to the first separator: 'a' to 'z' upper-cased,
// every other byte kept; a ninth character of the name part starts the extension behind an
// inserted dot, and the extension keeps its first three characters ('*' and '?' count like
// letters; every character is still checked). Returns the length of the component, or
// kRefusedForm when the rules refuse its form: it begins with a blank or a dot, holds a second
// dot (an explicit dot after the inserted one is one), or holds a byte that no file name holds:
// a C0 byte (below 20h) or one of " + , : ; < = > [ ] |.
std::size_t ShapeComponent(std::string_view text, ShapedComponent& shaped);

// Whether a component as the command tail gives it can never hold the byte, whatever entry it
// names: a C0 byte (below 20h), ':' (it ends a drive), a wildcard, a separator.
bool IsUntypable(char c);

}  // namespace tarvek
