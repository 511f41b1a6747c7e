#pragma once
// The normal end of the program, shared by the run and the help pages.

#include "console/program_end.h"

namespace tarvek {

inline constexpr int kNormalExitCode = 0;

// Closes every open file (the log written out first), hands the console back and exits with
// exit code 0. Prints nothing and does not wait.
[[noreturn]] inline void EndRun() {
  EndProgram(kNormalExitCode);
}

}  // namespace tarvek
