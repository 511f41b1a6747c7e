#pragma once
// What /proc tells of a process that a test started, without waiting for it or reaping it.

#include <sys/types.h>

#include <optional>

namespace tarvek::test {

// The state letter of a process: R running, S sleeping, T stopped, Z ended and not yet reaped;
// 0 once it is gone.
char ProcessState(pid_t pid);

// How a process that ended and is not yet reaped ended, as waitpid would tell it; nullopt while
// it runs, and once it is gone.
std::optional<int> EndOfUnreaped(pid_t pid);

// The first child of a process (as a shell's job), 0 while it has none.
pid_t FirstChildOf(pid_t parent);

}  // namespace tarvek::test
