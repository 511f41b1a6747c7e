#pragma once
// The options that Linux users type, taken from the arguments before the command tail is made
// of the rest: --help and -h ask for the usage text, --version for the version line, and --
// ends the options. Only a whole argument, written exactly so, is an option; every other
// argument, one that begins with '-' included, is a specification or a part of the log's name.

#include <cstdint>
#include <vector>

namespace tarvek {

enum class ProgramOption : uint8_t { None, Help, Version };

struct ProgramArguments {
  // Help when --help or -h is among the options, else Version when --version is, else None.
  ProgramOption option = ProgramOption::None;
  // The arguments that are no option, in their order: those before and after the options, and
  // every one after the first "--" (which is dropped), as written.
  std::vector<const char*> operands;
};

// Sorts the arguments argv[1] onwards into options and operands.
ProgramArguments ReadProgramArguments(int argc, const char* const* argv);

// Writes the version line ("tarvek 1.2") to standard output and ends the program with exit
// code 0, before the console is taken: no screen, no terminal settings, no file. Never returns.
[[noreturn]] void ShowVersion();

}  // namespace tarvek
