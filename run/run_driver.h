#pragma once
// The run driver: the whole flow of the program from the command tail to its end.

namespace tarvek {

// Runs the program on its arguments (argv[1] onwards). Never returns: every road ends in the
// normal end (exit code 0), the end after a specification that matched no file (exit code 1)
// or the fatal error report (exit code 255).
[[noreturn]] void Run(int argc, char** argv);

}  // namespace tarvek
