#pragma once
// Runs a piece of test code in a forked child process with its standard output captured, so a
// test can watch the program end itself (the fatal error report, its exit code) and can change
// process-wide state (user, limits, mounts, working directory) without touching the test run.

#include <functional>
#include <string>

namespace tarvek::test {

struct ChildEnd {
  int exitCode = -1;   // the child's exit code, or -1 when a signal ended it
  int signal = 0;      // the signal that ended the child, 0 when it exited
  std::string output;  // every byte the child wrote to standard output
};

// Forks, runs body in the child (which exits with code 0 when body returns) and waits for it.
// A child still running after timeoutSeconds is ended by SIGALRM, so a blocking call shows as a
// failure instead of a hang.
ChildEnd RunInChild(const std::function<void()>& body, unsigned timeoutSeconds = 20);

}  // namespace tarvek::test
