#pragma once
// tarvek-dir: lists a directory as tarvek sees it, its short names beside its host names, with
// the options, messages and exit codes of a Linux tool.

namespace tarvek {

// Runs tarvek-dir on its arguments (argv[1] onwards: options, then DIRECTORY and PATTERN) and
// returns its exit code: 0 when the listing was printed, also when nothing matches; 1 after an
// error, told in one line on standard error. A listing that the file services refuse ends the
// process there, with that line and exit code 1. Changes the working directory to DIRECTORY.
int TarvekDir(int argc, const char* const* argv);

}  // namespace tarvek
