#include "tools/scan_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace tarvek {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Carriage return, then ECMA-48 EL (erase to the end of the line).
constexpr std::string_view kEraseLine = "\r\x1b[K";

// The columns of the terminal on standard error, 80 when it does not say.
std::size_t TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void WriteError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

ProgressLine::ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
  Erase();
}

void ProgressLine::Show(std::size_t listed, std::size_t read, std::size_t pairs) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (lastDrawn_ != std::chrono::steady_clock::time_point{} && now - lastDrawn_ < kRedrawInterval) {
    return;
  }
  std::string line = "tarvek-scan: " + std::to_string(listed) + " files listed, " +
                     std::to_string(read) + " headers read, " + std::to_string(pairs) +
                     " pairs found";
  // A line that wrapped could not be erased by going back to its start.
  const std::size_t columns = TerminalColumns();
  if (line.size() >= columns) line.resize(columns - 1);
  WriteError(std::string(kEraseLine) + line);
  drawn_ = true;
  lastDrawn_ = now;
}

void ProgressLine::Erase() {
  if (!drawn_) return;
  WriteError(kEraseLine);
  drawn_ = false;
}

}  // namespace tarvek
