/*
 * Runs a program with input from a file, from bytes or from a pseudo-terminal, and gathers its
 * output and errors through two pipes. RunProgram prepares the argument and environment lists
 * before the fork, StartChild sets up the child, and Collect reads both pipes in one poll loop,
 * calling Answer after each piece of output. The pipes are read before the child is waited for,
 * since a child blocked on a full pipe would not end.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvek::test {
namespace {

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "run_program: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

// A file descriptor that reads the bytes from the start: an anonymous memory file, so that
// input of any size is ready without a feeding thread.
int InputFromBytes(const std::string& bytes) {
  const int fd = memfd_create("tarvek-stdin", 0);
  if (fd < 0) Die("memfd_create");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) Die("write stdin");
    done += static_cast<std::size_t>(n);
  }
  // The child shares this file offset; without the rewind it would find the end of the file at
  // once.
  if (lseek(fd, 0, SEEK_SET) != 0) Die("lseek stdin");
  return fd;
}

// The input side of the child; terminal receives the master side of a pseudo-terminal.
int OpenInput(const RunOptions& options, int& terminal) {
  // -1 tells Answer that there is nothing to type into, and RunProgram that there is nothing to
  // close.
  terminal = -1;
  // The terminal goes before the bytes and the bytes before the path; with none of them the input
  // is empty.
  if (options.stdinTerminal) {
    int slave = -1;
    if (openpty(&terminal, &slave, nullptr, nullptr, nullptr) != 0) Die("openpty");
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    return slave;
  }
  if (options.stdinBytes) return InputFromBytes(*options.stdinBytes);
  const char* path = options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Die(path);
  return fd;
}

// The pointers stay valid only while words lives unchanged.
std::vector<char*> PointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const RunOptions& options, int input, int output, int errors,
                             char** argv, char** envp) {
  // The copies made by dup2 lack the close-on-exec flag, so these three survive the exec.
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(errors, STDERR_FILENO);
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
    _exit(126);
  }
  // With the signal ignored, which exec preserves, a write beyond a file size limit fails with
  // EFBIG instead of killing the program.
  signal(SIGXFSZ, SIG_IGN);
  for (const auto& [resource, value] : options.limits) {
    // Soft and hard limit are equal, so an unprivileged program cannot raise its limit again.
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0) _exit(126);
  }
  // A null envp passes on the test's own environment; an empty list gives the program none at all.
  if (envp != nullptr) {
    execvpe(argv[0], argv, envp);
  } else {
    execvp(argv[0], argv);
  }
  _exit(127);
}

// Types the answers whose awaited text has shown, in order.
void Answer(const RunOptions& options, pid_t child, int terminal, ProgramResult& result,
            std::size_t& searchFrom) {
  // A loop, as one piece of output may hold several awaited texts.
  while (terminal >= 0 && result.answersGiven < options.answers.size()) {
    const RunOptions::Answer& answer = options.answers[result.answersGiven];
    const std::size_t found = result.output.find(answer.awaited, searchFrom);
    if (found == std::string::npos) return;
    // Each match is used up: with "A? A?" and "A?" awaited twice, the first is found at 0, the
    // search goes on from 2, and the second is found at 3.
    searchFrom = found + answer.awaited.size();
    // The callback and the signal come before the keys, so both can act while the program still
    // waits for its input.
    if (answer.before) answer.before(child);
    if (answer.signal != 0) kill(child, answer.signal);
    if (write(terminal, answer.keys.data(), answer.keys.size()) < 0) Die("write keys");
    ++result.answersGiven;
  }
}

// Reads both pipes to their ends, typing the answers on the way; false when the deadline
// passed first.
bool Collect(const RunOptions& options, pid_t child, int terminal, int output, int errors,
             ProgramResult& result, std::chrono::steady_clock::time_point deadline) {
  std::size_t searchFrom = 0;
  pollfd fds[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.errors};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The pipes are closed on this way out as well, so the caller never closes the read ends.
      for (const pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
      }
      return false;
    }
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) Die("poll");
    for (int k = 0; k < 2; ++k) {
      // poll skips negative descriptors, which is how a pipe that has ended drops out of the loop.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
        // Only standard output is searched for awaited texts.
        if (k == 0) Answer(options, child, terminal, result, searchFrom);
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

ProgramResult RunProgram(const RunOptions& options) {
  // With a prefix, its first word is what exec looks up, and the program becomes one of its
  // arguments.
  std::vector<std::string> words = options.prefix;
  words.push_back(options.program);
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv = PointersTo(words);
  std::vector<std::string> environment = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp = PointersTo(environment);

  int terminal = -1;
  const int input = OpenInput(options, terminal);
  int outputPipe[2];
  int errorPipe[2];
  if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) Die("pipe");

  const pid_t child = fork();
  if (child < 0) Die("fork");
  if (child == 0) {
    StartChild(options, input, outputPipe[1], errorPipe[1], argv.data(),
               options.environment ? envp.data() : nullptr);
  }
  close(input);
  // While the parent held a write end, the reads in Collect would never reach the end of the pipe.
  close(outputPipe[1]);
  close(errorPipe[1]);

  ProgramResult result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  if (!Collect(options, child, terminal, outputPipe[0], errorPipe[0], result, deadline)) {
    // What was gathered before the deadline stays in the result.
    result.timedOut = true;
    kill(child, SIGKILL);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Die("waitpid");
  }
  // Closed only after the child has ended, as closing the master earlier would cut off its input.
  if (terminal >= 0) close(terminal);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::string& workingDirectory) {
  RunOptions options;
  options.arguments = arguments;
  options.workingDirectory = workingDirectory;
  return RunProgram(options);
}

}  // namespace tarvek::test
