#include "run/run_setup.h"

#include "console/log_file.h"
#include "files/error_numbers.h"
#include "files/fatal_error.h"
#include "files/layer/code_page.h"
#include "files/normalize_path.h"
#include "files/split_path.h"

namespace tarvek {
namespace {

// Drive followed by directory: the text put in front of every listed name.
std::string PathOf(std::string_view spec) {
  const PathParts parts = SplitPath(spec);
  return parts.drive + parts.directory;
}

// Whether two directories typed otherwise are one: both normalise to one path. One that does
// not normalise is no directory to compare with; its listing reports why.
bool NameOneDirectory(std::string_view typedPath, std::string_view otherTypedPath) {
  if (typedPath == otherTypedPath) return true;
  NormalizedPath one;
  NormalizedPath other;
  return !TryNormalizePath(typedPath, one) && !TryNormalizePath(otherTypedPath, other) &&
         one.path == other.path;
}

}  // namespace

RunSetup SetUpRun(const CommandTail& commandTail) {
  TailParts parts = CutCommandTail(commandTail);
  // The log's name is an argument of its own: the words after a blank inside a quoted file
  // name ("sanxion (copy).mod") would otherwise name a file to be created.
  TailParts typed = CutCommandTail(commandTail, TailText::AsTyped);
  if (!LogNameBeginsAnArgument(commandTail, parts)) {
    FatalError(Failure(kBadFileName, Utf8FromCp850(typed.logName),
                       "a log's name is an argument of its own, not the rest of one that holds "
                       "a blank"));
  }
  RunSetup setup;
  setup.sourceSpec = std::move(parts.sourceSpec);
  setup.compareSpec = std::move(parts.compareSpec);
  setup.logName = std::move(parts.logName);
  setup.asTyped.sourceSpec = std::move(typed.sourceSpec);
  setup.asTyped.compareSpec = std::move(typed.compareSpec);
  setup.asTyped.logName = std::move(typed.logName);
  // The log exists, heading and all, before any specification is split or listed.
  if (!setup.logName.empty()) OpenLog(setup.asTyped.logName);
  setup.sourcePath = PathOf(setup.sourceSpec);
  setup.comparePath = PathOf(setup.compareSpec);
  setup.asTyped.sourcePath = PathOf(setup.asTyped.sourceSpec);
  setup.asTyped.comparePath = PathOf(setup.asTyped.compareSpec);
  setup.sameDirectory = setup.sourcePath == setup.comparePath &&
                        NameOneDirectory(setup.asTyped.sourcePath, setup.asTyped.comparePath);
  return setup;
}

}  // namespace tarvek
