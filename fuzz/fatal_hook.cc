#include "fuzz/fatal_hook.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <source_location>

#include "files/fatal_error.h"
#include "files/layer/retry_interrupted.h"

namespace tarvek::fuzz {
namespace {

// A fatal error's number as the exit code of the child that RefusalOf runs it in.
constexpr int kReturned = 0;

[[noreturn]] void AbortOnFatalError(int number, std::source_location where) {
  std::fprintf(stderr, "fatal error %d raised at %s:%u\n", number, where.file_name(),
               static_cast<unsigned>(where.line()));
  std::abort();
}

[[noreturn]] void ExitWithNumber(int number, std::source_location) {
  _exit(number);
}

// Installed while the target starts, before libFuzzer calls it with the first input.
[[maybe_unused]] const bool handlerInstalled = (SetFatalErrorHandler(AbortOnFatalError), true);

}  // namespace

int RefusalOf(const std::function<void()>& call) {
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    SetFatalErrorHandler(ExitWithNumber);
    call();
    _exit(kReturned);
  }
  int status = 0;
  const pid_t waited = dos::RetryInterrupted([&] { return waitpid(child, &status, 0); });
  if (waited != child || !WIFEXITED(status)) std::abort();
  return WEXITSTATUS(status);
}

}  // namespace tarvek::fuzz
