#include "console/screen.h"

#include <algorithm>

namespace tarvek {
namespace {

constexpr int kTabStop = 8;  // tabs stop at columns 9, 17, 25, ...
constexpr Cell kBlankCell{};

// The bytes that act instead of showing a glyph, all below 20h: one bit per byte.
constexpr uint32_t kControlBytes = (1u << 0x07) | (1u << 0x09) | (1u << 0x0A) | (1u << 0x0B) |
                                   (1u << 0x0C) | (1u << 0x0D) | (1u << 0x1C) | (1u << 0x1D) |
                                   (1u << 0x1E) | (1u << 0x1F);

bool IsControlByte(uint8_t byte) {
  return byte < 0x20 && ((kControlBytes >> byte) & 1u) != 0;
}

}  // namespace

Screen::Screen() = default;

void Screen::Start(int row, int column) {
  // The bottom row lies outside the text area; printing starts on the row above it, which the
  // first touch of the display makes free by scrolling once.
  scrollPending_ = row == kScreenRows;
  MoveTo(scrollPending_ ? kTextAreaRows : row, column);
}

void Screen::TouchDisplay() {
  if (!scrollPending_) return;
  scrollPending_ = false;
  ScrollTextArea();
}

void Screen::Clear() {
  TouchDisplay();
  for (auto& line : cells_) line.fill(kBlankCell);
  ++changes_;
  MoveTo(1, 1);
}

void Screen::SetPosition(int row, int column) {
  TouchDisplay();
  MoveTo(row, column);
}

void Screen::MoveTo(int row, int column) {
  row_ = row;
  column_ = column;
  ++changes_;
}

void Screen::ScrollTextArea() {
  std::copy(cells_.begin() + 1, cells_.begin() + kTextAreaRows, cells_.begin());
  cells_[kTextAreaRows - 1].fill(kBlankCell);
  ++changes_;
}

void Screen::EndOfLine() {
  TouchDisplay();
  // From the last text row and from the bottom row alike the text area scrolls; the bottom row
  // keeps its text and printing goes on at the start of the last text row.
  if (row_ >= kTextAreaRows) {
    ScrollTextArea();
    MoveTo(kTextAreaRows, 1);
  } else {
    MoveTo(row_ + 1, 1);
  }
}

void Screen::PutGlyph(uint8_t byte) {
  if (column_ > kScreenWidth) EndOfLine();
  cells_[row_ - 1][column_ - 1] = Cell{byte, kNormalAttribute};
  ++column_;
  ++changes_;
}

void Screen::WriteByte(uint8_t byte) {
  TouchDisplay();
  if (!IsControlByte(byte)) {
    PutGlyph(byte);
    return;
  }
  switch (byte) {
    case 0x07:  // bell
      if (bell_) bell_();
      break;
    case 0x09:  // tab: at least one blank, then blanks up to the next tab stop
      do {
        PutGlyph(' ');
      } while ((column_ - 1) % kTabStop != 0);
      break;
    case 0x0A:  // line feed
    case 0x0D:  // carriage return
      EndOfLine();
      break;
    case 0x0B:  // home
      MoveTo(1, 1);
      break;
    case 0x0C:  // form feed: clears the screen
      Clear();
      break;
    case 0x1C:
      CursorRight();
      break;
    case 0x1D:
      CursorLeft();
      break;
    case 0x1E:
      CursorUp();
      break;
    case 0x1F:
      CursorDown();
      break;
  }
}

void Screen::Write(std::string_view bytes) {
  TouchDisplay();
  std::size_t next = 0;
  while (next < bytes.size()) {
    next += PutGlyphRun(bytes.substr(next));
    if (next < bytes.size()) WriteByte(static_cast<uint8_t>(bytes[next++]));
  }
}

std::size_t Screen::PutGlyphRun(std::string_view bytes) {
  // Works on locals: the cell bytes may alias every member, which would otherwise be reloaded
  // after each store.
  const int column = column_;
  if (column > kScreenWidth) return 0;
  const std::size_t room = std::min<std::size_t>(kScreenWidth + 1 - column, bytes.size());
  Cell* cell = &cells_[row_ - 1][column - 1];
  std::size_t count = 0;
  for (; count < room; ++count) {
    const auto byte = static_cast<uint8_t>(bytes[count]);
    if (IsControlByte(byte)) break;
    cell[count] = Cell{byte, kNormalAttribute};
  }
  if (count > 0) {
    column_ = column + static_cast<int>(count);
    ++changes_;
  }
  return count;
}

// The cursor moves never leave the text area for the bottom row nor the bottom row for the text
// area; where a move would, the position stays.
void Screen::CursorRight() {
  if (column_ < kScreenWidth) {
    MoveTo(row_, column_ + 1);
  } else if (row_ < kTextAreaRows) {
    MoveTo(row_ + 1, 1);
  }
}

void Screen::CursorLeft() {
  if (column_ > 1) {
    MoveTo(row_, column_ - 1);
  } else if (row_ > 1 && row_ < kScreenRows) {
    MoveTo(row_ - 1, kScreenWidth);
  }
}

void Screen::CursorUp() {
  if (row_ > 1 && row_ < kScreenRows) MoveTo(row_ - 1, column_);
}

void Screen::CursorDown() {
  if (row_ < kTextAreaRows) MoveTo(row_ + 1, column_);
}

// Teletype output wraps at once and scrolls the text area from the last text row and from the
// bottom row alike, as the print rules do; it never scrolls the bottom row.
void Screen::TeletypeNextRow(int column) {
  if (row_ >= kTextAreaRows) {
    ScrollTextArea();
    MoveTo(kTextAreaRows, column);
  } else {
    MoveTo(row_ + 1, column);
  }
}

void Screen::WriteDirectByte(uint8_t byte) {
  TouchDisplay();
  switch (byte) {
    case 0x07:  // bell
      if (bell_) bell_();
      return;
    case 0x08:  // backspace: moves left, erases nothing, never to the row above
      if (column_ > 1) MoveTo(row_, column_ - 1);
      return;
    case 0x0A:  // line feed: the column stays
      TeletypeNextRow(column_);
      return;
    case 0x0D:  // carriage return
      MoveTo(row_, 1);
      return;
  }
  // A position left pending by the print rules wraps before the glyph, so nothing in column W
  // is overwritten.
  if (column_ > kScreenWidth) TeletypeNextRow(1);
  cells_[row_ - 1][column_ - 1] = Cell{byte, kNormalAttribute};
  ++changes_;
  if (column_ < kScreenWidth) {
    MoveTo(row_, column_ + 1);
  } else {
    TeletypeNextRow(1);
  }
}

}  // namespace tarvek
