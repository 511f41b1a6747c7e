// For the fuzz targets: a fatal error is a finding, as a crash is. The targets call the file
// services' cores, which return their refusals as values (files/failure.h), so nothing a target
// calls ends the program on a refusal it expects. Linked into every target, this installs a
// handler of FatalError (files/fatal_error.h) that names the failure and aborts, which libFuzzer
// reports with the input.

#include <cstdio>
#include <cstdlib>
#include <source_location>

#include "files/fatal_error.h"

namespace tarvek::fuzz {
namespace {

[[noreturn]] void AbortOnFatalError(const Failure& failure, std::source_location where) {
  std::fprintf(stderr, "fatal error %d (%s) raised at %s:%u\n", failure.number,
               FailureDetail(failure).c_str(), where.file_name(),
               static_cast<unsigned>(where.line()));
  std::abort();
}

// Installed while the target starts, before libFuzzer calls it with the first input.
[[maybe_unused]] const bool handlerInstalled = (SetFatalErrorHandler(AbortOnFatalError), true);

}  // namespace
}  // namespace tarvek::fuzz
