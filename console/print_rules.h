#pragma once
// The print rules that every channel follows: the form of an item, the fit rule of the screen,
// and the separators Join, NextZone and EndLine.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tarvek {

// Where the bytes of a print statement go: the screen on either route, or an output file.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  // The screen has the fit rule and breaks NextZone at its line end; a file never breaks.
  virtual bool IsScreen() const = 0;
  // 0-based column: print column - 1 on the screen, stream column - 1 on the stream route, the
  // file's 8-bit byte count since the last carriage return.
  virtual int Column() const = 0;
  // Line width: W on the screen, 255 (unlimited) for a file.
  virtual int Width() const = 0;
  // Whether the column may stand past the width (the stream route), so that c > W alone ends
  // the line before an item.
  virtual bool Unbounded() const { return false; }
  virtual void Write(std::string_view bytes) = 0;
  // End of line: the screen's rule, or CR LF in a file.
  virtual void EndLine() = 0;
};

// The text of an integer item: a blank or a minus sign, the digits, one blank.
std::string NumberText(int16_t number);

namespace print_rules_detail {

inline constexpr std::string_view kZoneBlanks = "              ";
static_assert(kZoneBlanks.size() == kPrintZoneWidth);

// The screen ends the line before an item that does not fit in what is left of it; on the
// stream route, where the column can stand past the width, a column past it ends the line too.
template <typename Target>
bool ItemEndsLineFirst(const Target& target, std::size_t length) {
  if (!target.IsScreen()) return false;
  const int column = target.Column();
  const int width = target.Width();
  if (column > 0 && length > static_cast<std::size_t>(width - column)) return true;
  return target.Unbounded() && column > width;
}

template <typename Target>
void NextZone(Target& target) {
  const int column = target.Column();
  const int blanks = kPrintZoneWidth - column % kPrintZoneWidth;
  // On the screen a zone is only begun when a whole zone still fits after it.
  if (target.IsScreen() && target.Width() - column < blanks + kPrintZoneWidth) {
    target.EndLine();
    return;
  }
  target.Write(kZoneBlanks.substr(0, blanks));
}

}  // namespace print_rules_detail

// One item with its separator on target. A template, so that a caller that knows the target's
// final type pays no virtual call on the screen's many items.
template <std::derived_from<PrintTarget> Target>
void PrintText(Target& target, std::string_view text, Separator separator) {
  if (print_rules_detail::ItemEndsLineFirst(target, text.size())) target.EndLine();
  if (!text.empty()) target.Write(text);
  switch (separator) {
    case Separator::Join:
      break;
    case Separator::NextZone:
      print_rules_detail::NextZone(target);
      break;
    case Separator::EndLine:
      target.EndLine();
      break;
  }
}

}  // namespace tarvek
