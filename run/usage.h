#pragma once
// The usage text that --help and -h print: the program's command line the Linux way, for a
// reader of a terminal or a pager, apart from the two help pages of the screen.

namespace tarvek {

// Writes the usage text to standard output and ends the program with exit code 0, before the
// console is taken: no screen, no terminal settings, no file. Never returns.
[[noreturn]] void ShowUsage();

}  // namespace tarvek
