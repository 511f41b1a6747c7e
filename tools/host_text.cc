#include "tools/host_text.h"

#include <cstdint>

#include "console/terminal_text.h"
#include "files/layer/code_page.h"

namespace tarvek {
namespace {

// The lone surrogates U+DC80 to U+DCFF stand for the bytes 80h to FFh that are not UTF-8.
constexpr unsigned kSurrogateEscapeBase = 0xDC00;

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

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
  // The backslashes are doubled first, so that those of the escapes stay single. A backslash is
  // never part of a longer UTF-8 form, so the doubling changes how nothing around it decodes.
  std::string doubled;
  doubled.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') doubled += c;
    doubled += c;
  }
  return EscapedControls(doubled);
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
    } else if (ActsOnTerminal(character)) {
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
