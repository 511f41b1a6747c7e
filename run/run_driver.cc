#include "run/run_driver.h"

#include <new>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/program_end.h"
#include "files/fatal_error.h"
#include "files/listing.h"
#include "run/command_tail.h"
#include "run/comparison_pass.h"
#include "run/end_run.h"
#include "run/help_pages.h"
#include "run/program_options.h"
#include "run/run_setup.h"
#include "run/usage.h"

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer build ends the program at the first report, whatever end the run would
// have had: the program leaves through _exit, which no report would otherwise change. And it
// leaves at once, as the other builds do: the runtime would otherwise wait a second at an exit
// that leaves threads behind (a worker stuck in the host). Here, beside Run, every program
// that runs tarvek's flow has it, the tests' one included.
extern "C" const char* __tsan_default_options() {
  return "halt_on_error=1:exitcode=66:atexit_sleep_ms=0";
}
#endif

namespace tarvek {
namespace {

// The program's name and purpose, five spaces, and the maker's notice.
constexpr std::size_t kTitleLineLength = 77;
constexpr std::string_view kTitleLine =
    "TARVEK v1.2 Checks for duplicate MOD files     (c) 1994 by Quillmoor Software";
static_assert(kTitleLine.size() == kTitleLineLength);

// A run that compared nothing because a specification matched no file: a job run unattended
// over a mistyped or unmounted directory must not pass for one that found no duplicates.
constexpr int kNoMatchExitCode = 1;

// The end of a run whose specification matches no file, where the cursor stands: the normal
// end but for its exit code.
[[noreturn]] void EndWithNoMatch(std::string_view spec) {
  PrintItem(kScreenChannel, "", Separator::EndLine);
  PrintItem(kScreenChannel, "No Files match:  ", Separator::Join);
  PrintItem(kScreenChannel, spec, Separator::EndLine);
  PrintItem(kScreenChannel, "", Separator::EndLine);
  EndProgram(kNoMatchExitCode);
}

// Memory for names, paths and the console's state that cannot be had ends the run like any
// other failure the flow does not test.
[[noreturn]] void OutOfMemory() {
  FatalError(Failure(kOutOfMemory, {}, "the memory the run needs cannot be had"));
}

}  // namespace

void Run(int argc, char** argv) {
  std::set_new_handler(OutOfMemory);
  // The options come before the tail is made: the usage text and the version line need
  // nothing of the console.
  const ProgramArguments arguments = ReadProgramArguments(argc, argv);
  if (arguments.option == ProgramOption::Help) ShowUsage();
  if (arguments.option == ProgramOption::Version) ShowVersion();
  StartConsole();
  NameList sourceNames;
  NameList compareNames;
  const CommandTail commandTail = ReadCommandTail(arguments.operands);
  if (WantsHelp(commandTail.text)) ShowHelp(kTitleLine);
  const RunSetup setup = SetUpRun(commandTail);

  const int sourceCount = FillNameList(sourceNames, setup.asTyped.sourceSpec);
  if (sourceCount == 0) EndWithNoMatch(setup.sourceSpec);
  // The compare list gets a search of its own, also when both specifications are the same.
  const int compareCount = FillNameList(compareNames, setup.asTyped.compareSpec);
  if (compareCount == 0) EndWithNoMatch(setup.compareSpec);

  ClearScreen();
  PrintItem(kScreenChannel, kTitleLine, Separator::EndLine);
  ComparisonPass(setup, sourceNames, sourceCount, compareNames, compareCount);
  MoveCursor(kEndRow, 1);
  EndRun();
}

}  // namespace tarvek
