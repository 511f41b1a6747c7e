/*
 * Hands the arguments to the run, which ends the process itself.
 */
#include "run/run_driver.h"

int main(int argc, char** argv) {
  tarvek::Run(argc, argv);
}
