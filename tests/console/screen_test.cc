/*
 * Exercises the 25-row screen model by writing, moving and scrolling, then compares position and
 * cells with what is expected. Rows 1 to 24 are the text area that scrolls; row 25 stays put when
 * they do, though a clear blanks it too. Many tests first label the rows, so a label found on
 * another row shows how far the text moved. Column 81 is a pending column: the row is full, and
 * the wrap waits for the next byte or end of line. WriteDirectByte follows rules of its own and
 * wraps as soon as column 80 is filled.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "screen_check.h"

namespace tarvek {
namespace {

struct Position {
  int row, column;
  bool operator==(const Position&) const = default;
};

// Lets googletest print a Position in a failure message. It stands in the same namespace as
// Position so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << "(" << position.row << "," << position.column << ")";
}

Position PositionOf(const Screen& screen) {
  return {screen.row(), screen.column()};
}

// Left and right run on across row ends, but stop at (1,1) and (24,80), and on row 25 they stay
// within that row. Up and down stop at rows 1 and 24 and do nothing on row 25, so no cursor move
// enters or leaves the bottom row except home (0Bh).
TEST(ScreenWriteByte, CursorMovesAndTheirEdges) {
  const struct {
    uint8_t byte;
    Position from, to;
  } cases[] = {
      {0x1C, {5, 10}, {5, 11}},   {0x1C, {5, 80}, {6, 1}},    {0x1C, {23, 80}, {24, 1}},
      {0x1C, {24, 80}, {24, 80}}, {0x1C, {25, 80}, {25, 80}}, {0x1C, {25, 10}, {25, 11}},
      {0x1C, {5, 81}, {6, 1}},    {0x1D, {5, 10}, {5, 9}},    {0x1D, {5, 1}, {4, 80}},
      {0x1D, {1, 1}, {1, 1}},     {0x1D, {25, 1}, {25, 1}},   {0x1D, {25, 10}, {25, 9}},
      {0x1D, {24, 1}, {23, 80}},  {0x1D, {5, 81}, {5, 80}},   {0x1E, {5, 10}, {4, 10}},
      {0x1E, {1, 10}, {1, 10}},   {0x1E, {25, 10}, {25, 10}}, {0x1E, {24, 10}, {23, 10}},
      {0x1F, {5, 10}, {6, 10}},   {0x1F, {23, 10}, {24, 10}}, {0x1F, {24, 10}, {24, 10}},
      {0x1F, {25, 10}, {25, 10}}, {0x0B, {17, 33}, {1, 1}},
  };
  for (const auto& test : cases) {
    Screen screen;
    screen.SetPosition(test.from.row, test.from.column);
    screen.WriteByte(test.byte);
    EXPECT_EQ(PositionOf(screen), test.to) << "byte " << int{test.byte} << " from " << test.from;
    // A move must draw nothing, so the screen is still blank.
    ExpectRows(screen, {});
  }
}

TEST(ScreenWriteByte, TabWritesAtLeastOneBlankUpToTheNextStop) {
  const struct {
    Position from, to;
    int blanksFrom;  // first column written with a blank, on the row of `to`
  } cases[] = {
      {{1, 1}, {1, 9}, 1},    {{1, 8}, {1, 9}, 8},  {{1, 9}, {1, 17}, 9},
      {{1, 80}, {1, 81}, 80}, {{1, 81}, {2, 9}, 1},
  };
  for (const auto& test : cases) {
    Screen screen;
    screen.Write(std::string(80, 'x'));  // shows which cells the tab blanked
    screen.SetPosition(test.from.row, test.from.column);
    screen.WriteByte(0x09);
    EXPECT_EQ(PositionOf(screen), test.to) << "from " << test.from;
    std::string row1(80, 'x');
    std::map<int, std::string> rows;
    if (test.to.row == 1) {
      // Columns count from 1 and string indexes from 0: the tab from (1,8) to (1,9) blanks one
      // byte at index 7. The tab from column 81 wraps before it writes, so row 1 keeps its 80
      // letters and this step is skipped.
      row1.replace(test.blanksFrom - 1, test.to.column - test.blanksFrom,
                   test.to.column - test.blanksFrom, ' ');
    }
    rows[1] = row1;
    ExpectRows(screen, rows);
  }
}

// WriteByte takes either byte as a whole line end, whereas WriteDirectByte treats them as two
// separate moves.
TEST(ScreenWriteByte, LineFeedAndCarriageReturnEndTheLine) {
  for (const uint8_t byte : {0x0A, 0x0D}) {
    Screen screen;
    screen.SetPosition(3, 40);
    screen.WriteByte(byte);
    EXPECT_EQ(PositionOf(screen), (Position{4, 1}));
  }
}

TEST(ScreenEndOfLine, ScrollsOnlyTheTextArea) {
  const struct {
    int row;
    std::map<int, std::string> rows;
  } cases[] = {
      {23, Labels(1, 25, 1)},
      {24,
       [] {
         // Row 24 is left out of the map and so must be blank: after one scroll row 1 holds r2 and
         // row 23 holds r24.
         auto rows = Labels(1, 23, 2);
         rows[25] = "r25";
         return rows;
       }()},
      {25,
       [] {
         // An end of line on row 25 scrolls the same rows and brings the cursor back into the text
         // area.
         auto rows = Labels(1, 23, 2);
         rows[25] = "r25";
         return rows;
       }()},
  };
  for (const auto& test : cases) {
    Screen screen;
    LabelRows(screen);
    screen.SetPosition(test.row, 30);
    screen.EndOfLine();
    EXPECT_EQ(PositionOf(screen), (Position{24, 1})) << "from row " << test.row;
    ExpectRows(screen, test.rows);
  }
}

TEST(ScreenEndOfLine, APendingColumnEndsTheLineOnce) {
  Screen screen;
  screen.SetPosition(24, 1);
  screen.Write(std::string(80, 'z'));
  EXPECT_EQ(PositionOf(screen), (Position{24, 81}));
  screen.EndOfLine();
  EXPECT_EQ(PositionOf(screen), (Position{24, 1}));
  // One scroll puts the full row on 23. If the pending wrap and the end of line each scrolled, it
  // would stand on 22.
  ExpectRows(screen, {{23, std::string(80, 'z')}});
}

TEST(ScreenClear, BlanksEverythingAndGoesHome) {
  Screen screen;
  LabelRows(screen);
  screen.WriteByte(0x0C);
  ExpectRows(screen, {});
  EXPECT_EQ(PositionOf(screen), (Position{1, 1}));
}

// The first operation that touches the display scrolls the text area once for a cursor found
// on the bottom row.
TEST(ScreenStart, CursorOnTheBottomRow) {
  const struct {
    const char* name;
    std::function<void(Screen&)> operation;
    std::map<int, std::string> rows;
    Position position;
  } cases[] = {
      {"WriteByte",
       [](Screen& s) { s.WriteByte('X'); },
       [] {
         auto rows = Labels(1, 23, 2);
         // The column given to Start is kept, so the glyph lands in column 5 of the row that the
         // scroll has just emptied.
         rows[24] = "    X";
         rows[25] = "r25";
         return rows;
       }(),
       {24, 6}},
      {"SetPosition",
       [](Screen& s) { s.SetPosition(3, 3); },
       [] {
         auto rows = Labels(1, 23, 2);
         rows[25] = "r25";
         return rows;
       }(),
       {3, 3}},
      {"EndOfLine",
       [](Screen& s) { s.EndOfLine(); },
       [] {
         // Two scrolls happen here, the one owed since Start and the one for the line end on row
         // 24, so r3 is on top and rows 23 and 24 are blank.
         auto rows = Labels(1, 22, 3);
         rows[25] = "r25";
         return rows;
       }(),
       {24, 1}},
      {"WriteDirectByte",
       [](Screen& s) { s.WriteDirectByte('\r'); },
       [] {
         auto rows = Labels(1, 23, 2);
         rows[25] = "r25";
         return rows;
       }(),
       {24, 1}},
      {"Clear", [](Screen& s) { s.Clear(); }, {}, {1, 1}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Screen screen;
    LabelRows(screen);
    // Start has to follow the labelling, because writing the labels touches the display and would
    // use up the owed scroll.
    screen.Start(25, 5);
    EXPECT_EQ(PositionOf(screen), (Position{24, 5}));
    ExpectRows(screen, Labels(1, 25, 1));  // nothing moves before the display is touched
    test.operation(screen);
    EXPECT_EQ(PositionOf(screen), test.position);
    ExpectRows(screen, test.rows);
  }
}

TEST(ScreenStart, ScrollsOnlyOnceAndNotForOtherRows) {
  Screen screen;
  LabelRows(screen);
  screen.Start(25, 1);
  screen.WriteByte('A');
  screen.WriteByte('B');
  auto rows = Labels(1, 23, 2);
  rows[24] = "AB";
  rows[25] = "r25";
  ExpectRows(screen, rows);

  Screen other;
  LabelRows(other);
  other.Start(24, 1);
  other.WriteByte('A');
  rows = Labels(1, 25, 1);
  // Started on row 24 no scroll is owed, so the glyph replaces the first letter of r24 in place.
  rows[24] = "A24";
  ExpectRows(other, rows);
}

// A line feed keeps the column, backspace stops at column 1, and a tab or zero byte is drawn as a
// glyph. The labels under the cursor show whether a move erased anything.
TEST(ScreenWriteDirectByte, TeletypeRules) {
  const struct {
    const char* name;
    Position from;
    std::string bytes;
    std::map<int, std::string> rows;  // over the labelled rows
    Position to;
  } cases[] = {
      {"CarriageReturn", {5, 10}, "\r", Labels(1, 25, 1), {5, 1}},
      {"LineFeedKeepsTheColumn", {5, 10}, "\n", Labels(1, 25, 1), {6, 10}},
      {"LineFeedOnRow24Scrolls",
       {24, 10},
       "\n",
       [] {
         auto rows = Labels(1, 23, 2);
         rows[25] = "r25";
         return rows;
       }(),
       {24, 10}},
      {"LineFeedOnRow25ScrollsTheTextArea",
       {25, 10},
       "\n",
       [] {
         auto rows = Labels(1, 23, 2);
         rows[25] = "r25";
         return rows;
       }(),
       {24, 10}},
      {"BackspaceMovesLeftWithoutErasing", {5, 3}, "\b\b\b", Labels(1, 25, 1), {5, 1}},
      {"BackspaceFromThePendingColumn", {5, 81}, "\b", Labels(1, 25, 1), {5, 80}},
      {"BellChangesNothing", {5, 10}, "\a", Labels(1, 25, 1), {5, 10}},
      {"TabAndZeroAreGlyphs",
       {5, 4},
       std::string("\t\0\x1b", 3),
       [] {
         auto rows = Labels(1, 25, 1);
         // The explicit length of 6 keeps the zero byte and what follows it; without it the string
         // would end at the zero.
         rows[5] = std::string("r5 \t\0\x1b", 6);
         return rows;
       }(),
       {5, 7}},
      {"GlyphInColumn80WrapsAtOnce",
       {5, 80},
       "X",
       [] {
         auto rows = Labels(1, 25, 1);
         rows[5] = "r5" + std::string(77, ' ') + "X";
         return rows;
       }(),
       {6, 1}},
      {"GlyphInColumn80OfRow24Scrolls",
       {24, 80},
       "X",
       [] {
         auto rows = Labels(1, 23, 2);
         // The glyph is drawn on row 24 before the scroll, so the finished line is found on row
         // 23: 3 + 76 + 1 = 80 columns.
         rows[23] = "r24" + std::string(76, ' ') + "X";
         rows[25] = "r25";
         return rows;
       }(),
       {24, 1}},
      {"GlyphInColumn80OfRow25ScrollsTheTextArea",
       {25, 80},
       "X",
       [] {
         auto rows = Labels(1, 23, 2);
         // Row 25 does not scroll, so it keeps the glyph while the rows above move up and the
         // cursor goes to row 24.
         rows[25] = "r25" + std::string(76, ' ') + "X";
         return rows;
       }(),
       {24, 1}},
      {"GlyphAtThePendingColumnWrapsFirst",
       {5, 81},
       "X",
       [] {
         auto rows = Labels(1, 25, 1);
         // The wrap comes before the glyph here, so it replaces the first letter of r6 and leaves
         // the cursor in column 2.
         rows[6] = "X6";
         return rows;
       }(),
       {6, 2}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Screen screen;
    int bells = 0;
    screen.SetBellHandler([&bells] { ++bells; });
    LabelRows(screen);
    screen.SetPosition(test.from.row, test.from.column);
    for (const char byte : test.bytes) screen.WriteDirectByte(static_cast<uint8_t>(byte));
    EXPECT_EQ(PositionOf(screen), test.to);
    ExpectRows(screen, test.rows);
    EXPECT_EQ(bells, test.bytes == "\a" ? 1 : 0);
  }
}

// Write takes runs of glyphs several bytes at a time; it must leave the screen exactly as
// writing the same bytes one by one does, wherever a byte below 20h (acting or not) stands in
// the run and wherever the run meets the row end.
TEST(ScreenWrite, AgreesWithWritingEachByte) {
  const uint8_t specials[] = {0x0D, 0x09, 0x1F, 0x0C, 0x00, 0x1B, 0x08, 0xFF};
  // From column 75 six cells are left in the row and from 60 there are 21, so longer runs cross
  // the row end; from column 1 even thirty letters do not reach it. The lengths lie on both sides
  // of 8 and 16.
  for (const int column : {1, 60, 75}) {
    for (const std::size_t length : {1, 7, 8, 9, 15, 16, 17, 30}) {
      for (const uint8_t special : specials) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string text;
          // Changing letters make a lost, repeated or misplaced byte visible.
          for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
          text[at] = static_cast<char>(special);
          Screen byRun;
          Screen byByte;
          LabelRows(byRun);
          LabelRows(byByte);
          byRun.SetPosition(5, column);
          byByte.SetPosition(5, column);
          byRun.Write(text);
          for (const char byte : text) byByte.WriteByte(static_cast<uint8_t>(byte));
          const std::string where = "byte " + std::to_string(special) + " at " +
                                    std::to_string(at) + " of " + std::to_string(length) +
                                    " from column " + std::to_string(column);
          // The loops build 2472 texts, so the first mismatch ends the test instead of flooding
          // the output.
          ASSERT_EQ(PositionOf(byRun), PositionOf(byByte)) << where;
          for (int row = 1; row <= kScreenRows; ++row) {
            ASSERT_EQ(RowText(byRun, row), RowText(byByte, row)) << where << ", row " << row;
          }
        }
      }
    }
  }
}

TEST(ScreenChanges, EveryChangeOfACellOrThePositionCounts) {
  // The operations share one screen, so their order matters: each must find something to change.
  // Home needs a cursor away from (1,1), and the direct carriage return works because the 'B'
  // before it has moved the cursor to column 2.
  const std::function<void(Screen&)> operations[] = {
      [](Screen& s) { s.WriteByte('A'); },       [](Screen& s) { s.Write("AB"); },
      [](Screen& s) { s.WriteByte(0x09); },      [](Screen& s) { s.WriteByte(0x1D); },
      [](Screen& s) { s.WriteByte(0x0B); },      [](Screen& s) { s.EndOfLine(); },
      [](Screen& s) { s.SetPosition(7, 7); },    [](Screen& s) { s.Clear(); },
      [](Screen& s) { s.WriteDirectByte('B'); }, [](Screen& s) { s.WriteDirectByte('\r'); },
      [](Screen& s) { s.Start(25, 1); },
  };
  Screen screen;
  screen.SetPosition(10, 10);
  for (const auto& operation : operations) {
    const uint64_t before = screen.changes();
    operation(screen);
    // Only growth is required, since one operation may count several changes.
    EXPECT_GT(screen.changes(), before);
  }
}

}  // namespace
}  // namespace tarvek
