// The program with a worker count of the test's choosing, so that the read-ahead's many-worker
// paths run on a machine of any size: `tarvek_forced_workers COUNT ARGUMENTS...` runs tarvek
// with ARGUMENTS and COUNT workers reading ahead. Built for the tests only; the installed
// program takes its count from the processors alone.

#include <cstdlib>

#include "run/header_read_ahead.h"
#include "run/run_driver.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  tarvek::SetReadAheadWorkerCount(std::atoi(argv[1]));
  // The count stands where the program's name stood: the command tail starts after it.
  tarvek::Run(argc - 1, argv + 1);
}
