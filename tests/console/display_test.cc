// The display and keyboard routes, watched through a real pseudo-terminal and terminal
// emulator while the console driver runs the console's operations.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_state.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace tarvek {
namespace {

using test::PtyOptions;
using test::PtySession;

PtyOptions Driver(std::vector<std::string> commands, int rows = 25, int columns = 80) {
  PtyOptions options;
  options.argv = {CONSOLE_DRIVER};
  options.argv.insert(options.argv.end(), commands.begin(), commands.end());
  options.rows = rows;
  options.columns = columns;
  return options;
}

// The end every test checks: the cursor shown, raw mode and SIGIO given back to the shell.
void ExpectHandedBack(const PtySession& session) {
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_TRUE(session.ModesRestored());
  EXPECT_EQ(session.FileStatusFlags() & O_ASYNC, 0);
}

TEST(Display, DrawsTextAndGlyphsAtTheirCellsAndHandsBackAtTheEnd) {
  PtySession session(Driver({"clear", "move",    "3",          "10",
                             "text",  "Hello",   "move",       "25",
                             "1",     "text",    "bottom row", "move",
                             "7",     "1",       "text",       "\\x01\\x80\\x00\\xB0\\xFF|",
                             "move",  "12",      "78",         "text",
                             "abc",   "waitkey", "move",       "9",
                             "80",    "text",    "z"}));
  ASSERT_TRUE(session.WaitForText("abc")) << session.ScreenText();
  EXPECT_EQ(session.TextAt(3, 10, 5), "Hello");
  EXPECT_EQ(session.TextAt(25, 1, 10), "bottom row");
  // 01h a smiling face, 80h C cedilla, 00h a blank, B0h a light shade, FFh a blank.
  EXPECT_EQ(session.TextAt(7, 1, 6), "\u263A\u00C7 \u2591 |");
  // "abc" from column 78 fits exactly; nothing else of row 12 or 13 is touched.
  EXPECT_EQ(session.TextAt(12, 78, 3), "abc");
  EXPECT_EQ(session.RowText(13), std::string(80, ' '));
  EXPECT_FALSE(session.CursorVisible());

  session.SendKeys("x");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.TextAt(9, 80, 1), "z");
  // The print position is pending after column 80: the cursor shows in column 80.
  EXPECT_EQ(session.CursorRow(), 9);
  EXPECT_EQ(session.CursorColumn(), 80);
  EXPECT_EQ(session.ScrolledLines(), 0);
  ExpectHandedBack(session);
}

// A frame sends only what changed since the last one: one new cell costs one position and one
// glyph, however full the screen is.
TEST(Display, AFrameDrawsOnlyTheCellsThatChanged) {
  std::vector<std::string> commands = {"clear"};
  for (int row = 1; row <= 20; ++row) {
    commands.insert(commands.end(), {"line", std::string(79, static_cast<char>('a' + row))});
  }
  commands.insert(commands.end(), {"waitkey", "move", "5", "5", "text", "X", "bell", "waitkey"});
  PtySession session(Driver(commands));
  ASSERT_TRUE(session.WaitForText(std::string(79, 'u'))) << session.ScreenText();
  session.Settle(test::Timeout{50});
  const std::size_t before = session.Output().size();
  session.SendKeys(" ");
  ASSERT_TRUE(session.WaitUntil([&] { return session.Bells() == 1; }));
  EXPECT_EQ(session.Output().substr(before), "\x1b[5;5HX\a");
  EXPECT_EQ(session.TextAt(5, 4, 3), "fXf");
  session.SendKeys(" ");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(Display, OutputBeforeTheFirstClearFollowsTheTerminalCursor) {
  PtySession session(
      Driver({"line", "first \\x01", "text", "second", "bell", "line", "", "line", "third"}));
  EXPECT_EQ(session.WaitForExit(), 0);
  const std::string lines = "first \u263A\nsecond\nthird\n";
  EXPECT_EQ(session.ScreenText().substr(0, lines.size()), lines);
  EXPECT_EQ(session.Bells(), 1);
  EXPECT_EQ(session.CursorRow(), 4);
  EXPECT_EQ(session.CursorColumn(), 1);
  ExpectHandedBack(session);
}

// Direct output before the first clear: a line feed alone keeps the column, as the model's.
TEST(Display, DirectOutputBeforeTheFirstClearKeepsTheColumnOnALineFeed) {
  PtySession session(Driver({"direct", "ab\\x0Acd\\x0D\\x0Aef", "line", "gh"}));
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.TextAt(1, 1, 2), "ab");
  EXPECT_EQ(session.TextAt(2, 1, 4), "  cd");
  EXPECT_EQ(session.TextAt(3, 1, 4), "efgh");
}

// A form feed in printed text clears as ClearScreen does, and the frames begin there.
TEST(Display, FormFeedBeforeTheFirstClearStartsTheFrames) {
  PtySession session(Driver({"line", "gone", "text",
                             "ab\\x0C"
                             "cd",
                             "move", "5", "5", "text", "ef", "waitkey"}));
  ASSERT_TRUE(session.WaitForText("ef")) << session.ScreenText();
  EXPECT_EQ(session.TextAt(1, 1, 4), "cd  ");
  EXPECT_EQ(session.TextAt(5, 5, 2), "ef");
  EXPECT_EQ(session.ScreenText().find("gone"), std::string::npos);
  EXPECT_FALSE(session.CursorVisible());
  session.SendKeys("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(Display, FatalErrorReportsAtThePrintPositionPromptsAndHandsBack) {
  PtySession session(Driver({"clear", "move", "4", "1", "text", "before", "fatal"}));
  ASSERT_TRUE(session.WaitForText("Press any key to return to system")) << session.ScreenText();
  EXPECT_EQ(session.TextAt(4, 1, 6), "before");
  EXPECT_EQ(session.TextAt(5, 1, 40), "Illegal function call in module TARVEK12");
  EXPECT_EQ(session.TextAt(7, 1, 33), "Press any key to return to system");
  // The prompt empties the keyboard after a pause; a key typed later answers it.
  session.Settle(test::Timeout{800});
  session.SendKeys("\r");
  EXPECT_EQ(session.WaitForExit(), 255);
  ExpectHandedBack(session);
}

TEST(Display, FatalErrorBeforeTheFirstClearAppearsAsLineOutput) {
  PtySession session(Driver({"line", "hello", "fatal"}));
  ASSERT_TRUE(session.WaitForText("Press any key")) << session.ScreenText();
  EXPECT_EQ(session.TextAt(1, 1, 5), "hello");
  EXPECT_EQ(session.TextAt(3, 1, 21), "Illegal function call");
  session.Settle(test::Timeout{800});
  session.SendKeys(" ");
  EXPECT_EQ(session.WaitForExit(), 255);
  ExpectHandedBack(session);
}

TEST(Display, TerminateAndHangupEndTheProgramWithTheTerminalRestored) {
  for (int signal : {SIGTERM, SIGHUP}) {
    PtySession session(Driver({"clear", "move", "2", "5", "text", "waiting", "waitkey"}));
    ASSERT_TRUE(session.WaitForText("waiting")) << session.ScreenText();
    session.Signal(signal);
    EXPECT_EQ(session.WaitForExit(), 128 + signal) << signal;
    EXPECT_EQ(session.CursorRow(), 2);
    EXPECT_EQ(session.CursorColumn(), 12);
    ExpectHandedBack(session);
  }
}

// A terminal that takes nothing more (nobody reads it) keeps a write waiting; SIGTERM still
// ends the program at once, with its settings restored, though its last bytes cannot be drawn.
TEST(Display, TerminateWhileAWriteToAFullTerminalWaits) {
  const std::string block(100000, 'w');
  PtySession session(Driver({"line", block, "line", block, "line", "never drawn"}));
  // Nothing is read from the terminal here: the program's write fills it up and waits (the
  // program sleeps nowhere else).
  const auto reaches = [&](char state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (test::ProcessState(session.pid()) != state &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return test::ProcessState(session.pid()) == state;
  };
  ASSERT_TRUE(reaches('S'));
  session.Signal(SIGTERM);
  EXPECT_TRUE(reaches('Z')) << "still waiting for the terminal";
  EXPECT_EQ(session.WaitForExit(), 143);
  EXPECT_TRUE(session.ModesRestored());
  EXPECT_EQ(session.FileStatusFlags() & O_ASYNC, 0);
}

TEST(Display, CrashRestoresTheTerminalAndDiesByTheSignal) {
  PtySession session(Driver({"clear", "line", "about to crash", "keys", "1", "crash"}));
  ASSERT_TRUE(session.WaitForText("about to crash")) << session.ScreenText();
  session.SendKeys("c");
  EXPECT_EQ(session.WaitForExit(), -1);
  EXPECT_EQ(session.EndSignal(), SIGSEGV);
  ExpectHandedBack(session);
}

TEST(Display, TerminateWhilePollingEndsTheProgram) {
  PtySession session(Driver({"clear", "line", "polling", "spin"}));
  ASSERT_TRUE(session.WaitForText("polling")) << session.ScreenText();
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(), 143);
  ExpectHandedBack(session);
}

// The layout is the same 80x25 cells on any terminal: a taller and wider one shows it at the
// top left with nothing beyond it, a shorter one shows the rows that fit, and neither scrolls.
TEST(Display, KeepsTheLayoutOnTallAndShortTerminals) {
  struct Case {
    int rows, columns;
  };
  for (Case size : {Case{40, 100}, Case{24, 80}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    PtySession session(
        Driver({"clear", "text", "top left", "move", "1",  "73", "text", "TOPRIGHT", "move",   "24",
                "73",    "text", "corner24", "move", "25", "1",  "text", "row 25",   "move",   "25",
                "75",    "text", "last25",   "move", "10", "1",  "line", "middle",   "waitkey"},
               size.rows, size.columns));
    ASSERT_TRUE(session.WaitForText("middle")) << session.ScreenText();
    EXPECT_EQ(session.TextAt(1, 1, 8), "top left");
    EXPECT_EQ(session.TextAt(1, 73, 8), "TOPRIGHT");
    EXPECT_EQ(session.TextAt(24, 73, 8), "corner24");
    EXPECT_EQ(session.TextAt(10, 1, 6), "middle");
    if (size.rows >= 25) {
      EXPECT_EQ(session.TextAt(25, 1, 6), "row 25");
      EXPECT_EQ(session.TextAt(25, 75, 6), "last25");
    }
    if (size.columns > 80) {
      EXPECT_EQ(session.TextAt(1, 81, 20), std::string(20, ' '));
    }
    if (size.rows > 25) {
      EXPECT_EQ(session.RowText(26), std::string(size.columns, ' '));
    }
    session.SendKeys("q");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(session.ScrolledLines(), 0);
    EXPECT_EQ(session.TextAt(1, 1, 8), "top left");
    ExpectHandedBack(session);
  }
}

TEST(Display, ResizeRedrawsEverything) {
  PtySession session(Driver({"clear", "move", "20", "60", "text", "far corner", "move", "1", "1",
                             "text", "near", "waitkey"}));
  ASSERT_TRUE(session.WaitForText("far corner")) << session.ScreenText();
  // Shrinking loses the emulator's cells beyond the small size; only a redraw brings them back.
  session.Resize(10, 40);
  session.Settle(test::Timeout{100});
  session.Resize(25, 80);
  EXPECT_TRUE(session.WaitForText("far corner")) << session.ScreenText();
  EXPECT_EQ(session.TextAt(20, 60, 10), "far corner");
  EXPECT_EQ(session.TextAt(1, 1, 4), "near");
  session.SendKeys("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

// A terminal with fewer than 80 columns or 24 rows shows, at its top left, a notice of the size
// needed and the size it has, wrapped and cut to fit, and not one cell of the screen; the
// program goes on, keys included, and at the end the cursor stands below the notice.
TEST(Display, ATerminalTooSmallShowsANoticeInsteadOfTheScreen) {
  struct Case {
    int rows, columns;
    std::vector<std::string> notice;
  };
  const Case cases[] = {
      {20, 60, {"TARVEK needs 80x25; this terminal is 60x20"}},
      {25, 79, {"TARVEK needs 80x25; this terminal is 79x25"}},
      {23, 80, {"TARVEK needs 80x25; this terminal is 80x23"}},
      {10, 20, {"TARVEK needs 80x25;", "this terminal is", "20x10"}},
      {3, 8, {"TARVEK", "needs"}},  // cut to the rows but one
      {4, 5, {"TARVE", "K", "needs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    PtySession session(Driver({"clear", "move", "2", "1", "text", "SCREEN", "waitkey", "move", "1",
                               "1", "line", "SCREEN", "keys", "1"},
                              c.rows, c.columns));
    ASSERT_TRUE(session.WaitForText(c.notice.back())) << session.ScreenText();
    session.SendKeys("k");
    session.Settle(test::Timeout{50});
    session.SendKeys("q");
    EXPECT_EQ(session.WaitForExit(), 0);
    for (std::size_t i = 0; i < c.notice.size(); ++i) {
      std::string row = c.notice[i];
      row.resize(static_cast<std::size_t>(c.columns), ' ');
      EXPECT_EQ(session.RowText(static_cast<int>(i) + 1), row);
    }
    EXPECT_EQ(session.Output().find("SCREEN"), std::string::npos) << session.ScreenText();
    EXPECT_EQ(session.CursorRow(), static_cast<int>(c.notice.size()) + 1);
    EXPECT_EQ(session.CursorColumn(), 1);
    ExpectHandedBack(session);
  }
}

// A resize that makes the terminal fit draws the whole screen; one that makes it too small
// brings the notice back.
TEST(Display, AResizeBetweenTooSmallAndFittingSwapsTheNoticeAndTheScreen) {
  PtySession session(Driver({"clear", "move", "20", "60", "text", "far corner", "move", "1", "1",
                             "text", "near", "waitkey"},
                            20, 60));
  ASSERT_TRUE(session.WaitForText("this terminal is 60x20")) << session.ScreenText();
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForText("far corner")) << session.ScreenText();
  EXPECT_EQ(session.TextAt(1, 1, 10), "near      ");
  EXPECT_FALSE(session.CursorVisible());
  session.Resize(24, 70);
  ASSERT_TRUE(session.WaitForText("this terminal is 70x24")) << session.ScreenText();
  EXPECT_EQ(session.ScreenText().find("near"), std::string::npos) << session.ScreenText();
  session.SendKeys("q");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectHandedBack(session);
}

// The fatal report and its prompt cannot stand on a screen that is not shown: they follow the
// notice as lines.
TEST(Display, FatalErrorOnATerminalTooSmallShowsBelowTheNotice) {
  PtySession session(Driver({"clear", "move", "4", "1", "text", "before", "fatal"}, 20, 70));
  ASSERT_TRUE(session.WaitForText("Press any key to return to system")) << session.ScreenText();
  EXPECT_EQ(session.TextAt(3, 1, 40), "Illegal function call in module TARVEK12");
  EXPECT_EQ(session.TextAt(5, 1, 33), "Press any key to return to system");
  EXPECT_EQ(session.ScreenText().find("before"), std::string::npos);
  session.Settle(test::Timeout{800});
  session.SendKeys("\r");
  EXPECT_EQ(session.WaitForExit(), 255);
  ExpectHandedBack(session);
}

// Keys as the terminal sends them, and Ctrl+Break as SIGINT, reach PollKey in order.
TEST(Keyboard, KeysAndBreakReachPollKey) {
  PtySession session(Driver({"clear", "line", "ready", "keys", "6"}));
  ASSERT_TRUE(session.WaitForText("ready")) << session.ScreenText();
  const char* const keys[] = {"\x1bOP", "\x1b", "\xC3\xA9", "\x03", "\x1b[1;5A"};
  for (const char* key : keys) {
    session.SendKeys(key);
    session.Settle(test::Timeout{80});  // longer than the wait that makes a lone Esc a key
  }
  session.Signal(SIGINT);
  EXPECT_EQ(session.WaitForExit(), 0);
  const char* const expected[] = {"key 00 3B", "key 1B",    "key 82",
                                  "key 03",    "key 00 8D", "key 00 00"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(session.TextAt(2 + i, 1, 10),
              std::string(expected[i]).append(10 - std::strlen(expected[i]), ' '))
        << i;
  }
  ExpectHandedBack(session);
}

TEST(Keyboard, FlushDropsWhatWasTyped) {
  PtySession session(
      Driver({"clear", "line", "ready", "sleep", "300", "flush", "line", "flushed", "keys", "1"}));
  ASSERT_TRUE(session.WaitForText("ready")) << session.ScreenText();
  session.SendKeys("ab");
  ASSERT_TRUE(session.WaitForText("flushed")) << session.ScreenText();
  session.SendKeys("c");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.TextAt(3, 1, 6), "key 63");
}

// Mixed routes: the keyboard with the screen going elsewhere, and the screen with the input
// coming from a file.
TEST(Routes, KeyboardWithRedirectedOutput) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", "exec \"$0\" line ready keys 1 >/dev/null", CONSOLE_DRIVER};
  PtySession session(options);
  session.Settle(test::Timeout{300});
  EXPECT_EQ(session.Output(), "");
  session.SendKeys("k");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectHandedBack(session);
}

TEST(Routes, DisplayWithInputFromAnEmptyFile) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c",
                  "exec \"$0\" clear move 3 3 text shown move 5 1 poll waitkey </dev/null",
                  CONSOLE_DRIVER};
  PtySession session(options);
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.TextAt(3, 3, 5), "shown");
  EXPECT_EQ(session.TextAt(5, 1, 6), "no key");
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_TRUE(session.ModesRestored());
}

// A read of redirected input that blocks (a pipe with a writer and no data) is interrupted by
// SIGTERM, which ends the program.
TEST(Routes, TerminateWhileAStreamReadBlocks) {
  test::TempDir dir;
  const std::string fifo = dir.Join("input");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PtyOptions options;
  // Opened for reading and writing, the pipe never reaches its end.
  options.argv = {"/bin/sh", "-c", "exec \"$0\" clear line reading keys 1 <>\"$1\"", CONSOLE_DRIVER,
                  fifo};
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("reading")) << session.ScreenText();
  session.Settle(test::Timeout{100});
  EXPECT_TRUE(session.Running());
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(), 143);
  EXPECT_TRUE(session.CursorVisible());
}

TEST(Routes, DumbTerminalTakesTheStreamRoute) {
  PtyOptions options = Driver({"clear", "line", "plain"});
  options.environment = {"TERM=dumb"};
  PtySession session(options);
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos);
  EXPECT_TRUE(session.WaitForText("plain"));
}

}  // namespace
}  // namespace tarvek
