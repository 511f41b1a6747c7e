/*
 * Hands the command line to TarvekScan and exits with its result.
 */
#include "tools/tarvek_scan.h"

int main(int argc, char** argv) {
  return tarvek::TarvekScan(argc, argv);
}
