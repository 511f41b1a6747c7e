#pragma once
// A helper process of the program, for a host call that may never come back (a module's read,
// the log's commit): made by fork, it makes the call in a process of its own, so that the
// program's own process never waits in the host and ends, its exit status with it, whatever
// the host does. The helper holds nothing the user sees or waits on: no terminal, no standard
// stream, no pipe of the program's, no signal but the faults of its own instructions; and it
// ends with the program. What may stay behind is a helper held in the host, which ends by
// itself when the host answers.

#include <sys/types.h>

namespace tarvek {

// What the helper keeps of the program's descriptors besides `kept`: the directories always
// (the file-system layer's, which its reads go through); the regular files too for a helper
// that works on an open file (the log).
enum class HelperKeeps { Directories, FilesAndDirectories };

// Forks a helper. Returns its process id in the program, 0 in the helper, -1 when no process
// can be made (the caller then makes the call itself). The helper must end with _exit.
pid_t ForkHelper(HelperKeeps keeps, int kept = -1);

}  // namespace tarvek
