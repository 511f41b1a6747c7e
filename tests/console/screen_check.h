#pragma once
// Checks a whole screen model cell by cell against the rows a test expects.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/screen.h"

namespace tarvek {

// The bytes of one row, all W of them.
inline std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kScreenWidth; ++column) {
    text += static_cast<char>(screen.At(row, column).byte);
  }
  return text;
}

// Expects every row to hold the given text padded with blanks (rows not named are blank) and
// every cell to carry the normal attribute.
inline void ExpectRows(const Screen& screen, const std::map<int, std::string>& rows) {
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string expected = rows.contains(row) ? rows.at(row) : "";
    expected.resize(kScreenWidth, ' ');
    EXPECT_EQ(RowText(screen, row), expected) << "row " << row;
    for (int column = 1; column <= kScreenWidth; ++column) {
      ASSERT_EQ(screen.At(row, column).attribute, kNormalAttribute)
          << "row " << row << ", column " << column;
    }
  }
}

// Writes "rNN" at the start of every row, so that a scroll shows which row went where.
inline void LabelRows(Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.SetPosition(row, 1);
    screen.Write("r" + std::to_string(row));
  }
}

inline std::map<int, std::string> Labels(int from, int to, int firstLabel) {
  std::map<int, std::string> rows;
  for (int row = from; row <= to; ++row) rows[row] = "r" + std::to_string(firstLabel + row - from);
  return rows;
}

}  // namespace tarvek
