/*
 * Formats one search record as a line of text: short name, size, date and time in padded columns,
 * then the host name. EntryLine builds the line from left to right and passes the host name
 * through EscapedHostText, which spells out control characters and malformed bytes. Nothing is
 * kept between calls.
 */
#include "run/entry_line.h"

#include <cstdio>

#include "files/code_page.h"

namespace tarvek {
namespace {

constexpr std::size_t kShortNameWidth = 12;
constexpr std::size_t kSizeWidth = 10;
constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kDeviceSize = "<DEVICE>";
constexpr std::size_t kDateWidth = 10;  // MM-DD-YYYY
constexpr std::size_t kTimeWidth = 5;   // HH:MM
// Four gaps, though only three part these columns: the fourth precedes the host name. 12 + 10 + 10
// + 5 + 8 + 1 makes 46, a column counted from 1.
static_assert(kShortNameWidth + kSizeWidth + kDateWidth + kTimeWidth + 4 * kColumnGap.size() + 1 ==
              kHostNameColumn);

constexpr char32_t kFirstC1Control = 0x80;
constexpr char32_t kLastC1Control = 0x9F;
constexpr char32_t kDelete = 0x7F;

void AppendByteEscape(std::string& out, char byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // Where char is signed, a byte such as 0xE9 would otherwise be negative and index outside
  // kDigits.
  const auto value = static_cast<uint8_t>(byte);
  out += "\\x";
  out += kDigits[value >> 4];
  out += kDigits[value & 0xF];
}

bool IsControl(char32_t character) {
  return character < 0x20 || character == kDelete ||
         (character >= kFirstC1Control && character <= kLastC1Control);
}

// A number with zeros in front to `width` digits.
std::string Digits(int value, int width) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", width, value);
  return digits;
}

}  // namespace

std::string EscapedHostText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t character = 0;
    bool valid = false;
    const std::size_t taken = DecodeUtf8(text, character, valid);
    // Doubled, so that a typed \x41 cannot be confused with an escaped byte.
    if (valid && character == '\\') {
      out += "\\\\";
    } else if (!valid || IsControl(character)) {
      // Escapes go byte by byte: U+0085 becomes \xC2\x85.
      for (const char byte : text.substr(0, taken)) AppendByteEscape(out, byte);
    } else {
      out.append(text.substr(0, taken));
    }
    text.remove_prefix(taken);
  }
  return out;
}

std::string EntryLine(const dos::SearchRecord& found) {
  std::string line;
  // A short name is code page 850; its padding counts its characters, not its UTF-8 bytes.
  for (const char c : found.name) AppendUtf8(line, CharacterOf(static_cast<uint8_t>(c)));
  // The test keeps the unsigned subtraction from wrapping on a longer name.
  if (found.name.size() < kShortNameWidth) line.append(kShortNameWidth - found.name.size(), ' ');
  line += kColumnGap;
  const bool device = (found.attributes & dos::kDevice) != 0;
  const std::string size = device ? std::string(kDeviceSize) : std::to_string(found.size);
  // Right-aligned: 1234 gets six blanks in front; more than ten digits push the later columns
  // right.
  if (size.size() < kSizeWidth) line.append(kSizeWidth - size.size(), ' ');
  line += size;
  line += kColumnGap;
  line += Digits(found.date.month, 2) + '-' + Digits(found.date.day, 2) + '-' +
          Digits(found.date.year, 4);
  line += kColumnGap;
  line += Digits(found.time.hours, 2) + ':' + Digits(found.time.minutes, 2);
  if (device) return line;
  line += kColumnGap;
  line += EscapedHostText(found.hostName);
  return line;
}

}  // namespace tarvek
