#pragma once
// A call that must end the run through the fatal error report: with a given error number,
// reported at the caller's place.

#include <gtest/gtest.h>

#include <functional>
#include <source_location>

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

}  // namespace tarvek::test
