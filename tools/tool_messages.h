#pragma once
// What the companion programs (tarvek-dir, tarvek-log, tarvek-scan) write as Linux tools do:
// their output on standard output, checked, and each complaint as one line on standard error.

#include <optional>
#include <string_view>

#include "tools/tool_arguments.h"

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

// The exit codes with which a companion answers the options every companion takes.
struct CommonOptionCodes {
  int success = 0;
  int trouble = 1;  // the help or the version could not be written
  int usage = 1;    // an option the tool does not know
};

// Answers -h/--help with `usage` and --version with `version` on standard output, and an option
// the tool does not know with a usage complaint, in that order, as each companion does. Returns
// the exit code when one of them ends the program; nullopt when the tool goes on with its work.
std::optional<int> AnswerCommonOptions(std::string_view program, const ToolArguments& arguments,
                                       std::string_view usage, std::string_view version,
                                       const CommonOptionCodes& codes);

}  // namespace tarvek
