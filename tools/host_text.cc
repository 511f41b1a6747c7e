#include "tools/host_text.h"

#include <cstdint>

#include "files/layer/code_page.h"

namespace tarvek {
namespace {

constexpr char32_t kFirstC1Control = 0x80;
constexpr char32_t kLastC1Control = 0x9F;
constexpr char32_t kDelete = 0x7F;
// The bidirectional embeddings, overrides and isolates, which reorder the text shown after them
// (a name could show its extension before its stem, or a path in another order than it has).
constexpr char32_t kFirstBidiEmbedding = 0x202A;  // LEFT-TO-RIGHT EMBEDDING
constexpr char32_t kLastBidiEmbedding = 0x202E;   // RIGHT-TO-LEFT OVERRIDE
constexpr char32_t kFirstBidiIsolate = 0x2066;    // LEFT-TO-RIGHT ISOLATE
constexpr char32_t kLastBidiIsolate = 0x2069;     // POP DIRECTIONAL ISOLATE
// The lone surrogates U+DC80 to U+DCFF stand for the bytes 80h to FFh that are not UTF-8.
constexpr unsigned kSurrogateEscapeBase = 0xDC00;

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// A character that acts on the terminal or on the order of what it shows, rather than showing.
bool IsControl(char32_t character) {
  return character < 0x20 || character == kDelete ||
         (character >= kFirstC1Control && character <= kLastC1Control) ||
         (character >= kFirstBidiEmbedding && character <= kLastBidiEmbedding) ||
         (character >= kFirstBidiIsolate && character <= kLastBidiIsolate);
}

void AppendHex(std::string& out, unsigned value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
}

// Calls take(bytes, character, valid) for each character of text, or for each byte of it that
// is not valid UTF-8.
template <typename Take>
void ForEachCharacter(std::string_view text, Take take) {
  while (!text.empty()) {
    char32_t character = 0;
    bool valid = false;
    const std::size_t taken = DecodeUtf8(text, character, valid);
    take(text.substr(0, taken), character, valid);
    text.remove_prefix(taken);
  }
}

}  // namespace

std::string EscapedHostText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCharacter(text, [&out](std::string_view bytes, char32_t character, bool valid) {
    if (valid && character == '\\') {
      out += "\\\\";
    } else if (!valid || IsControl(character)) {
      for (const char byte : bytes) {
        out += "\\x";
        AppendHex(out, static_cast<uint8_t>(byte), 2);
      }
    } else {
      out.append(bytes);
    }
  });
  return out;
}

std::string EscapedColumnText(std::string_view text) {
  const std::string escaped = EscapedHostText(text);
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const bool cuttable = escaped[i] == ' ' && (i == 0 || i + 1 == escaped.size() ||
                                                escaped[i - 1] == ' ' || escaped[i + 1] == ' ');
    if (cuttable) {
      out += "\\x20";
    } else {
      out += escaped[i];
    }
  }
  return out;
}

std::string JsonText(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  ForEachCharacter(text, [&out](std::string_view bytes, char32_t character, bool valid) {
    if (!valid) {
      out += "\\u";
      AppendHex(out, kSurrogateEscapeBase + static_cast<uint8_t>(bytes.front()), 4);
    } else if (character == '"' || character == '\\') {
      out += '\\';
      out += static_cast<char>(character);
    } else if (IsControl(character)) {
      out += "\\u";
      AppendHex(out, static_cast<unsigned>(character), 4);
    } else {
      out.append(bytes);
    }
  });
  out += '"';
  return out;
}

}  // namespace tarvek
