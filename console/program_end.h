#pragma once
// The ends of the program, in one place: every end closes every open file (the log written out
// first) and hands the console back before the process exits.

namespace tarvek {

// Closes every open file, hands the console back (cursor shown at the print position, the
// terminal's settings restored) and exits with exitCode. A failure while the log is closed is
// reported through the fatal error report. Never returns.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace tarvek
