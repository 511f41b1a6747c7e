#include "console/helper_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "console/signals.h"

namespace tarvek {
namespace {

// Lets go of every descriptor the helper is not to keep: a terminal, a pipe, a socket, and the
// files of a helper that keeps only directories.
void LetGoOfDescriptors(HelperKeeps keeps, int kept) {
  DIR* open = opendir("/proc/self/fd");
  if (open == nullptr) return;
  const int listing = dirfd(open);
  while (const dirent* entry = readdir(open)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd == listing || fd == kept) continue;
    struct stat info {};
    if (fstat(fd, &info) != 0) continue;
    const bool keep = S_ISDIR(info.st_mode) ||
                      (keeps == HelperKeeps::FilesAndDirectories && S_ISREG(info.st_mode));
    if (!keep) close(fd);
  }
  closedir(open);
  // The standard streams stay open, on nothing.
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return;
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(nothing, stream);
  close(nothing);
}

}  // namespace

pid_t ForkHelper(HelperKeeps keeps, int kept) {
  const pid_t program = getpid();
  const pid_t helper = fork();
  if (helper != 0) return helper;
  // Every signal stays with the program, which answers the user; the faults of the helper's
  // own instructions still end it.
  const sigset_t mask = AllButOwnFaults();
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  // Killed with the program; held in the host, it ends when the host answers.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(0);
  LetGoOfDescriptors(keeps, kept);
  return 0;
}

}  // namespace tarvek
