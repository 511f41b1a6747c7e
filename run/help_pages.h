#pragma once
// The two help pages: the command line explained, then the terms of distribution and the
// disclaimer.

#include <string_view>

namespace tarvek {

// Shows page 1, waits for any key, shows page 2 and ends the program normally. Opens and
// creates no file. Never returns.
[[noreturn]] void ShowHelp(std::string_view titleLine);

}  // namespace tarvek
