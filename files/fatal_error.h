#pragma once
// The end of the program for a failure that its flow does not test. The file services report
// such failures as values (files/failure.h); tarvek's flow ends the program with them here,
// naming the failure and the place of the call that failed, as do the console's own failures.
// What the end shows and how the program then leaves belong to whoever installed the handler at
// start: the console's report for tarvek, a line on standard error for the tools, a check in
// the fuzz targets. So this folder knows nothing of the terminal, and nothing unwinds through
// its code.

#include <source_location>

#include "files/error_numbers.h"
#include "files/failure.h"

namespace tarvek {

// Ends the program for `failure`, met at `where`. It never returns, and it never throws.
using FatalErrorHandler = void (*)(const Failure& failure, std::source_location where);

// Installs the handler for the rest of the run and returns the one installed before (null for
// none).
FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler);

// Ends the program with `failure`, made at `where` (by default the call of FatalError itself;
// operations that can fail pass on the place of their own caller), through the installed
// handler. Without one, or should it return, the program ends at once with exit code 255 and a
// line naming the error on standard error.
[[noreturn]] void FatalError(const Failure& failure,
                             std::source_location where = std::source_location::current());

// FatalError for error `number` with nothing more to tell.
[[noreturn]] void FatalError(int number,
                             std::source_location where = std::source_location::current());

}  // namespace tarvek
