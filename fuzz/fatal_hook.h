#pragma once
// For the fuzz targets: every call of FatalError made from the program's libraries throws a
// FatalErrorRaised instead of ending the process, so that a target can take a refusal of bad
// input as the expected outcome it is and check its error number. The hook is installed
// through FatalError's own hook (console/fatal_error.h) by fatal_hook.cc, which is linked into
// every target and installs it before the fuzzer starts.

namespace tarvek::fuzz {

struct FatalErrorRaised {
  int number;
};

}  // namespace tarvek::fuzz
