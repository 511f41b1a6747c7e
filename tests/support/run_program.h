#pragma once
// Runs the built program (or any command) as a child process for end-to-end tests: arguments,
// working directory, standard input from given bytes, a file or /dev/null, standard output and
// standard error captured as bytes, the exit code. Standard output is a pipe, so the program
// takes the stream route for its screen.

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvek::test {

struct RunOptions {
  // argv[1] onwards; each is passed as one argument, exactly as given (no shell).
  std::vector<std::string> arguments;
  // The child's working directory; empty keeps the test's own.
  std::string workingDirectory;
  // Standard input: these bytes (read to their end, then end of input), else the file at
  // stdinPath, else /dev/null.
  std::optional<std::string> stdinBytes;
  std::string stdinPath;
  // Standard input is a pseudo-terminal instead (the program's keyboard route, with standard
  // output still a pipe). No key is typed on it except the answers below.
  bool stdinTerminal = false;
  // With stdinTerminal: each answer's keys are typed once standard output has shown its
  // awaited text, searched after the text that the previous answer awaited. Before the keys,
  // `before` is called with the program's process id (to change files while it waits, say),
  // and `signal`, when not 0, is sent to the program.
  struct Answer {
    std::string awaited;
    std::string keys;
    std::function<void(pid_t)> before = nullptr;
    int signal = 0;
  };
  std::vector<Answer> answers;
  // Replaces the whole environment ("NAME=value" each) when set; otherwise it is inherited.
  std::optional<std::vector<std::string>> environment;
  // Resource limits set in the child before it starts, e.g. {RLIMIT_FSIZE, 1024}. SIGXFSZ is
  // ignored in the child, so a write past RLIMIT_FSIZE fails with EFBIG instead of killing it.
  std::vector<std::pair<int, rlim_t>> limits;
  // Words put in front of the program, e.g. {"setpriv", "--reuid=nobody", ...}; searched in
  // PATH.
  std::vector<std::string> prefix;
  // The program to run; the built tarvek by default.
  std::string program = TARVEK_BINARY;
  // The child is killed after this many seconds and the result marks it as timed out.
  int timeoutSeconds = 30;
};

// Words for RunOptions::prefix that run the program as the unprivileged user nobody, for whom
// file permissions apply even when the tests run as root.
inline const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                                   "--clear-groups"};

struct ProgramResult {
  std::string output;  // every byte written to standard output
  std::string errors;  // every byte written to standard error
  int exitCode = -1;   // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended it, 0 when it exited
  bool timedOut = false;
  std::size_t answersGiven = 0;  // how many answers were typed
};

// Runs the program and waits for it to end; aborts the test program when it cannot be started.
// The pseudo-terminal of stdinTerminal stays open until the program has ended.
ProgramResult RunProgram(const RunOptions& options);

// Shorthand: the program with these arguments in this directory, standard input /dev/null.
ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::string& workingDirectory);

}  // namespace tarvek::test
