/*
 * Hands the command line to TarvekDir and exits with its result.
 */
#include "tools/tarvek_dir.h"

int main(int argc, char** argv) {
  return tarvek::TarvekDir(argc, argv);
}
