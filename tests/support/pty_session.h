#pragma once
// Runs a program under a pseudo-terminal with a real terminal emulator (libvterm) behind it, so
// a test sees what a person at that terminal would see: the text of every cell, the cursor and
// its visibility, bells, lines scrolled off the top, and the terminal's settings after the
// program ended.
//
// Typical use:
//   PtySession session({.argv = {TARVEK_BINARY, "*.MOD"}, .workingDirectory = dir.path()});
//   ASSERT_TRUE(session.WaitForText("Press any key")) << session.ScreenText();
//   session.SendKeys("\r");
//   EXPECT_EQ(session.WaitForExit(), 0);
//   EXPECT_TRUE(session.ModesRestored());
//
// Rows and columns are 1-based everywhere, as on the program's screen. Text read from the
// screen is UTF-8, one character per cell (a blank for an empty cell).

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tarvek::test {

struct PtyOptions {
  // The program and its arguments; argv[0] is the path that is run (no PATH search).
  std::vector<std::string> argv{};
  // The child's working directory; empty keeps the test's own.
  std::string workingDirectory{};
  // Added to the child's environment, "NAME=value" each. The environment always holds
  // TERM=xterm-256color and PATH, plus the sanitizer options when the test run has them;
  // an entry here replaces one of the same name (e.g. "TERM=dumb").
  std::vector<std::string> environment{};
  int rows = 25;
  int columns = 80;
};

using Timeout = std::chrono::milliseconds;
inline constexpr Timeout kDefaultTimeout{10000};

class PtySession {
 public:
  // Starts the program with the pseudo-terminal as its standard input, output and error and
  // as its controlling terminal. Aborts the test program when that cannot be done.
  explicit PtySession(const PtyOptions& options);
  // Kills the program if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Bytes as the terminal sends them for keys, e.g. "\x1bOP" for F1, "\x1b" for Esc.
  void SendKeys(std::string_view bytes);
  // Sends a signal to the program.
  void Signal(int signal);
  // Changes the terminal's size, as a window resize does (the program gets SIGWINCH).
  void Resize(int rows, int columns);

  // Takes in the program's output until the text stands somewhere within one row of the
  // screen (trailing blanks count), or until the timeout. Returns whether it did.
  bool WaitForText(std::string_view text, Timeout timeout = kDefaultTimeout);
  // Takes in output until predicate holds (checked after each piece of output and at least
  // every 10 ms), or until the timeout.
  bool WaitUntil(const std::function<bool()>& predicate, Timeout timeout = kDefaultTimeout);
  // Takes in whatever output comes for this long (to see that nothing more changes).
  void Settle(Timeout duration);

  // The text of length cells from (row, column); the cells past the right edge are left out.
  std::string TextAt(int row, int column, int length) const;
  // The whole row, every cell (trailing blanks kept).
  std::string RowText(int row) const;
  // Every row, trailing blanks cut, joined by newlines: for failure messages.
  std::string ScreenText() const;

  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  bool CursorVisible() const { return cursorVisible_; }
  int Bells() const { return bells_; }
  // Lines that went off the top of the terminal by scrolling.
  int ScrolledLines() const { return scrolledLines_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Every byte the program wrote, as received.
  const std::string& Output() const { return output_; }

  // Waits for the program to end, taking in its output to the end. Returns its exit code, or
  // -1 when a signal ended it (see EndSignal) or the timeout passed (it is then killed).
  int WaitForExit(Timeout timeout = kDefaultTimeout);
  int EndSignal() const { return endSignal_; }
  bool Running() const { return running_; }
  // The process started (a shell, say, whose children a test looks for).
  pid_t pid() const { return pid_; }

  // The terminal's settings as they were before the program started, and as they are now.
  const termios& ModesAtStart() const { return modesAtStart_; }
  termios ModesNow() const;
  // Changes the terminal's settings, as another process that shares the terminal does (a
  // pager that quits, stty).
  void SetModes(const termios& modes);
  // Whether echo, line editing, signal keys and flow control are as they were at start.
  bool ModesRestored() const;
  // The file status flags of the terminal's open file, which the program shares (O_ASYNC,
  // O_NONBLOCK): they must be as at start once it ended.
  int FileStatusFlags() const;

 private:
  bool Pump(Timeout wait);
  bool Reap(bool block);

  int master_ = -1;
  int slave_ = -1;  // kept open, so the settings can be read after the program ended
  pid_t pid_ = -1;
  bool running_ = false;
  int exitCode_ = -1;
  int endSignal_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  termios modesAtStart_{};
  std::string output_;
  int rows_;
  int columns_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  int bells_ = 0;
  int scrolledLines_ = 0;

  friend struct PtySessionCallbacks;
};

}  // namespace tarvek::test
