#pragma once
// tarvek-scan: the pairs of tarvek's pass over whole trees in one run, each with the whole-file
// verdict of tarvek-log, with the options, messages and exit codes of a Linux tool.

namespace tarvek {

// Runs tarvek-scan on its arguments (argv[1] onwards: options, then PATHs) and returns its exit
// code, as grep's: 0 when it found a pair, 1 when it found none, 2 when an entry could not be
// listed or read (each told in one line on standard error; the rest is still scanned and
// reported), 64 after a usage error. Only reads: it creates, changes and removes nothing.
int TarvekScan(int argc, const char* const* argv);

}  // namespace tarvek
