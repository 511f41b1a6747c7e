#pragma once
// For the fuzz targets: every call of FatalError made from the program's libraries throws a
// FatalErrorRaised instead of ending the process, so that a target can take a refusal of bad
// input as the expected outcome it is and check its error number. The link redirects the calls
// (-Wl,--wrap), so nothing in the program changes.

namespace tarvek::fuzz {

struct FatalErrorRaised {
  int number;
};

}  // namespace tarvek::fuzz
