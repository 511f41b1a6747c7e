/*
 * Checks the report of a fatal error, first its pieces and then the whole way out of the program.
 * The line, the texts and the place are compared directly in the test process. Ending the program
 * would end the test run too, so those cases run in a child process, whose exit code and output
 * are examined afterwards. They build the expected output with ReportLine and PlaceOf, so the
 * literal wording is pinned only by the table tests.
 */
#include "console/fatal_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <source_location>
#include <string>

#include "console/console.h"
#include "tests/support/child_process.h"

namespace tarvek {
namespace {

using test::ChildEnd;
using test::RunInChild;

TEST(ReportLine, IsTheTextModuleAndPlaceBetweenLineEnds) {
  struct Case {
    int number;
    ErrorPlace place;
    const char* line;
  };
  // Block and offset are each padded to four upper-case hexadecimal digits: 0x00AB prints as 00AB,
  // and a zero place as 0000:0000. Numbers 1 and 255 have no text of their own.
  const Case cases[] = {
      {5,
       {0x1234, 0x00AB},
       "\r\nIllegal function call in module TARVEK12 at address 1234:00AB\r\n"},
      {61, {0xABCD, 0xEF09}, "\r\nDisk full in module TARVEK12 at address ABCD:EF09\r\n"},
      {58, {0, 0}, "\r\nFile already exists in module TARVEK12 at address 0000:0000\r\n"},
      {1, {0xFFFF, 0xFFFF}, "\r\nUnprintable error in module TARVEK12 at address FFFF:FFFF\r\n"},
      {255, {0x0001, 0x0010}, "\r\nUnprintable error in module TARVEK12 at address 0001:0010\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportLine(c.number, c.place), c.line) << c.number;
}

TEST(ErrorText, HoldsEveryNumberTheProgramRaises) {
  struct Case {
    int number;
    const char* text;
  };
  // The last three rows cover the fallback: zero, a gap between listed numbers (56) and a negative
  // number.
  const Case cases[] = {
      {5, "Illegal function call"},
      {7, "Out of memory"},
      {14, "Out of string space"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {80, "Feature removed"},
      {0, "Unprintable error"},
      {56, "Unprintable error"},
      {-1, "Unprintable error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
}

TEST(PlaceOf, IsTheSameBlockForOneFileAndTheLineAsOffset) {
  // These two declarations must stay on adjacent lines, because the second offset is expected to
  // be exactly one more than the first.
  const std::source_location here = std::source_location::current();
  const std::source_location below = std::source_location::current();
  EXPECT_EQ(PlaceOf(here).block, PlaceOf(below).block);
  EXPECT_EQ(PlaceOf(here).offset, here.line());
  EXPECT_EQ(PlaceOf(below).offset, here.line() + 1);
}

// Standard input from /dev/null, so that the console takes the stream routes.
void WithoutTerminal() {
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::dup2(null, STDIN_FILENO);
  ::close(null);
}

TEST(ReportFatalError, ReportsAtTheCallersPlaceAndEndsWith255BeforeTheConsoleIsTaken) {
  const std::source_location where = std::source_location::current();
  // The place is captured before the child starts, so parent and child name the same line.
  const ChildEnd end = RunInChild([&] { ReportFatalError(Failure(kDiskNotReady), where); });
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exitCode, 255);
  EXPECT_EQ(end.output, ReportLine(kDiskNotReady, PlaceOf(where)));
}

TEST(ReportFatalError, IsTheHandlerOfFatalErrorOnceTheConsoleIsTaken) {
  const std::source_location where = std::source_location::current();
  const ChildEnd end = RunInChild([&] {
    WithoutTerminal();
    // Standard input must already be replaced here, or the console could find a terminal. The body
    // sets no handler itself.
    StartConsole();
    PrintItem(kScreenChannel, "Comparing..:  ", Separator::Join);
    PrintItem(kScreenChannel, "C:\\A.MOD", Separator::EndLine);
    PrintItem(kScreenChannel, "half a line", Separator::Join);
    FatalError(kIllegalFunctionCall, where);
  });
  EXPECT_EQ(end.exitCode, 255);
  // Join leaves the last line open, so the line end that begins the report is what closes "half a
  // line".
  EXPECT_EQ(end.output, "Comparing..:  C:\\A.MOD\r\nhalf a line" +
                            ReportLine(kIllegalFunctionCall, PlaceOf(where)));
}

}  // namespace
}  // namespace tarvek
