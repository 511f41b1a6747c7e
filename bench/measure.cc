// Runs a command and writes its wall time and peak resident memory to a file, for the whole-run
// benchmark.
//
//   measure RESULT_FILE PROGRAM [ARGUMENT...]
//
// The peak comes from wait4. A child's peak counts the memory of the process it was forked from
// until it runs the new program, so a command started straight from the benchmark's Python would
// show Python's memory; started from this small program it shows its own. Standard input, output
// and error are passed on. RESULT_FILE gets "seconds peak_kib exit_status cpu_seconds", the
// last being the child's user and system time together.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure RESULT_FILE PROGRAM [ARGUMENT...]\n");
    return 2;
  }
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
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("measure: wait4");
    return 2;
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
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
