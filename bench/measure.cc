// Runs a command and writes its wall time, processor time and peak resident memory to a file,
// for the whole-run benchmark.
//
//   measure RESULT_FILE PROGRAM [ARGUMENT...]
//
// The figures are those of the command's whole tree of processes, its helpers included (tarvek
// reads its headers in a process of its own, which it does not wait for): this program takes
// them in as their reaper once the command has ended (PR_SET_CHILD_SUBREAPER), and waits for
// them all. A child's peak counts the memory of the process it was forked from until it runs
// the new program, so a command started straight from the benchmark's Python would show
// Python's memory; started from this small program it shows its own. Standard input, output and
// error are passed on. RESULT_FILE gets "seconds peak_kib exit_status cpu_seconds": the wall
// time to the command's end, the largest peak of any of its processes, the command's exit
// status, and the user and system time of all of them together.

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure RESULT_FILE PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("measure: fork");
    return 2;
  }
  if (child == 0) {
    execv(argv[2], argv + 2);
    std::perror("measure: exec");
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    std::perror("measure: waitpid");
    return 2;
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
  // The command's helpers, left to this program when it ended.
  while (wait(nullptr) > 0 || errno == EINTR) {
  }
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  std::FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr) {
    std::perror("measure: result file");
    return 2;
  }
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const double cpuSeconds =
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::fprintf(result, "%.6f %ld %d %.6f\n", seconds.count(), usage.ru_maxrss, exitStatus,
               cpuSeconds);
  std::fclose(result);
  return 0;
}
