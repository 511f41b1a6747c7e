#pragma once
// Restrictions that a forked child (RunInChild, ExpectFatal) puts on itself before the call it
// tests: the permissions of an unprivileged user, and no free file descriptor.

namespace tarvek::test {

// Drops root's privileges for those of the user nobody, so that file permissions apply; a
// process that is not root has none to drop. False when the change fails.
bool BecomeUnprivileged();

// Lowers the descriptor limit to the lowest free descriptor, so that the next open finds no
// handle. False when the limit cannot be set.
bool LeaveNoFreeDescriptor();

}  // namespace tarvek::test
