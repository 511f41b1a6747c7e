#pragma once
// The print rules that every channel follows: the form of an item, the fit rule of the screen,
// and the separators Join, NextZone and EndLine.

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

// One item with its separator on target.
void PrintText(PrintTarget& target, std::string_view text, Separator separator);

}  // namespace tarvek
