#include "tools/entry_line.h"

#include <cstdio>

#include "files/layer/code_page.h"
#include "tools/host_text.h"

namespace tarvek {
namespace {

constexpr std::size_t kShortNameWidth = 12;
constexpr std::size_t kSizeWidth = 10;
constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kDeviceSize = "<DEVICE>";
constexpr std::string_view kDirectorySize = "<DIR>";
constexpr std::size_t kDateWidth = 10;  // MM-DD-YYYY
constexpr std::size_t kTimeWidth = 5;   // HH:MM
static_assert(kShortNameWidth + kSizeWidth + kDateWidth + kTimeWidth + 4 * kColumnGap.size() + 1 ==
              kHostNameColumn);

// A number with zeros in front to `width` digits.
std::string Digits(int value, int width) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", width, value);
  return digits;
}

// What the size column says of an entry: its size in bytes, or what it is instead of a file.
std::string SizeText(const dos::SearchRecord& found) {
  if ((found.attributes & dos::kDevice) != 0) return std::string(kDeviceSize);
  if ((found.attributes & dos::kDirectory) != 0) return std::string(kDirectorySize);
  return std::to_string(found.size);
}

}  // namespace

std::string EntryLine(const dos::SearchRecord& found) {
  std::string line;
  // A short name is code page 850; its padding counts its characters, not its UTF-8 bytes.
  line += Utf8FromCp850(found.name);
  if (found.name.size() < kShortNameWidth) line.append(kShortNameWidth - found.name.size(), ' ');
  line += kColumnGap;
  const bool device = (found.attributes & dos::kDevice) != 0;
  const std::string size = SizeText(found);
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
