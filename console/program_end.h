#pragma once
// The ends of the program, in one place: every end closes every open file (the log written out
// first) and hands the console back before the process exits.

namespace tarvek {

// An end by signal N exits with 128 + N, as a shell reports a process killed by it.
inline constexpr int kSignalExitBase = 128;

// Stops the header reads ahead, then closes every open file: the log first, its last lines
// written out, then every handle the file-system layer still holds. A failure while the log is
// closed is a fatal error.
void CloseEveryFile();

// Hands the console back (cursor shown at the print position, the terminal's settings
// restored, the output stream written out) and exits with exitCode, or with 128 + N once
// SIGTERM or SIGHUP came, whichever end the program reached. Closes nothing. Never returns.
[[noreturn]] void LeaveProgram(int exitCode);

// The end of every run: CloseEveryFile, then LeaveProgram. Never returns.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace tarvek
