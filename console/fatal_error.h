#pragma once
// The fatal error report: how tarvek ends a failure that its flow does not test (FatalError,
// files/fatal_error.h). It writes one report line, closes every open file, waits for a key when
// a person is at the console, and ends the program with exit code 255.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "files/error_numbers.h"
#include "files/fatal_error.h"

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

// The report: the error's text, " in module TARVEK12 at address " and the place.
std::string ReportText(int number, ErrorPlace place);

// The report line, byte for byte: CR LF, the report, CR LF.
std::string ReportLine(int number, ErrorPlace place);

// The console's fatal error report, the handler of FatalError (files/fatal_error.h) that
// StartConsole installs: the report line of the failure's error made at `where`, every open
// file closed, the exit prompt at the console, exit code 255. Standard error gets a line that
// names what failed and why: "tarvek: ", the error's text and the failure's detail
// ("tarvek: Path/File access error: /home/ann/mods/DUPS.LOG: Permission denied"), a character
// that would act on a terminal as \xHH; on the display route once the terminal is given back.
// Works before the console is taken. A failure while the files are closed is reported at the
// same place; any other fatal error on the way ends the program at once. Never returns.
[[noreturn]] void ReportFatalError(const Failure& failure, std::source_location where);

}  // namespace tarvek
