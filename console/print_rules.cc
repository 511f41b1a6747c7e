#include "console/print_rules.h"

#include <charconv>
#include <cstdlib>

namespace tarvek {
namespace {

constexpr std::string_view kZoneBlanks = "              ";
static_assert(kZoneBlanks.size() == kPrintZoneWidth);

// The screen ends the line before an item that does not fit in what is left of it; on the
// stream route, where the column can stand past the width, a column past it ends the line too.
bool ItemEndsLineFirst(const PrintTarget& target, std::size_t length) {
  if (!target.IsScreen()) return false;
  const int column = target.Column();
  const int width = target.Width();
  if (column > 0 && length > static_cast<std::size_t>(width - column)) return true;
  return target.Unbounded() && column > width;
}

void NextZone(PrintTarget& target) {
  const int column = target.Column();
  const int blanks = kPrintZoneWidth - column % kPrintZoneWidth;
  // On the screen a zone is only begun when a whole zone still fits after it.
  if (target.IsScreen() && target.Width() - column < blanks + kPrintZoneWidth) {
    target.EndLine();
    return;
  }
  target.Write(kZoneBlanks.substr(0, blanks));
}

}  // namespace

std::string NumberText(int16_t number) {
  // A sign place, at most five digits, a trailing blank.
  char text[7];
  text[0] = number < 0 ? '-' : ' ';
  const int magnitude = std::abs(static_cast<int>(number));
  char* end = std::to_chars(text + 1, text + sizeof text - 1, magnitude).ptr;
  *end++ = ' ';
  return std::string(text, end);
}

void PrintText(PrintTarget& target, std::string_view text, Separator separator) {
  if (ItemEndsLineFirst(target, text.size())) target.EndLine();
  if (!text.empty()) target.Write(text);
  switch (separator) {
    case Separator::Join:
      break;
    case Separator::NextZone:
      NextZone(target);
      break;
    case Separator::EndLine:
      target.EndLine();
      break;
  }
}

}  // namespace tarvek
