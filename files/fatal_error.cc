#include "files/fatal_error.h"

#include <unistd.h>

#include <string>
#include <utility>

namespace tarvek {
namespace {

constexpr int kUnhandledExitCode = 255;

// Set by SetFatalErrorHandler, for the whole run. Constant-initialised, so it holds null from
// before any code of the program runs.
constinit FatalErrorHandler installedHandler = nullptr;

}  // namespace

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler) {
  return std::exchange(installedHandler, handler);
}

void FatalError(const Failure& failure, std::source_location where) {
  if (installedHandler != nullptr) installedHandler(failure, where);
  // A program that installed no handler, or one that broke its promise: a plain last word.
  const std::string line = "fatal error " + std::to_string(failure.number) + " at " +
                           where.file_name() + ":" + std::to_string(where.line()) + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  _exit(kUnhandledExitCode);
}

void FatalError(int number, std::source_location where) {
  FatalError(Failure(number), where);
}

}  // namespace tarvek
