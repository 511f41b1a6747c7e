#include "console/screen.h"

#include <algorithm>

namespace tarvek {
namespace {

constexpr int kTabStop = 8;  // tabs stop at columns 9, 17, 25, ...
constexpr uint8_t kBlank = ' ';

// The control bytes of the print rules, which act instead of showing a glyph; every other byte
// is a glyph.
constexpr std::array<bool, 256> kControlBytes = [] {
  std::array<bool, 256> control{};
  for (const uint8_t byte : {0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F}) {
    control[byte] = true;
  }
  return control;
}();

bool IsControlByte(uint8_t byte) {
  return kControlBytes[byte];
}

// Copies the glyphs at the front of from, at most count of them, into to; returns their count.
std::size_t CopyGlyphRun(uint8_t* to, const uint8_t* from, std::size_t count) {
  std::size_t done = 0;
  for (; done < count && !IsControlByte(from[done]); ++done) to[done] = from[done];
  return done;
}

}  // namespace

Screen::Screen() {
  Blank();
}

void Screen::Blank() {
  for (auto& line : bytes_) line.fill(kBlank);
  for (auto& line : attributes_) line.fill(kNormalAttribute);
}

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
  Blank();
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
  for (Plane* plane : {&bytes_, &attributes_}) {
    std::copy(plane->begin() + 1, plane->begin() + kTextAreaRows, plane->begin());
  }
  bytes_[kTextAreaRows - 1].fill(kBlank);
  attributes_[kTextAreaRows - 1].fill(kNormalAttribute);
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
  bytes_[row_ - 1][column_ - 1] = byte;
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

// Inline, as it is the whole work of nearly every screen item.
inline std::size_t Screen::PutGlyphRun(const uint8_t* bytes, std::size_t length) {
  const int column = column_;
  if (column > kScreenWidth) return 0;
  const std::size_t room = std::min<std::size_t>(kScreenWidth + 1 - column, length);
  const std::size_t count = CopyGlyphRun(&bytes_[row_ - 1][column - 1], bytes, room);
  if (count == 0) return 0;
  column_ = column + static_cast<int>(count);
  ++changes_;
  return count;
}

void Screen::Write(std::string_view text) {
  TouchDisplay();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const std::size_t length = text.size();
  std::size_t next = 0;
  while (next < length) {
    next += PutGlyphRun(bytes + next, length - next);
    if (next < length) WriteByte(bytes[next++]);
  }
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
  bytes_[row_ - 1][column_ - 1] = byte;
  ++changes_;
  if (column_ < kScreenWidth) {
    MoveTo(row_, column_ + 1);
  } else {
    TeletypeNextRow(1);
  }
}

}  // namespace tarvek
