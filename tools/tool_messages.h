#pragma once
// What the companion programs (tarvek-dir, tarvek-log) write as Linux tools do: their output on
// standard output, checked, and each complaint as one line on standard error.

#include <string_view>

namespace tarvek {

// One line on standard error: "PROGRAM: SUBJECT: MESSAGE", the subject as escaped host text and
// left out when empty.
void Complain(std::string_view program, std::string_view subject, std::string_view message);

// A complaint about the command line, and the line that points to the help.
void ComplainOfUsage(std::string_view program, std::string_view message);

// ComplainOfUsage about an option that is not known.
void ComplainOfOption(std::string_view program, std::string_view option);

// Writes text to standard output and flushes it. False after a failed write, which is told as
// "PROGRAM: write error: REASON".
bool PrintOut(std::string_view program, std::string_view text);

}  // namespace tarvek
