#pragma once
// The screen model: 80x25 cells of a byte and an attribute, the print position with its pending
// column 81, and the rules by which bytes are written, lines ended and the text area scrolled.
// It knows nothing of terminals; a renderer draws it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "console/console.h"

namespace tarvek {

inline constexpr uint8_t kNormalAttribute = 0x07;
inline constexpr int kTextAreaRows = kScreenRows - 1;  // rows 1 to R - 1 scroll; row R never

struct Cell {
  uint8_t byte = ' ';
  uint8_t attribute = kNormalAttribute;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen();

  // The start rule: the print position taken from the display's cursor. A cursor on the bottom
  // row becomes row R - 1, and the text area scrolls up by one line at the first operation that
  // touches the display.
  void Start(int row, int column);

  // Rows 1 to R, columns 1 to W blank in attribute 07h; the position at row 1, column 1.
  void Clear();

  // Sets the print position; the caller has checked the range.
  void SetPosition(int row, int column);
  int row() const { return row_; }
  int column() const { return column_; }  // 1 to W + 1; W + 1 is the pending state

  // Writes one byte by the control table: 07h bell, 09h tab, 0Ah and 0Dh end of line, 0Bh home,
  // 0Ch clear, 1Ch to 1Fh cursor moves; every other byte is a glyph.
  void WriteByte(uint8_t byte);
  // WriteByte for each byte in turn; runs of glyphs go into a row at once.
  void Write(std::string_view bytes);

  // End of line: the next row, or the text area scrolled from row R - 1 and from row R.
  void EndOfLine();

  // Direct console output of one byte (the fatal report, the exit prompt): 07h bell, 0Dh to
  // column 1, 0Ah one row down, 08h one column left; every other byte is a glyph, with the
  // wrap made at once.
  void WriteDirectByte(uint8_t byte);

  Cell At(int row, int column) const {
    return Cell{bytes_[row - 1][column - 1], attributes_[row - 1][column - 1]};
  }
  // The W bytes of a row, for a renderer that compares whole rows.
  const uint8_t* RowBytes(int row) const { return bytes_[row - 1].data(); }

  // Counts every change of the cells or of the position, so that a renderer can tell whether a
  // frame is due without comparing cells.
  uint64_t changes() const { return changes_; }

  // Called for 07h; the console sounds the bell.
  void SetBellHandler(std::function<void()> bell) { bell_ = std::move(bell); }

 private:
  void Blank();
  void TouchDisplay();
  void ScrollTextArea();
  void PutGlyph(uint8_t byte);
  // Writes the glyphs at the front of bytes that fit in the row; returns their count.
  std::size_t PutGlyphRun(const uint8_t* bytes, std::size_t length);
  void MoveTo(int row, int column);
  void TeletypeNextRow(int column);
  void CursorRight();
  void CursorLeft();
  void CursorUp();
  void CursorDown();

  // The cells as two planes, so that a run of glyphs is a copy into the bytes alone. Every
  // operation of the model writes attribute 07h: a blank by filling both planes, a glyph by
  // leaving the attribute plane as it stands, which already holds 07h in every cell.
  using Plane = std::array<std::array<uint8_t, kScreenWidth>, kScreenRows>;
  Plane bytes_;
  Plane attributes_;
  int row_ = 1;
  int column_ = 1;
  bool scrollPending_ = false;
  uint64_t changes_ = 0;
  std::function<void()> bell_;
};

}  // namespace tarvek
