#pragma once
// The terminal back-end of the display route: draws the screen model into the terminal with
// ECMA-48 sequences, and keeps the terminal's own settings so that every end, a crash
// included, can give them back.

#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace tarvek {

// Saves the settings of standard input and standard output where they are terminals.
void SaveTerminalSettings();
// The settings another process gave the terminal of standard input back with, in line mode
// (a pager that quit restored what it had found): they become the settings every end restores,
// in place of those found at start, which may have been that pager's own.
void AdoptTerminalSettings(const termios& lineMode);
// Whether settings are the line mode a shell leaves a terminal in: echo and line editing on.
// The program never sets such settings itself.
bool InLineMode(const termios& settings);
// Saves the file status flags of standard input, shared with the shell, before the keyboard
// changes them (only when it cannot read the terminal through a descriptor of its own).
void SaveInputFileFlags();
// Restores what the calls above saved and shows the cursor when it is hidden. A terminal that
// another process has put in line mode meanwhile is left as it is: that process gave it back.
// Needs no object and is async-signal-safe, so the crash handler can call it; calling it again
// does no harm.
void RestoreTerminalSettings();

// Draws one Screen into the terminal on standard output. Before the first clear its output
// follows the terminal's own cursor as ordinary line output does; from the first clear on it
// owns the top-left 80x25 cells and draws frames: only the cells that changed since the last
// frame, at most one frame per kFrameInterval, each frame in one write. While the terminal has
// fewer than 80 columns or 24 rows it shows a notice of the size needed instead, and draws the
// whole screen as soon as a resize makes it fit.
class Terminal {
 public:
  explicit Terminal(Screen& screen);
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Screen text through the model's control table, and the model's end of line. Once frames
  // are drawn, the frame check comes at the key tests (after every comparison), the waits and
  // the ends, not after each item: the comparison pass pays no clock read for its lines.
  void Write(std::string_view bytes) {
    if (framing_) {
      screen_.Write(bytes);  // drawn at the next frame check
    } else {
      WriteLine(bytes);
    }
  }
  void EndLine() {
    screen_.EndOfLine();
    if (!framing_) EndLineOfLineOutput();
  }
  // Direct console output at the print position; drawn at once.
  void WriteDirect(std::string_view bytes);
  // Blanks the model; the first clear also clears the terminal and starts the frames.
  void Clear();
  // Draws the frame when the model changed and the last frame is old enough.
  void Tick() {
    if (screen_.changes() != drawnChanges_) TickChanged();
  }
  // Draws the frame now (before a wait for a key, a bell, direct output, an end).
  void Render();
  // Draws everything again after the terminal changed its size.
  void Redraw();
  // The last frame, then the cursor shown at the print position: at every end and before a
  // stop. The terminal settings are restored by RestoreTerminalSettings.
  void Release();
  // After a stop: the cursor hidden again and everything drawn again from the model.
  void Resume();

 private:
  void TickChanged();
  void WriteLine(std::string_view bytes);
  void EndLineOfLineOutput();
  void LineByte(uint8_t byte);
  void LineDirectByte(uint8_t byte);
  void Bell();
  void StartFrames();
  void ForgetFrame();
  void DrawNotice();
  bool TooSmall() const { return rows_ < kTextAreaRows || columns_ < kScreenWidth; }
  void ReadSize();
  void DrawChangedCells();
  void MoveTerminalCursor(int row, int column);
  void Send();

  Screen& screen_;
  // The bytes of the cells as of the last frame. Every cell of the model is in attribute 07h,
  // which the terminal shows in its default colours (kClearTerminal sets them): a frame sends
  // no colours.
  std::array<std::array<uint8_t, kScreenWidth>, kScreenRows> drawnBytes_{};
  std::string out_;  // bytes waiting for the next write
  bool framing_ = false;
  uint64_t drawnChanges_ = 0;
  int64_t lastFrameNanoseconds_ = 0;
  int rows_ = kScreenRows;  // the terminal's size, of which the program draws at most 80x25
  int columns_ = kScreenWidth;
  int cursorRow_ = 0;  // where the terminal's cursor stands; 0 when not known
  int cursorColumn_ = 0;
  // The terminal is the program's: from the start to a stop, and again from Resume. While it
  // is not, frames change the model only.
  bool held_ = true;
};

}  // namespace tarvek
