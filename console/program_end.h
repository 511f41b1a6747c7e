#pragma once
// The ends of the program, in one place: every end closes every open file (the log written out
// first) and hands the console back before the process exits.

namespace tarvek {

// An end by signal N exits with 128 + N, as a shell reports a process killed by it.
inline constexpr int kSignalExitBase = 128;

// The exit code of an end because standard output refused a write: 141 (128 + SIGPIPE) for a
// pipe whose reader has gone, as a shell pipeline expects of its writers (`tarvek ... | head`);
// 255, the fatal error's code, for any other refusal (a full disk, /dev/full), since the run
// could not show what it found.
int OutputFailureExitCode(int hostError);

// Does what the run asked for before the user may act (SetBeforeUserActs), then closes every
// open file: the log first, its last lines written out, then every handle the file-system layer
// still holds. A failure while the log is closed is a fatal error.
void CloseEveryFile();

// Hands the console back (cursor shown at the print position, the terminal's settings
// restored, the output stream written out) and exits with exitCode, whichever end the program
// reached; with 128 + N once SIGTERM or SIGHUP came; and when standard output refused a write,
// with OutputFailureExitCode instead of a code of a run that ended well (0 or 1), after a line
// on standard error that names the failure (none for a closed pipe). Closes nothing. Never
// returns.
[[noreturn]] void LeaveProgram(int exitCode);

// The end of every run: CloseEveryFile, then LeaveProgram. Never returns.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace tarvek
