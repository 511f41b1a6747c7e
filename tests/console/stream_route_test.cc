// The stream routes: the console driver with standard output a pipe and standard input given
// bytes, a file or /dev/null; the bytes and the exit code are checked exactly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek {
namespace {

using test::ProgramResult;
using test::RunOptions;

ProgramResult RunDriver(std::vector<std::string> commands, std::string input = "") {
  RunOptions options;
  options.program = CONSOLE_DRIVER;
  options.arguments = std::move(commands);
  options.stdinBytes = std::move(input);
  return test::RunProgram(options);
}

TEST(StreamRoute, WritesScreenTextAsBytesWithCrLfLineEnds) {
  struct Case {
    std::vector<std::string> commands;
    std::string bytes;
  };
  const Case cases[] = {
      // A CR and an LF inside a text each become the pair; so does the end of line.
      {{"line", "a\\x0Db\\x0Ac", "line", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
      // A clear shows nothing in the stream, and a position move does not break the line.
      {{"text", "one", "clear", "move", "10", "40", "line", "two"}, "onetwo\r\n"},
      // A line end is found wherever it stands in a longer text: in the first eight bytes, in
      // the last byte of nine, in the last of sixteen.
      {{"line", "abcdefg\\x0Dh"}, "abcdefg\r\nh\r\n"},
      {{"line", "abcdefgh\\x0A"}, "abcdefgh\r\n\r\n"},
      {{"line", "abcdefghijklmno\\x0D"}, "abcdefghijklmno\r\n\r\n"},
      // A tab as the seventeenth byte moves to column 25: then 56 more fit in 80 columns.
      {{"text", "abcdefghijklmnop\\x09", "text", std::string(56, 'c'), "line", ""},
       "abcdefghijklmnop\t" + std::string(56, 'c') + "\r\n"},
      // Bytes below 09h move the column by one each, as a glyph does.
      {{"text", "\\x01\\x02\\x03\\x04\\x05\\x06\\x08", "text", std::string(73, 'c'), "line", ""},
       "\x01\x02\x03\x04\x05\x06\x08" + std::string(73, 'c') + "\r\n"},
      // Other control bytes and glyph bytes pass unchanged.
      {{"line", "\\x07\\x0C\\x00\\x80\\xFF"}, std::string("\x07\x0C\x00\x80\xFF\r\n", 7)},
      // The bell is the byte 07h in the stream, in order with the text.
      {{"text", "x", "bell", "line", "y"}, "x\x07y\r\n"},
      // Direct output (the fatal report) is written as given: CR LF stays two bytes.
      {{"text", "x", "direct", "\\x0D\\x0Aok\\x0D\\x0A", "line", "y"}, "x\r\nok\r\ny\r\n"},
      // The stream column passes 80: the next item then starts a new line (the fit rule).
      {{"text", std::string(85, 'a'), "text", "b", "line", ""}, std::string(85, 'a') + "\r\nb\r\n"},
      // The column is an 8-bit count: after 256 bytes it is back at 1, and the next item fits.
      {{"text", std::string(256, 'a'), "text", "b", "line", ""}, std::string(256, 'a') + "b\r\n"},
      // A tab moves the column to the next stop: 7 + 1 + "x" then 66 more fit in 80 columns.
      {{"text", "1234567\\x09x", "text", std::string(71, 'c'), "line", ""},
       "1234567\tx" + std::string(71, 'c') + "\r\n"},
      {{"text", "1234567\\x09x", "text", std::string(72, 'c'), "line", ""},
       "1234567\tx\r\n" + std::string(72, 'c') + "\r\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = RunDriver(c.commands);
    EXPECT_EQ(result.output, c.bytes) << c.commands[1];
    EXPECT_EQ(result.exitCode, 0);
  }
}

TEST(StreamRoute, KeysAreInputBytesAndAnInputAtItsEndHoldsNone) {
  const ProgramResult twoKeys = RunDriver({"line", "ask", "keys", "2", "line", "after"}, "\x1bOz");
  EXPECT_EQ(twoKeys.output, "ask\r\nkey 1B\r\nkey 4F\r\nafter\r\n");
  EXPECT_EQ(twoKeys.exitCode, 0);

  // Past the last byte a poll finds no key, and a wait is answered at once, every time.
  const std::vector<std::string> commands = {"poll",    "poll", "waitkey", "poll",
                                             "waitkey", "line", "after"};
  const ProgramResult oneKey = RunDriver(commands, "k");
  EXPECT_EQ(oneKey.output, "key 6B\r\nno key\r\nno key\r\nafter\r\n");
  EXPECT_EQ(oneKey.exitCode, 0);

  // An empty file, /dev/null and a pipe whose writer has gone are all at their end.
  const std::string ended = "no key\r\nno key\r\nno key\r\nafter\r\n";
  EXPECT_EQ(RunDriver(commands).output, ended);
  RunOptions fromNull;
  fromNull.program = CONSOLE_DRIVER;
  fromNull.arguments = commands;
  EXPECT_EQ(test::RunProgram(fromNull).output, ended);
  RunOptions fromPipe;
  fromPipe.program = "/bin/sh";
  fromPipe.arguments = {"-c", ": | exec \"$0\" \"$@\"", CONSOLE_DRIVER};
  fromPipe.arguments.insert(fromPipe.arguments.end(), commands.begin(), commands.end());
  const ProgramResult piped = test::RunProgram(fromPipe);
  EXPECT_EQ(piped.output, ended);
  EXPECT_EQ(piped.exitCode, 0);
}

TEST(StreamRoute, FatalErrorWritesTheReportAndNoPrompt) {
  const ProgramResult result = RunDriver({"line", "shown", "fatal"}, "k");
  EXPECT_EQ(result.exitCode, 255);
  const std::string report = "shown\r\n\r\nIllegal function call in module TARVEK12 at address ";
  EXPECT_EQ(result.output.substr(0, report.size()), report);
  EXPECT_EQ(result.output.size(), report.size() + 9 + 2);
  EXPECT_EQ(result.output.substr(result.output.size() - 2), "\r\n");
}

// A reader that went away makes the writes fail; the program ends at its end as a writer of a
// pipeline whose reader has gone does, with 141, and says nothing of it.
TEST(StreamRoute, ClosedPipeEndsTheProgramAsAPipelineExpects) {
  RunOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "(\"$0\" line x sleep 300 line y; echo \"exit $?\" >&2) | true",
                       CONSOLE_DRIVER};
  const ProgramResult result = test::RunProgram(options);
  EXPECT_EQ(result.errors, "exit 141\n");
}

// With standard output closed, a file opened later must not take its number: the screen's
// bytes go nowhere and the file holds only its own.
TEST(StreamRoute, ClosedStandardOutputNeverLendsItsNumberToAFile) {
  test::TempDir dir;
  const std::string path = dir.Join("kept.txt");
  RunOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c",           "exec \"$0\" \"$@\" >&-",
                       CONSOLE_DRIVER, "line",
                       "before",       "file",
                       path,           "own bytes",
                       "line",         "after"};
  const ProgramResult result = test::RunProgram(options);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(dir.ReadFileText("kept.txt"), "own bytes");
}

}  // namespace
}  // namespace tarvek
