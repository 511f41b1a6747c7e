/*
 * Each function changes the calling process itself and reports failure by returning false.
 */
#include "restricted_child.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarvek::test {

bool BecomeUnprivileged() {
  if (::geteuid() != 0) return true;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return false;
  // The uid goes last: without root's rights the groups could no longer be changed.
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
         ::setuid(nobody->pw_uid) == 0;
}

bool LeaveNoFreeDescriptor() {
  const int probe = ::dup(STDIN_FILENO);
  if (probe < 0) return false;
  ::close(probe);
  // If the lowest free descriptor is 5, only 0 to 4 stay allowed, all in use.
  const rlimit limit{static_cast<rlim_t>(probe), static_cast<rlim_t>(probe)};
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace tarvek::test
