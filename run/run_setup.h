#pragma once
// The run set-up: the command tail cut into the two specifications and the log name, the log
// opened and headed, and the two paths with the same-directory flag that the comparison pass
// rests on.

#include <string>
#include <string_view>

#include "run/command_tail.h"

namespace tarvek {

// The texts of the run, as they are shown: cut from the upper-cased tail.
struct RunSetup {
  std::string sourceSpec;
  std::string compareSpec;
  std::string logName;         // empty when no log is wanted
  std::string sourcePath;      // drive and directory of sourceSpec, as split
  std::string comparePath;     // drive and directory of compareSpec, as split
  bool sameDirectory = false;  // the two paths are the same text and name one directory
  // The same texts with their letters as the user typed them: the names the listing, the log
  // and the pass look their files up by, so that a host name typed in full reaches the entry
  // of those bytes.
  struct AsTyped {
    std::string sourceSpec;
    std::string compareSpec;
    std::string logName;
    std::string sourcePath;
    std::string comparePath;
  } asTyped;
};

// Sets up a run from a command tail that does not ask for help. A log name that begins inside
// an argument (the rest of a quoted name with a blank in it) ends the program with error 64
// before anything is created. When a log is named it is created and headed here, before
// anything is listed; its failures end the program. Two paths that are one text upper-cased
// but were typed otherwise are one directory only where both normalise alike: "mods.20242"
// and "Mods.20242" may be two.
RunSetup SetUpRun(const CommandTail& commandTail);

}  // namespace tarvek
