#include "run/run_driver.h"

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer build ends the program at the first report, whatever end the run would
// have had: the program leaves through _exit, which no report would otherwise change.
extern "C" const char* __tsan_default_options() {
  return "halt_on_error=1:exitcode=66";
}
#endif

int main(int argc, char** argv) {
  tarvek::Run(argc, argv);
}
