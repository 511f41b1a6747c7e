#pragma once
// The normal end of the program, shared by the run and the help pages.

#include "console/console.h"
#include "console/program_end.h"

namespace tarvek {

inline constexpr int kNormalExitCode = 0;

// The normal end of a run and the end after a key press leave the cursor at column 1 of the
// last row of the text area.
inline constexpr int kEndRow = kScreenRows - 1;

// Closes every open file (the log written out first), hands the console back and exits with
// exit code 0. Prints nothing and does not wait.
[[noreturn]] inline void EndRun() {
  EndProgram(kNormalExitCode);
}

}  // namespace tarvek
