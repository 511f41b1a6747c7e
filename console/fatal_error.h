#pragma once
// The fatal error report: the program's one way out of a failure that its flow does not test.
// It writes one report line, closes every open file, waits for a key when a person is at the
// console, and ends the program with exit code 255.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "files/error_numbers.h"

namespace tarvek {

// The text of an error number; "Unprintable error" for a number the table does not hold.
std::string_view ErrorText(int number);

// The place of a failure, written after " at address " as XXXX:XXXX: the source file of the
// failing call (a stable number made from its name) and the line of that call.
struct ErrorPlace {
  uint16_t block = 0;
  uint16_t offset = 0;
};
ErrorPlace PlaceOf(const std::source_location& where);

// The report line, byte for byte: CR LF, the text, " in module TARVEK12 at address ", the
// place, CR LF.
std::string ReportLine(int number, ErrorPlace place);

// Ends the program with the report of error `number`, made at `where` (by default the call of
// FatalError itself; operations that can fail pass on the place of their own caller): the
// report line, every open file closed, the exit prompt at the console, exit code 255. Works
// before the console is taken. A failure while the files are closed is reported at the same
// place; any other fatal error on the way ends the program at once. Never returns.
[[noreturn]] void FatalError(int number,
                             std::source_location where = std::source_location::current());

// A replacement for the report, for a program or a harness that ends a fatal error its own way
// (a tool that reports errors on standard error, the fuzz targets). FatalError calls an
// installed hook first, with its own arguments; the hook ends the program or throws. One that
// returns gets the report as usual. The type is FatalError's own, so a change of FatalError's
// parameters breaks the build of every hook instead of passing it by.
using FatalErrorHook = void (*)(int number, std::source_location where);

// Installs a hook (null removes it) and returns the one installed before.
FatalErrorHook SetFatalErrorHook(FatalErrorHook hook);

}  // namespace tarvek
