#pragma once
// A call that must end the run through FatalError: with a given error number, raised at the
// caller's place. Needs nothing of the console, so a test of the file services links without
// the terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <source_location>
#include <string>

#include "files/fatal_error.h"
#include "tests/support/child_process.h"

namespace tarvek::test {

// The line that ExpectFatal's handler writes for a fatal error: its number and its place.
inline std::string FatalErrorNote(int number, const std::source_location& where) {
  return "fatal error " + std::to_string(number) + " at " + where.file_name() + ":" +
         std::to_string(where.line()) + "\n";
}

// Runs call in a child process, handing it the place to report, with a handler of FatalError
// that writes FatalErrorNote and exits with code 255; the child must end so, having written
// nothing else.
inline void ExpectFatal(int number, const std::function<void(std::source_location)>& call,
                        std::source_location where = std::source_location::current()) {
  ChildEnd end = RunInChild([&] {
    SetFatalErrorHandler([](const Failure& raised, std::source_location place) {
      const std::string note = FatalErrorNote(raised.number, place);
      (void)!::write(STDOUT_FILENO, note.data(), note.size());
      _exit(255);
    });
    call(where);
  });
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exitCode, 255);
  EXPECT_EQ(end.output, FatalErrorNote(number, where));
}

}  // namespace tarvek::test
