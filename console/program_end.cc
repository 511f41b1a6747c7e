#include "console/program_end.h"

#include <unistd.h>

#include <cstdio>

#include "console/console.h"
#include "console/log_file.h"
#include "console/signals.h"
#include "files/header_read_ahead.h"
#include "files/layer/dos.h"

namespace tarvek {

void CloseEveryFile() {
  // No header is read ahead past an end.
  StopReadAhead();
  CloseLog();
  dos::CloseAll();
}

void LeaveProgram(int exitCode) {
  ReleaseConsole();
  // Nothing of the program writes through stdio, but a library might have; _exit then skips
  // the destructors of objects that the end may have interrupted.
  std::fflush(nullptr);
  // The end a signal asked for may come at an end that the run reached before its next poll.
  const int signal = PendingEndSignal();
  _exit(signal != 0 ? kSignalExitBase + signal : exitCode);
}

void EndProgram(int exitCode) {
  CloseEveryFile();
  LeaveProgram(exitCode);
}

}  // namespace tarvek
