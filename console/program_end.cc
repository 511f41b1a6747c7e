#include "console/program_end.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/log_file.h"
#include "console/output_stream.h"
#include "console/signals.h"
#include "files/layer/dos.h"

namespace tarvek {

void CloseEveryFile() {
  // No header is read ahead past an end.
  BeforeUserMayAct();
  CloseLog();
  dos::CloseAll();
}

namespace {

// The codes of the ends a run may reach while its output is lost: the normal end and the end
// after "No Files match".
constexpr int kEndsThatWentWell[] = {0, 1};

// The exit code of an end that standard output failed, and its line on standard error.
int ExitCodeAfterOutputFailure(int exitCode, int failure) {
  if (failure != EPIPE) WarnOnStandardError(std::string("write error: ") + std::strerror(failure));
  for (const int wentWell : kEndsThatWentWell) {
    if (exitCode == wentWell) return OutputFailureExitCode(failure);
  }
  return exitCode;
}

}  // namespace

int OutputFailureExitCode(int hostError) {
  constexpr int kFailedRunExitCode = 255;
  return hostError == EPIPE ? kSignalExitBase + SIGPIPE : kFailedRunExitCode;
}

void LeaveProgram(int exitCode) {
  ReleaseConsole();
  // Nothing of the program writes through stdio, but a library might have; _exit then skips
  // the destructors of objects that the end may have interrupted.
  std::fflush(nullptr);
  // The end a signal asked for may come at an end that the run reached before its next poll.
  const int signal = PendingEndSignal();
  if (signal != 0) _exit(kSignalExitBase + signal);
  // Standard output may have failed at the last writing out, in ReleaseConsole.
  const int failure = StandardOutputStream().failure();
  _exit(failure != 0 ? ExitCodeAfterOutputFailure(exitCode, failure) : exitCode);
}

void EndProgram(int exitCode) {
  CloseEveryFile();
  LeaveProgram(exitCode);
}

}  // namespace tarvek
