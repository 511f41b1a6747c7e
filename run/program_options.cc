#include "run/program_options.h"

#include <string_view>

#include "console/output_stream.h"
#include "run/end_run.h"

namespace tarvek {
namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kHelpOptions[] = {"--help", "-h"};
constexpr std::string_view kVersionOption = "--version";
// The program's name and version, in the form Linux tools print them.
constexpr std::string_view kVersionLine = "tarvek " TARVEK_VERSION "\n";

bool IsHelpOption(std::string_view argument) {
  for (const std::string_view option : kHelpOptions) {
    if (argument == option) return true;
  }
  return false;
}

}  // namespace

ProgramArguments ReadProgramArguments(int argc, const char* const* argv) {
  ProgramArguments arguments;
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded) {
      arguments.operands.push_back(argv[i]);
    } else if (argument == kEndOfOptions) {
      optionsEnded = true;
    } else if (IsHelpOption(argument)) {
      help = true;
    } else if (argument == kVersionOption) {
      version = true;
    } else {
      arguments.operands.push_back(argv[i]);
    }
  }
  // The usage text wins, as a '?' anywhere asks for the help pages whatever else the arguments
  // hold.
  arguments.option = help      ? ProgramOption::Help
                     : version ? ProgramOption::Version
                               : ProgramOption::None;
  return arguments;
}

void ShowVersion() {
  // A line for scripts and people alike: as it is, with a Linux line end, not a screen line.
  StandardOutputStream().WriteRaw(kVersionLine);
  EndRun();
}

}  // namespace tarvek
