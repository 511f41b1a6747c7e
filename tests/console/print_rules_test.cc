/*
 * Runs PrintText against two kinds of target and checks where each separator leaves the output.
 * The screen side is table-driven: a case sets the cursor, prints its items in order through one
 * target, then compares the whole screen, the final position and the bell count. The file side
 * collects the bytes in a string, so padding and line ends are compared exactly. Screen columns
 * count from 1 and break at 80; file columns count from 0, wrap at 256 and never break a line.
 */
#include "console/print_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/file_target.h"
#include "console/screen_target.h"
#include "screen_check.h"

namespace tarvek {
namespace {

using namespace std::string_literals;

struct Item {
  std::string text;
  Separator separator;
};

// An endColumn of 81 means the row is full and the cursor has not yet moved to the next one.
struct ScreenCase {
  const char* name;
  int row, column;  // where printing starts
  std::vector<Item> items;
  std::map<int, std::string> rows;  // every row not named is blank
  int endRow, endColumn;
  int bells = 0;
};

// The halves differ, so text shifted along the row changes the comparison.
const std::string k80 = std::string(40, 'a') + std::string(40, 'b');
const std::string k81 = k80 + "c";
const std::string kTen = "0123456789";
const std::string kBlanks70(70, ' ');
// Song titles as a file may hold them: control bytes and zero bytes are printed as they stand.
const std::string kTitleWithTabBellZero = "AB\0C\tD\aEFGHIJKLMNOPQ"s;
const std::string kTitleWithFormFeed = "AB\fCDEFGHIJKLMNOPQRS"s;

// An item starting past column 1 moves to the next row when it would pass column 80: ten bytes at
// 75 would reach 84 and move, at 71 they end exactly at 80 and stay. Zones are 14 wide and start
// at 1, 15, 29, 43 and 57. A zone at 71 would have only ten columns, so NextZone from 57 ends the
// line.
const ScreenCase kScreenCases[] = {
    {"EightyBytesThenEndLineAdvanceOneRow", 1, 1, {{k80, Separator::EndLine}}, {{1, k80}}, 2, 1},
    {"EightyOneBytesWrapTheLastByte", 1, 1, {{k81, Separator::Join}}, {{1, k80}, {2, "c"}}, 2, 2},
    {"TenBytesAtColumn75StartOnTheNextRow", 1, 75, {{kTen, Separator::Join}}, {{2, kTen}}, 2, 11},
    {"TenBytesAtColumn71FillTheRowAndPend",
     1,
     71,
     {{kTen, Separator::Join}},
     {{1, kBlanks70 + kTen}},
     1,
     81},
    {"EmptyItemAtThePendingColumnStays",
     1,
     71,
     {{kTen, Separator::Join}, {"", Separator::Join}},
     {{1, kBlanks70 + kTen}},
     1,
     81},
    {"EmptyItemWithEndLineLeavesAnEmptyRow",
     1,
     1,
     {{"A", Separator::EndLine}, {"", Separator::EndLine}, {"B", Separator::EndLine}},
     {{1, "A"}, {3, "B"}},
     4,
     1},
    {"Numbers",
     1,
     1,
     {{NumberText(5), Separator::Join},
      {NumberText(-1), Separator::Join},
      {NumberText(0), Separator::Join},
      {NumberText(4000), Separator::Join},
      {NumberText(-32768), Separator::Join}},
     {{1, " 5 -1  0  4000 -32768 "}},
     1,
     23},
    {"NumberThatDoesNotFit",
     1,
     76,
     {{NumberText(4000), Separator::EndLine}},
     {{2, " 4000 "}},
     3,
     1},
    {"NextZoneAtColumn1SkipsAWholeZone",
     1,
     1,
     {{"", Separator::NextZone}, {"X", Separator::Join}},
     {{1, std::string(14, ' ') + "X"}},
     1,
     16},
    {"NextZoneInsideAZone",
     1,
     1,
     {{"ABC", Separator::NextZone}, {"X", Separator::Join}},
     {{1, "ABC" + std::string(11, ' ') + "X"}},
     1,
     16},
    {"NextZoneAtColumn43MovesTo57",
     1,
     43,
     {{"", Separator::NextZone}, {"X", Separator::Join}},
     {{1, std::string(56, ' ') + "X"}},
     1,
     58},
    {"NextZoneAtColumn56MovesTo57",
     1,
     56,
     {{"", Separator::NextZone}, {"X", Separator::Join}},
     {{1, std::string(56, ' ') + "X"}},
     1,
     58},
    {"NextZoneAtColumn57EndsTheLine",
     1,
     57,
     {{"", Separator::NextZone}, {"X", Separator::Join}},
     {{2, "X"}},
     2,
     2},
    {"TitleWithTabBellAndZeroByte",
     3,
     1,
     {{kTitleWithTabBellZero, Separator::Join}},
     {{3, "AB\0C    DEFGHIJKLMNOPQ"s}},
     3,
     23,
     1},
    {"TitleWithFormFeedClearsAndGoesOnAtHome",
     5,
     10,
     {{"Title: ", Separator::Join}, {kTitleWithFormFeed, Separator::EndLine}},
     {{1, "CDEFGHIJKLMNOPQRS"}},
     2,
     1},
};

class ScreenPrint : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenPrint, CellsAndPosition) {
  const ScreenCase& test = GetParam();
  Screen screen;
  int bells = 0;
  screen.SetBellHandler([&bells] { ++bells; });
  ScreenPrintTarget target(screen);
  screen.SetPosition(test.row, test.column);
  // One target serves the whole list, so an item meets the column, pending or not, that the one
  // before it left.
  for (const Item& item : test.items) PrintText(target, item.text, item.separator);
  ExpectRows(screen, test.rows);
  EXPECT_EQ(screen.row(), test.endRow);
  EXPECT_EQ(screen.column(), test.endColumn);
  EXPECT_EQ(bells, test.bells);
}

// The case name becomes part of the test name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(PrintText, ScreenPrint, testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

class StringSink : public ByteSink {
 public:
  // Copies the bytes during the call, as the view may not outlive it.
  void Put(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The texts are 16 and 13 bytes, which puts the column at 29; the next multiple of 14 is 42, hence
// 13 blanks.
TEST(FilePrint, LogLinePadsToTheNextZone) {
  StringSink sink;
  FilePrintTarget file(sink);
  PrintText(file, "Duplicates....: ", Separator::Join);
  PrintText(file, "C:\\MODS\\A.MOD", Separator::NextZone);
  EXPECT_EQ(file.Column(), 42);
  PrintText(file, "C:\\B.MOD", Separator::EndLine);
  EXPECT_EQ(sink.bytes(),
            "Duplicates....: C:\\MODS\\A.MOD" + std::string(13, ' ') + "C:\\B.MOD\r\n");
  EXPECT_EQ(file.Column(), 0);
}

// Column 56 already starts a zone, so the padding runs on to 70. The same place on the screen,
// column 57, ends the line instead.
TEST(FilePrint, NextZoneAtColumn56WritesAWholeZone) {
  StringSink sink;
  FilePrintTarget file(sink);
  PrintText(file, std::string(56, 'x'), Separator::NextZone);
  EXPECT_EQ(sink.bytes(), std::string(56, 'x') + std::string(14, ' '));
}

// The wrapped column decides the padding: 60 needs ten blanks to reach 70, while an unwrapped 316
// would need six to reach 322.
TEST(FilePrint, LongLinesAreNeverBrokenAndTheColumnWraps) {
  StringSink sink;
  FilePrintTarget file(sink);
  const std::string longPath(300, 'p');
  PrintText(file, "Possible Dupes: ", Separator::Join);
  PrintText(file, longPath, Separator::NextZone);  // column (16 + 300) mod 256 = 60
  PrintText(file, "Q", Separator::EndLine);
  EXPECT_EQ(sink.bytes(), "Possible Dupes: " + longPath + std::string(10, ' ') + "Q\r\n");
}

// A line feed alone does not reset the column: 300 bytes leave 300 - 256 = 44, and the line feed
// keeps it.
TEST(FilePrint, ColumnCountsPrintableBytesSinceTheLastCarriageReturn) {
  const struct {
    std::string bytes;
    int column;
  } cases[] = {
      {"ABC", 3},
      {"A\tB\x01\x1f", 2},  // bytes below 20h do not count
      {"ABC\rDE", 2},
      {"ABC\r\n", 0},
      {"\xff\x80 ", 3},  // high bytes count
      {std::string(256, 'x'), 0},
      {std::string(300, 'x') + "\n", 44},
  };
  for (const auto& test : cases) {
    StringSink sink;
    FilePrintTarget file(sink);
    file.Write(test.bytes);
    EXPECT_EQ(file.Column(), test.column) << testing::PrintToString(test.bytes);
    EXPECT_EQ(sink.bytes(), test.bytes);
  }
}

}  // namespace
}  // namespace tarvek
