#include "run/run_setup.h"

#include "console/log_file.h"
#include "files/error_numbers.h"
#include "files/fatal_error.h"
#include "files/split_path.h"

namespace tarvek {
namespace {

// Drive followed by directory: the text put in front of every listed name.
std::string PathOf(std::string_view spec) {
  const PathParts parts = SplitPath(spec);
  return parts.drive + parts.directory;
}

}  // namespace

RunSetup SetUpRun(const CommandTail& commandTail) {
  TailParts parts = CutCommandTail(commandTail.text);
  // The log's name is an argument of its own: the words after a blank inside a quoted file
  // name ("sanxion (copy).mod") would otherwise name a file to be created.
  if (!LogNameBeginsAnArgument(commandTail, parts)) FatalError(kBadFileName);
  RunSetup setup;
  setup.sourceSpec = std::move(parts.sourceSpec);
  setup.compareSpec = std::move(parts.compareSpec);
  setup.logName = std::move(parts.logName);
  // The log exists, heading and all, before any specification is split or listed.
  if (!setup.logName.empty()) OpenLog(setup.logName);
  setup.sourcePath = PathOf(setup.sourceSpec);
  setup.comparePath = PathOf(setup.compareSpec);
  setup.sameDirectory = setup.sourcePath == setup.comparePath;
  return setup;
}

}  // namespace tarvek
