#pragma once
// What the kernel tells an inotify watcher about the files of a few directories while a test
// runs a program: how often each file was opened, closed after an open for writing, and
// modified. Synchronisers, music libraries and on-access scanners act on the same events.
// The kernel tells two events in a row that are alike (two opens of one file by two threads,
// say) as one, so a count is exact only where such events cannot meet.

#include <map>
#include <string>
#include <vector>

namespace tarvek::test {

struct FileEventCounts {
  int opens = 0;
  int closesAfterWrite = 0;  // closes of a descriptor opened for writing, written or not
  int modifications = 0;
};

// Files by their folder ("" or "SUB/") and name; directories themselves are left out.
using FileEvents = std::map<std::string, FileEventCounts>;

class FileEventWatch {
 public:
  // Watches the directory `root` and its folders (relative names, "" for root itself); a folder
  // that is not there is not watched. Aborts the test program when the kernel gives no watcher.
  FileEventWatch(const std::string& root, const std::vector<std::string>& folders);
  ~FileEventWatch();
  FileEventWatch(const FileEventWatch&) = delete;
  FileEventWatch& operator=(const FileEventWatch&) = delete;

  // The events since the watch began or since the last call.
  FileEvents Take();

 private:
  int fd_;
  std::map<int, std::string> folders_;
};

}  // namespace tarvek::test
