#pragma once
// For the fuzz targets: a fatal error that a target does not expect is a finding, as a crash is.
// fatal_hook.cc, linked into every target, installs a handler of FatalError
// (files/fatal_error.h) that names the error and aborts, which libFuzzer reports with the input.
// A target that expects some inputs to be refused asks RefusalOf first, so that the refusal
// ends a child process and never the fuzzer.

#include <functional>

namespace tarvek::fuzz {

// Runs call in a forked child process: 0 when it returned, else the number of the fatal error
// it ended with. What the call did is lost with the child, its coverage too.
int RefusalOf(const std::function<void()>& call);

}  // namespace tarvek::fuzz
