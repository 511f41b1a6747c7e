#include "console/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "console/coarse_clock.h"
#include "console/output_stream.h"
#include "console/utf8_glyphs.h"

namespace tarvek {
namespace {

constexpr int64_t kFrameInterval = 20 * kNanosecondsPerMillisecond;

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCarriageReturn = 0x0D;

constexpr std::string_view kClearTerminal = "\x1b[0m\x1b[H\x1b[2J";  // SGR 0, CUP home, ED 2
constexpr std::string_view kHideCursor = "\x1b[?25l";                // DECTCEM off
constexpr std::string_view kShowCursor = "\x1b[?25h";                // DECTCEM on

// The settings found at start. Plain data, so that the crash handler can use them. The input's
// settings are written into the slot not in use and then made the current one, so that a
// handler that comes in between restores whole settings.
struct SavedSettings {
  bool inputSaved = false;
  bool outputSaved = false;
  bool flagsSaved = false;
  termios input[2]{};
  volatile sig_atomic_t inputSlot = 0;
  termios output{};
  int inputFlags = 0;
};
SavedSettings saved;

// Restores settings to a terminal unless another process has put it in line mode meanwhile.
void GiveBack(int fd, const termios& settings) {
  termios now;
  if (tcgetattr(fd, &now) == 0 && InLineMode(now)) return;
  tcsetattr(fd, TCSANOW, &settings);
}
volatile sig_atomic_t cursorHidden = 0;

// The notice that stands in place of the screen on a terminal too small for it: the size needed
// and the size it has, wrapped at blanks to the terminal's width (a word longer than that is
// cut) and cut to its rows but one, which is kept for what follows the notice.
std::vector<std::string> NoticeLines(int rows, int columns) {
  const std::string text = "TARVEK needs " + std::to_string(kScreenWidth) + "x" +
                           std::to_string(kScreenRows) + "; this terminal is " +
                           std::to_string(columns) + "x" + std::to_string(rows);
  const std::size_t width = static_cast<std::size_t>(columns);
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    for (; word.size() > width; word.erase(0, width)) lines.push_back(word.substr(0, width));
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows - 1, 1))));
  return lines;
}

}  // namespace

void SaveTerminalSettings() {
  saved.inputSaved = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved.input[0]) == 0;
  saved.inputSlot = 0;
  saved.outputSaved = isatty(STDOUT_FILENO) && tcgetattr(STDOUT_FILENO, &saved.output) == 0;
}

void AdoptTerminalSettings(const termios& lineMode) {
  if (!saved.inputSaved) return;
  const sig_atomic_t next = 1 - saved.inputSlot;
  saved.input[next] = lineMode;
  saved.inputSlot = next;
}

bool InLineMode(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

void SaveInputFileFlags() {
  saved.inputFlags = fcntl(STDIN_FILENO, F_GETFL);
  saved.flagsSaved = saved.inputFlags != -1;
}

void RestoreTerminalSettings() {
  // With SIGTTOU blocked the settings are given back even by a process in the background
  // (ended there by SIGTERM), which would otherwise stop at the change instead of ending.
  sigset_t terminalOutput;
  sigemptyset(&terminalOutput);
  sigaddset(&terminalOutput, SIGTTOU);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &terminalOutput, &before);
  if (cursorHidden != 0) {
    cursorHidden = 0;
    (void)!::write(STDOUT_FILENO, kShowCursor.data(), kShowCursor.size());
  }
  // Input first: when both are one terminal, its settings are the input's, adopted ones too,
  // and the output then finds them in place.
  if (saved.inputSaved) GiveBack(STDIN_FILENO, saved.input[saved.inputSlot]);
  if (saved.outputSaved) GiveBack(STDOUT_FILENO, saved.output);
  if (saved.flagsSaved) fcntl(STDIN_FILENO, F_SETFL, saved.inputFlags);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

Terminal::Terminal(Screen& screen) : screen_(screen) {
  ReadSize();
  screen_.SetBellHandler([this] { Bell(); });
}

void Terminal::ReadSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
}

void Terminal::WriteLine(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A form feed clears the screen and starts the frames: the rest goes into the model.
    if (framing_) {
      screen_.Write(bytes.substr(i));
      return;
    }
    LineByte(static_cast<uint8_t>(bytes[i]));
  }
}

void Terminal::EndLineOfLineOutput() {
  out_ += "\r\n";
  Tick();
}

// Line output, before the first clear: the model takes the byte, and the terminal gets what
// ordinary line output shows for it, so that the model's line breaks and the terminal's agree.
void Terminal::LineByte(uint8_t byte) {
  const int row = screen_.row();
  const int column = screen_.column();
  screen_.WriteByte(byte);
  switch (byte) {
    case kBell:  // the bell handler sounded it
      return;
    case kLineFeed:
    case kCarriageReturn:
      out_ += "\r\n";
      return;
    case kFormFeed:  // acts as the clear does
      StartFrames();
      return;
    case 0x0B:  // home and the four cursor moves (1Ch to 1Fh) cannot be followed on a line
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
      return;
    default:
      break;
  }
  // A glyph or a tab: a line end made before it shows as CR LF.
  const bool lineEnded = screen_.row() != row || screen_.column() < column;
  if (lineEnded) out_ += "\r\n";
  if (byte == 0x09) {
    out_.append(static_cast<std::size_t>(screen_.column() - (lineEnded ? 1 : column)), ' ');
  } else {
    out_ += Utf8Glyph(byte);
  }
}

void Terminal::LineDirectByte(uint8_t byte) {
  const int row = screen_.row();
  screen_.WriteDirectByte(byte);
  switch (byte) {
    case kBell:
      return;
    case kCarriageReturn:
      out_ += '\r';
      return;
    case kLineFeed:  // one row down in the same column: IND
      out_ +=
          "\x1b"
          "D";
      return;
    case kBackspace:  // one column left, no erase, as the terminal's own backspace
      out_ += '\b';
      return;
    default:
      out_ += Utf8Glyph(byte);
      // Direct output wraps at once after the last column.
      if (screen_.row() != row || screen_.column() == 1) out_ += "\r\n";
  }
}

void Terminal::WriteDirect(std::string_view bytes) {
  for (char c : bytes) {
    // While the screen cannot be shown, direct output (the fatal report and its prompt) goes on
    // as lines below the notice, so that it is seen.
    if (framing_ && !TooSmall()) {
      screen_.WriteDirectByte(static_cast<uint8_t>(c));
    } else {
      LineDirectByte(static_cast<uint8_t>(c));
    }
  }
  Render();
}

void Terminal::Clear() {
  screen_.Clear();
  if (!framing_) StartFrames();
  Tick();
}

void Terminal::StartFrames() {
  framing_ = true;
  out_ += kHideCursor;
  cursorHidden = 1;
  ForgetFrame();
}

// Clears the terminal and takes it as blank, so the next frame draws every cell that is not; on
// a terminal too small for the screen, the notice stands there instead.
void Terminal::ForgetFrame() {
  out_ += kClearTerminal;
  for (auto& row : drawnBytes_) row.fill(Cell{}.byte);
  cursorRow_ = 1;
  cursorColumn_ = 1;
  drawnChanges_ = screen_.changes() - 1;  // a frame is due, at the next tick the gate allows
  if (TooSmall()) DrawNotice();
}

void Terminal::DrawNotice() {
  const std::vector<std::string> lines = NoticeLines(rows_, columns_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out_ += "\r\n";
    out_ += lines[i];
  }
  // The cursor waits below the notice, where direct output and, at the end, the shell go on.
  if (lines.size() < static_cast<std::size_t>(rows_)) out_ += "\r\n";
  cursorRow_ = 0;
}

void Terminal::Bell() {
  Render();
  out_ += static_cast<char>(kBell);
  Send();
}

void Terminal::TickChanged() {
  if (CoarseNow() - lastFrameNanoseconds_ >= kFrameInterval) Render();
}

void Terminal::Render() {
  if (framing_ && held_ && !TooSmall()) DrawChangedCells();
  drawnChanges_ = screen_.changes();
  lastFrameNanoseconds_ = CoarseNow();
  Send();
}

void Terminal::Redraw() {
  ReadSize();
  if (!framing_ || !held_) return;
  ForgetFrame();
  Render();
}

void Terminal::Resume() {
  held_ = true;
  if (framing_) {
    out_ += kHideCursor;
    cursorHidden = 1;
  }
  Redraw();
}

void Terminal::DrawChangedCells() {
  // Only the top-left 80x25 cells are the program's; on a terminal of 24 rows, row 25 is not
  // drawn.
  const int rows = std::min(rows_, kScreenRows);
  const int columns = kScreenWidth;
  for (int row = 1; row <= rows; ++row) {
    const uint8_t* bytes = screen_.RowBytes(row);
    uint8_t* drawnBytes = drawnBytes_[row - 1].data();
    if (std::equal(bytes, bytes + columns, drawnBytes)) continue;
    for (int column = 1; column <= columns; ++column) {
      const int at = column - 1;
      if (bytes[at] == drawnBytes[at]) continue;
      MoveTerminalCursor(row, column);
      out_ += Utf8Glyph(bytes[at]);
      drawnBytes[at] = bytes[at];
      // After the terminal's last column the cursor waits for a wrap that never comes: every
      // later cell is placed by a position sequence, so even the bottom-right cell never
      // scrolls the terminal.
      cursorColumn_ = column < columns_ ? column + 1 : 0;
    }
  }
}

void Terminal::MoveTerminalCursor(int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  out_ += "\x1b[";  // CUP
  out_ += std::to_string(row);
  out_ += ';';
  out_ += std::to_string(column);
  out_ += 'H';
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Terminal::Send() {
  if (out_.empty()) return;
  StandardOutputStream().WriteNow(out_);
  out_.clear();
}

void Terminal::Release() {
  // Given back at a stop and not taken again (the program went on in the background): the
  // terminal stays as it was given back.
  if (!held_) return;
  Render();
  held_ = false;
  if (!framing_) return;
  // The cursor comes back at the print position; a pending column shows in the last column.
  // Below a notice it stays where the notice and the direct output after it left it.
  if (!TooSmall()) {
    cursorRow_ = 0;
    MoveTerminalCursor(std::min(screen_.row(), rows_), std::min(screen_.column(), kScreenWidth));
  }
  out_ += kShowCursor;
  cursorHidden = 0;
  Send();
}

}  // namespace tarvek
