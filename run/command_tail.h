#pragma once
// The command tail: the program's arguments as one text in the program's character set, the
// help decision, and the cutting of the tail into the two specifications and the log name.

#include <string>
#include <string_view>

namespace tarvek {

// The arguments argv[1] onwards joined by single spaces, carried into code page 850 (a byte
// that cannot be carried passes through unchanged), stopped at the first carriage return or
// NUL, upper-cased and trimmed of spaces at both ends. Inner spaces stay as they are.
std::string ReadCommandTail(int argc, const char* const* argv);

// Whether the tail asks for the help pages: it is empty or holds a '?' anywhere.
bool WantsHelp(std::string_view commandTail);

// The three texts cut from the tail at its first and second space.
struct TailParts {
  std::string sourceSpec;
  std::string compareSpec;  // ends with the second space when a log name follows
  std::string logName;      // empty when no log is wanted
};

// Cuts a tail that is not empty and neither begins nor ends with a space: no space gives the
// whole tail as both specifications; one space gives the two parts; a second space ends the
// compare specification (the space kept) and everything after it is the log name.
TailParts CutCommandTail(std::string_view commandTail);

}  // namespace tarvek
