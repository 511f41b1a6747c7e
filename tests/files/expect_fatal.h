#pragma once
// Checks for the file services' tests: a call that must end the run with a given error number,
// reported at the caller's place, and a scoped change of the working directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <source_location>
#include <string>

#include "console/fatal_error.h"
#include "tests/support/child_process.h"

namespace tarvek::test {

// Runs call in a child process, handing it the place to report; the child must end with exit
// code 255 and exactly the report line of `number` at that place on standard output.
inline void ExpectFatal(int number, const std::function<void(std::source_location)>& call,
                        std::source_location where = std::source_location::current()) {
  ChildEnd end = RunInChild([&] { call(where); });
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exitCode, 255);
  EXPECT_EQ(end.output, ReportLine(number, PlaceOf(where)));
}

// Makes a directory the working directory for the life of the object.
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
