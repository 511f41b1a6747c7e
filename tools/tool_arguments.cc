/*
 * Sorts argv in one pass into operands, common options and those that the tool's own reader takes.
 */
#include "tools/tool_arguments.h"

namespace tarvek {

ToolArguments ReadToolArguments(int argc, const char* const* argv,
                                const ToolOptionReader& readOption) {
  ToolArguments arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      arguments.operands.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      arguments.help = true;
    } else if (argument == "--version") {
      arguments.version = true;
    } else if (!(readOption && readOption(argument, i)) && arguments.badOption.empty()) {
      // Only the first is kept, but readOption is still called for later options, so that their
      // values do not turn into operands.
      arguments.badOption = argument;
    }
  }
  return arguments;
}

}  // namespace tarvek
