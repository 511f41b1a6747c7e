#pragma once
// tarvek-scan's progress on a terminal: one line on standard error, redrawn at most ten times a
// second and erased at the end; nothing at all when standard error is no terminal.

#include <chrono>
#include <cstddef>
#include <string>

namespace tarvek {

class ProgressLine {
 public:
  // Shown only when standard error is a terminal.
  ProgressLine();
  // Erases the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Draws the counts, unless the line was drawn less than a tenth of a second ago.
  void Show(std::size_t listed, std::size_t read, std::size_t pairs);

  // Erases the line, so that a complaint or the output stands on a line of its own; the next
  // Show draws it again.
  void Erase();

 private:
  bool shown_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace tarvek
