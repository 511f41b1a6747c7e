#include "files/fatal_error.h"

#include <unistd.h>

#include <string>
#include <type_traits>
#include <utility>

namespace tarvek {
namespace {

constexpr int kUnhandledExitCode = 255;

// Set by SetFatalErrorHandler, for the whole run. Constant-initialised, so it holds null from
// before any code of the program runs.
constinit FatalErrorHandler installedHandler = nullptr;

static_assert(std::is_same_v<FatalErrorHandler, decltype(&FatalError)>,
              "a handler takes exactly FatalError's arguments");

}  // namespace

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler) {
  return std::exchange(installedHandler, handler);
}

void FatalError(int number, std::source_location where) {
  if (installedHandler != nullptr) installedHandler(number, where);
  // A program that installed no handler, or one that broke its promise: a plain last word.
  const std::string line = "fatal error " + std::to_string(number) + " at " + where.file_name() +
                           ":" + std::to_string(where.line()) + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  _exit(kUnhandledExitCode);
}

}  // namespace tarvek
