#include "fuzz/fatal_hook.h"

#include <source_location>

// The linker sends every call of tarvek::FatalError(int, std::source_location) from another
// object file here (the mangled name below); the arguments arrive as they would there.
extern "C" [[noreturn]] void __wrap__ZN6tarvek10FatalErrorEiSt15source_location(
    int number, std::source_location) {
  throw tarvek::fuzz::FatalErrorRaised{number};
}
