/*
 * Turns bytes of unknown origin into text that a terminal only displays: EscapedControls decodes
 * one character at a time and, as ActsOnTerminal decides, keeps it or spells out its bytes.
 */
#include "console/terminal_text.h"

#include <cstdint>

#include "files/layer/code_page.h"

namespace tarvek {
namespace {

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1Control = 0x9F;
constexpr char32_t kFirstBidiEmbedding = 0x202A;  // LEFT-TO-RIGHT EMBEDDING
constexpr char32_t kLastBidiEmbedding = 0x202E;   // RIGHT-TO-LEFT OVERRIDE
constexpr char32_t kFirstBidiIsolate = 0x2066;    // LEFT-TO-RIGHT ISOLATE
constexpr char32_t kLastBidiIsolate = 0x2069;     // POP DIRECTIONAL ISOLATE

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace

bool ActsOnTerminal(char32_t character) {
  return character < kFirstPrintable || (character >= kDelete && character <= kLastC1Control) ||
         (character >= kFirstBidiEmbedding && character <= kLastBidiEmbedding) ||
         (character >= kFirstBidiIsolate && character <= kLastBidiIsolate);
}

std::string EscapedControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t character = 0;
    bool valid = false;
    // The length must be at least 1 even for invalid bytes, or the loop would never end.
    const std::size_t length = DecodeUtf8(text, character, valid);
    if (valid && !ActsOnTerminal(character)) {
      out.append(text.substr(0, length));
    } else {
      // Escapes the encoded bytes, not the code point: U+009B, stored as C2h 9Bh, becomes
      // \xC2\x9B.
      for (const char byte : text.substr(0, length)) {
        // Unsigned first: where char is signed, a byte from 80h up would shift to a negative
        // index.
        const auto value = static_cast<uint8_t>(byte);
        out += "\\x";
        out += kHexDigits[value >> 4];
        out += kHexDigits[value & 0xF];
      }
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tarvek
