#include "run/run_setup.h"

#include "console/log_file.h"
#include "files/split_path.h"
#include "run/command_tail.h"

namespace tarvek {
namespace {

// Drive followed by directory: the text put in front of every listed name.
std::string PathOf(std::string_view spec) {
  const PathParts parts = SplitPath(spec);
  return parts.drive + parts.directory;
}

}  // namespace

RunSetup SetUpRun(std::string_view commandTail) {
  TailParts parts = CutCommandTail(commandTail);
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
