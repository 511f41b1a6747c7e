/*
 * Turns inotify events into counts per file. The constructor adds a watch per folder and records
 * the path prefix under its watch descriptor; Take drains the queue and joins that prefix to the
 * name in the event to form the key.
 */
#include "tests/support/file_events.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tarvek::test {

FileEventWatch::FileEventWatch(const std::string& root, const std::vector<std::string>& folders)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) {
    std::perror("inotify_init1");
    std::abort();
  }
  for (const std::string& folder : folders) {
    const std::string path = folder.empty() ? root : root + "/" + folder;
    // Closes without a write are watched too: two opens of one file in a row would otherwise
    // be told as one.
    const int watch =
        inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE | IN_MODIFY | IN_ONLYDIR);
    if (watch < 0) continue;
    folders_[watch] = folder.empty() ? "" : folder + "/";
  }
}

FileEventWatch::~FileEventWatch() {
  close(fd_);
}

FileEvents FileEventWatch::Take() {
  FileEvents events;
  alignas(inotify_event) char buffer[64 * 1024];
  // The descriptor is non-blocking, so an empty queue gives -1 and ends the loop.
  for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      if ((event->mask & IN_Q_OVERFLOW) != 0) ADD_FAILURE() << "file events were lost";
      // An event without a name concerns the watched directory itself. An overflow record also has
      // none, and its wd of -1 must not reach folders_.
      if ((event->mask & IN_ISDIR) != 0 || event->len == 0) continue;
      FileEventCounts& counts = events[folders_[event->wd] + event->name];
      if ((event->mask & IN_OPEN) != 0) ++counts.opens;
      if ((event->mask & IN_CLOSE_WRITE) != 0) ++counts.closesAfterWrite;
      if ((event->mask & IN_MODIFY) != 0) ++counts.modifications;
    }
  }
  return events;
}

}  // namespace tarvek::test
