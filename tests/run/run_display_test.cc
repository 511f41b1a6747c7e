// The run on the display route: the program under a pseudo-terminal, its screen read back
// through a real terminal emulator.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/run/run_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

// A row as the terminal shows it: text from column 1, blanks to column 80.
std::string Row(std::string_view text) {
  std::string row(text);
  // Pads short text and cuts anything past 80 characters, so a longer expected text would lose its
  // tail unnoticed. Row("") gives 80 blanks, which is how the tests below state an empty row.
  row.resize(80, ' ');
  return row;
}

// The cells of row from column 5 to its end begin with text.
::testing::AssertionResult RowShows(const PtySession& session, int row, std::string_view text) {
  // Reads exactly as many cells as text has, so blanks at the end of text are part of the check:
  // they prove that a longer earlier text was wiped. Cells beyond that stay unchecked.
  const std::string shown = session.TextAt(row, 5, static_cast<int>(text.size()));
  if (shown == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << " shows \"" << shown << "\", not \"" << text << "\"\n"
         << session.ScreenText();
}

// The three compare files cover the three outcomes against A: C is built by the same call and is a
// duplicate, D differs in its title and is a possible duplicate, E differs in both arguments and
// gives no finding. Two findings mean two waits, so the test sends two keys.
TEST(DisplayRun, DifferentFoldersShowEachFindingOnRows12To14AndWait) {
  TempDir dir;
  dir.MakeDirectory("src");
  dir.MakeDirectory("cmp");
  dir.WriteFile("src/a.mod", Module("Alpha", 1));
  dir.WriteFile("cmp/c.mod", Module("Alpha", 1));
  dir.WriteFile("cmp/d.mod", Module("Alpha retitled", 1));
  dir.WriteFile("cmp/e.mod", Module("Other", 2));
  PtySession session(
      {.argv = {TARVEK_BINARY, "src\\*.mod", "cmp\\*.mod"}, .workingDirectory = dir.path()});

  // The run stands still at this wait until the key is sent, so the rows can be read one after
  // another without the screen changing in between.
  ASSERT_TRUE(session.WaitForText("Press any key . . .")) << session.ScreenText();
  EXPECT_EQ(session.RowText(1), Row(ScreenStream::kTitleLine));
  EXPECT_TRUE(RowShows(session, 3, "Processing matching source file number:   1  of  1  "));
  EXPECT_TRUE(RowShows(session, 6, "Source File:  C:SRC\\A.MOD             "));
  // The title's zero bytes show as blanks.
  EXPECT_TRUE(RowShows(session, 7, "Track Title:  Alpha                                "));
  EXPECT_TRUE(RowShows(session, 9, "Comparing..:  C:CMP\\C.MOD                     "));
  EXPECT_TRUE(RowShows(session, 12, "DUPLICATES:         "));
  EXPECT_TRUE(RowShows(session, 13, "C:SRC\\A.MOD  C:CMP\\C.MOD "));
  EXPECT_TRUE(RowShows(session, 14, "Press any key . . . "));
  session.SendKeys("x");

  // The wait text alone can't tell the second finding from the first, since both stand on row 14.
  // Row 12 must show the new header as well. Both strings are 20 characters long, which is why the
  // second one keeps its last blank.
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.TextAt(12, 5, 20) == "POSSIBLE DUPLICATES:" &&
           session.TextAt(14, 5, 20) == "Press any key . . . ";
  })) << session.ScreenText();
  EXPECT_TRUE(RowShows(session, 9, "Comparing..:  C:CMP\\D.MOD "));
  EXPECT_TRUE(RowShows(session, 12, "POSSIBLE DUPLICATES:        "));
  EXPECT_TRUE(RowShows(session, 13, "C:SRC\\A.MOD  C:CMP\\D.MOD "));
  session.SendKeys("\r");

  // E brings no third wait, so the run ends by itself; a further finding would leave it waiting
  // for a key.
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_TRUE(RowShows(session, 9, "Comparing..:  C:CMP\\E.MOD "));
  EXPECT_EQ(session.RowText(14), Row(""));  // the wait text blanked
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_TRUE(session.CursorVisible());
}

// At 60x20 the run shows only the notice of the size it needs and goes on beneath it: a key
// answers the first wait, and a resize to 80x25 shows the whole screen at the second.
TEST(DisplayRun, ATerminalTooSmallShowsTheNoticeWhileTheRunGoesOn) {
  TempDir dir;
  dir.MakeDirectory("src");
  dir.MakeDirectory("cmp");
  dir.WriteFile("src/a.mod", Module("Alpha", 1));
  dir.WriteFile("cmp/c.mod", Module("Alpha", 1));
  dir.WriteFile("cmp/d.mod", Module("Alpha retitled", 1));
  PtySession session({.argv = {TARVEK_BINARY, "src\\*.mod", "cmp\\*.mod"},
                      .workingDirectory = dir.path(),
                      .rows = 20,
                      .columns = 60});
  ASSERT_TRUE(session.WaitForText("TARVEK needs 80x25; this terminal is 60x20"))
      << session.ScreenText();
  // The notice may be up before the run reaches its first wait. The pause gives it time to get
  // there, as otherwise the missing wait text would prove nothing.
  session.Settle(test::Timeout{100});
  EXPECT_EQ(session.Output().find("Press any key"), std::string::npos) << session.ScreenText();
  // Row 1 is left out because it holds the notice. The expected row is 60 blanks wide, not
  // Row(""), which has 80.
  for (int row = 2; row <= 20; ++row) EXPECT_EQ(session.RowText(row), std::string(60, ' '));
  session.SendKeys("x");

  // Rows come first here, the reverse of the order in the notice's 80x25.
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.TextAt(12, 5, 20) == "POSSIBLE DUPLICATES:";
  })) << session.ScreenText();
  EXPECT_EQ(session.RowText(1), Row(ScreenStream::kTitleLine));
  EXPECT_TRUE(RowShows(session, 9, "Comparing..:  C:CMP\\D.MOD "));
  EXPECT_TRUE(RowShows(session, 14, "Press any key . . . "));
  EXPECT_FALSE(session.CursorVisible());
  session.SendKeys("x");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_TRUE(session.CursorVisible());
}

// Five equal files compared with their own folder give each pair once: 4 for A, 3 for B, 2 for C
// and 1 for D, 10 in all.
TEST(DisplayRun, SameFolderWithALogRollsTheFindingsDownAndBackToRow13) {
  TempDir dir;
  dir.MakeDirectory("sub");
  for (const char* name : {"a.mod", "b.mod", "c.mod", "d.mod", "e.mod"}) {
    dir.WriteFile(std::string("sub/") + name, Module("Same", 1));
  }
  PtySession session({.argv = {TARVEK_BINARY, "sub\\*.mod", "sub\\*.mod", "dups.log"},
                      .workingDirectory = dir.path()});
  // No key is sent at all: with a log named, the findings don't wait, and the run must reach its
  // end alone.
  EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();

  // Ten pairs: the header on row 13 with the first nine pairs on rows 14 to 22, then the
  // tenth pair back on row 13, over the header.
  const char* pairs[] = {"A.MOD  C:SUB\\B.MOD", "A.MOD  C:SUB\\C.MOD", "A.MOD  C:SUB\\D.MOD",
                         "A.MOD  C:SUB\\E.MOD", "B.MOD  C:SUB\\C.MOD", "B.MOD  C:SUB\\D.MOD",
                         "B.MOD  C:SUB\\E.MOD", "C.MOD  C:SUB\\D.MOD", "C.MOD  C:SUB\\E.MOD"};
  // The list leaves out the leading "C:SUB\\" of the first name. k = 0 is A with B on row 14, and
  // k = 8 is C with E on row 22.
  for (int k = 0; k < 9; ++k) {
    EXPECT_TRUE(RowShows(session, 14 + k, std::string("C:SUB\\") + pairs[k]));
  }
  EXPECT_TRUE(RowShows(session, 13, "C:SUB\\D.MOD  C:SUB\\E.MOD        "));
  EXPECT_EQ(session.RowText(12), Row(""));
  EXPECT_EQ(session.ScreenText().find("Press any key"), std::string::npos);
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_EQ(session.CursorColumn(), 1);
  // Each finding adds 41 bytes, so ten add 410 to the heading. The name typed as dups.log is made
  // in capitals.
  EXPECT_EQ(dir.ReadFileText("DUPS.LOG").size(), kLogHeading.size() + 10 * 41);
}

TEST(DisplayRun, ASecondKeyDuringTheWaitEndsTheRunBelowTheLastLine) {
  TempDir dir;
  dir.MakeDirectory("src");
  dir.MakeDirectory("cmp");
  dir.WriteFile("src/a.mod", Module("Alpha", 1));
  dir.WriteFile("cmp/c.mod", Module("Alpha", 1));
  dir.WriteFile("cmp/d.mod", Module("Other", 2));
  PtySession session(
      {.argv = {TARVEK_BINARY, "src\\*.mod", "cmp\\*.mod"}, .workingDirectory = dir.path()});
  ASSERT_TRUE(session.WaitForText("Press any key . . .")) << session.ScreenText();
  // Counted before the keys go out, so that the check below sees just the one bell the abort adds.
  const int bells = session.Bells();
  // Both keys go in one write: x answers the wait, and y is already there when the run goes on,
  // which ends it before D.
  session.SendKeys("xy");
  EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();
  EXPECT_EQ(session.RowText(14), Row(""));
  // The message starts at column 1, unlike the findings at column 5, so the whole row is compared.
  EXPECT_EQ(session.RowText(15), Row("Key Press Detected ... Program Ended"));
  EXPECT_TRUE(RowShows(session, 9, "Comparing..:  C:CMP\\C.MOD "));  // D was never compared
  EXPECT_EQ(session.Bells(), bells + 1);
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_EQ(session.CursorColumn(), 1);
}

TEST(DisplayRun, AnAbortAfterAWaitOnRow23WritesOnRow24AndScrollsTheTextArea) {
  TempDir dir;
  dir.MakeDirectory("sub");
  for (const char* name : {"a.mod", "b.mod", "c.mod", "d.mod", "e.mod"}) {
    dir.WriteFile(std::string("sub/") + name, Module("Same", 1));
  }
  // One specification is compared with itself, and without a log every finding waits for a key.
  PtySession session({.argv = {TARVEK_BINARY, "sub\\*.mod"}, .workingDirectory = dir.path()});
  // The k-th finding waits on row 14 + k; the ninth one on row 23.
  for (int k = 1; k <= 9; ++k) {
    ASSERT_TRUE(session.WaitUntil([&] {
      // Watching the row that belongs to finding k ties each key to its own wait: k = 1 is row 15,
      // k = 9 is row 23.
      return session.TextAt(14 + k, 5, 20) == "Press any key . . . ";
    })) << "finding "
        << k << "\n"
        << session.ScreenText();
    // The extra y on the ninth wait ends the run before the tenth pair.
    session.SendKeys(k < 9 ? "x" : "xy");
  }
  EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();
  // The message was written on row 24, and the scroll by one line moved it up to row 23, leaving
  // row 24 blank.
  EXPECT_EQ(session.RowText(23), Row("Key Press Detected ... Program Ended"));
  EXPECT_EQ(session.RowText(24), Row(""));
  EXPECT_EQ(session.RowText(1), Row(""));  // the title line went off the top
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_EQ(session.CursorColumn(), 1);
}

TEST(DisplayHelp, TwoPagesWithAKeyBetweenThemAndTheCursorBelowPageTwo) {
  TempDir dir;
  PtySession session({.argv = {TARVEK_BINARY}, .workingDirectory = dir.path()});
  // This is the last text of page 1, on row 21, so the rows above it can be checked once it shows.
  ASSERT_TRUE(session.WaitForText("files that match the comparename.MOD specification."))
      << session.ScreenText();
  EXPECT_EQ(session.RowText(1), Row(ScreenStream::kTitleLine));
  EXPECT_EQ(session.RowText(3), Row("Usage:  TARVEK  sourcename.mod comparename.mod name.log"));
  // Row 10 fills all 80 columns, so no empty row follows it.
  EXPECT_EQ(
      session.RowText(10),
      std::string(17, ' ') + "comparename.mod this is file spec to compare the sourcename.mod");
  EXPECT_EQ(session.RowText(12), Row(std::string(33, ' ') + "TARVEK C:\\A*.MOD C:\\HOLD\\A*.MOD"));
  EXPECT_EQ(session.RowText(21), Row("files that match the comparename.MOD specification."));
  // The pause gives a program that doesn't wait the time to exit, so that Running can tell the
  // difference.
  session.Settle(Timeout(100));
  EXPECT_TRUE(session.Running()) << "page 1 must wait for a key";

  // The terminal sends F1 as three bytes, yet they must count as one key press.
  session.SendKeys("\x1bOP");  // F1, a key of two bytes
  EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();
  EXPECT_EQ(session.RowText(1), Row(ScreenStream::kTitleLine));
  // Page 2 has to replace page 1, not add to it, so the usage line must be gone from row 3.
  EXPECT_EQ(session.RowText(3).find("Usage:"), std::string::npos);
  EXPECT_EQ(session.TextAt(12, 1, 11), "          Q");
  EXPECT_EQ(session.RowText(22), Row(""));
  EXPECT_EQ(session.CursorRow(), 22);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_TRUE(session.ModesRestored());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was created";
}

}  // namespace
}  // namespace tarvek::test
