#pragma once
// tarvek-log: carries the findings of a tarvek log to the host files they name and checks each
// of them again on the whole files, with the options, messages and exit codes of a Linux tool.

namespace tarvek {

// Runs tarvek-log on its arguments (argv[1] onwards: options, then LOG) and returns its exit
// code: 0 when every finding still holds, 1 when any is no longer so or names a file that is
// gone, 2 after a usage error or a log that cannot be read or is no log, each told in one line
// on standard error, and, once the rest is printed, after a finding with a path that tarvek
// refuses or a file that cannot be read (told and left out) or the findings of a log that ends
// inside a line. Only reads: it deletes,
// moves, links and writes nothing but its output. With -C it changes the working directory to DIR.
int TarvekLog(int argc, const char* const* argv);

}  // namespace tarvek
