#pragma once
// A scoped change of the test process's working directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace tarvek::test {

// Makes a directory the working directory for the life of the object, and the one before it
// the working directory again at its end.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) != nullptr) previous_ = buffer;
    if (chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
  }
  ~WorkingDirectory() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string previous_;
};

}  // namespace tarvek::test
