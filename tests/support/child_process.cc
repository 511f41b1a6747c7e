/*
 * Forks with a pipe in place of the child's standard output, reads that pipe to its end, and only
 * then reaps the child and splits its wait status into exit code or signal.
 */
#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tarvek::test {

ChildEnd RunInChild(const std::function<void()>& body, unsigned timeoutSeconds) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    std::perror("pipe");
    std::abort();
  }
  // Text still buffered here would be copied by fork and flushed by the child as well, into the
  // captured output.
  std::fflush(stdout);
  std::cout.flush();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::abort();
  }
  if (pid == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[1]);
    alarm(timeoutSeconds);
    body();
    std::cout.flush();
    std::fflush(stdout);
    _exit(0);
  }
  // While the parent held this end open, read could never return 0 to end the loop.
  close(pipeEnds[1]);
  ChildEnd end;
  char buffer[4096];
  ssize_t count;
  while ((count = read(pipeEnds[0], buffer, sizeof buffer)) != 0) {
    if (count > 0) {
      end.output.append(buffer, static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace tarvek::test
