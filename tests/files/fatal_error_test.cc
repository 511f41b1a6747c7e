/*
 * Checks how a fatal error ends a process: through the installed handler, or with exit code 255
 * when there is none or it returns. Calls that end the process run in a child whose exit code and
 * output the parent compares, while the handler swap runs in the test process and is undone there.
 */
#include "files/fatal_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <source_location>
#include <string>
#include <string_view>

#include "tests/support/child_process.h"

namespace tarvek {
namespace {

using test::ChildEnd;
using test::RunInChild;

[[noreturn]] void WriteNumberAndLine(const Failure& failure, std::source_location where) {
  const std::string note = std::to_string(failure.number) + ":" + failure.subject + ":" +
                           failure.reason + "@" + std::to_string(where.line());
  (void)!::write(STDOUT_FILENO, note.data(), note.size());
  // Code 3 differs from the fallback's 255, so the parent can tell that this handler ended the
  // child.
  _exit(3);
}

void WriteAndReturn(const Failure&, std::source_location) {
  constexpr std::string_view kNote = "handler returned";
  (void)!::write(STDOUT_FILENO, kNote.data(), kNote.size());
}

TEST(FatalError, EndsThroughTheInstalledHandlerWithItsArguments) {
  const std::source_location where = std::source_location::current();
  const ChildEnd end = RunInChild([&] {
    SetFatalErrorHandler(WriteNumberAndLine);
    FatalError(kBadFileName, where);
  });
  EXPECT_EQ(end.exitCode, 3);
  // The bare number arrives as a Failure with empty subject and reason, so @ directly follows the
  // two colons.
  EXPECT_EQ(end.output, "64::@" + std::to_string(where.line()));
  const ChildEnd detailed = RunInChild([&] {
    SetFatalErrorHandler(WriteNumberAndLine);
    FatalError(Failure(kPathNotFound, "/m/a.mod", "why"), where);
  });
  EXPECT_EQ(detailed.output, "76:/m/a.mod:why@" + std::to_string(where.line()));
}

TEST(FatalError, EndsWith255WithoutAHandlerOrAfterOneThatReturns) {
  EXPECT_EQ(RunInChild([] { FatalError(kPathNotFound); }).exitCode, 255);
  const ChildEnd end = RunInChild([] {
    SetFatalErrorHandler(WriteAndReturn);
    FatalError(kPathNotFound);
  });
  EXPECT_EQ(end.exitCode, 255);
  EXPECT_EQ(end.output, "handler returned");
}

TEST(SetFatalErrorHandler, GivesBackTheHandlerInstalledBefore) {
  const FatalErrorHandler before = SetFatalErrorHandler(WriteNumberAndLine);
  EXPECT_EQ(SetFatalErrorHandler(WriteAndReturn), WriteNumberAndLine);
  // Putting the first handler back keeps this swap from reaching later tests in the same process.
  EXPECT_EQ(SetFatalErrorHandler(before), WriteAndReturn);
}

}  // namespace
}  // namespace tarvek
