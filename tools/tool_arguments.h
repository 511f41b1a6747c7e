#pragma once
// The command line of a companion program (tarvek-dir, tarvek-log), read as Linux tools read
// theirs: options anywhere, "--" ending them, -h/--help and --version in every tool.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek {

struct ToolArguments {
  bool help = false;
  bool version = false;
  std::vector<std::string> operands;
  std::string badOption;  // the first option that is not known
};

// A tool's own options: called with an option and its index in argv, which it moves on past a
// value that it takes; false for an option that it does not know.
using ToolOptionReader = std::function<bool(std::string_view option, int& index)>;

// Reads argv[1] onwards. An argument of "-" or one not beginning with '-' is an operand, as is
// every argument after "--".
ToolArguments ReadToolArguments(int argc, const char* const* argv,
                                const ToolOptionReader& readOption = nullptr);

}  // namespace tarvek
