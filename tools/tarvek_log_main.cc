/*
 * Hands the command line to TarvekLog and exits with its result.
 */
#include "tools/tarvek_log.h"

int main(int argc, char** argv) {
  return tarvek::TarvekLog(argc, argv);
}
