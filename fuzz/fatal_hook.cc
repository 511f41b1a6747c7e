#include "fuzz/fatal_hook.h"

#include <source_location>

#include "console/fatal_error.h"

namespace tarvek::fuzz {
namespace {

[[noreturn]] void RaiseFatalError(int number, std::source_location) {
  throw FatalErrorRaised{number};
}

// Installed while the target starts, before libFuzzer calls it with the first input.
[[maybe_unused]] const bool hookInstalled = (SetFatalErrorHook(RaiseFatalError), true);

}  // namespace
}  // namespace tarvek::fuzz
