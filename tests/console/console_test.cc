// The console facade used in-process, as the tests and an early fatal error use it: before
// StartConsole both routes are the streams.

#include "console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/file_channels.h"
#include "console/file_target.h"
#include "console/program_end.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_fatal.h"

namespace tarvek {
namespace {

using test::ExpectFatal;
using test::RunInChild;

TEST(Console, BeforeStartPrintsToTheStreamAndFindsNoKeyAtTheEndOfInput) {
  // A child process, because the body replaces standard input and EndProgram ends the process.
  const test::ChildEnd end = RunInChild([] {
    const int empty = open("/dev/null", O_RDONLY);
    dup2(empty, STDIN_FILENO);
    PrintItem(kScreenChannel, "one\ntwo", Separator::Join);
    PrintItem(kScreenChannel, static_cast<int16_t>(-7), Separator::EndLine);
    ClearScreen();
    SoundBell();
    WriteDirect("\r\nraw\r\n");
    PrintItem(kScreenChannel, PollKey().empty() ? "none" : "a key", Separator::EndLine);
    EndProgram(0);
  });
  EXPECT_EQ(end.exitCode, 0);
  // The line feed inside "one\ntwo" comes out as CR LF, and -7 gets a trailing space. ClearScreen
  // adds no bytes, the bell is \a, and WriteDirect's bytes arrive unchanged.
  EXPECT_EQ(end.output, "one\r\ntwo-7 \r\n\a\r\nraw\r\nnone\r\n");
}

TEST(MoveCursor, OutsideTheScreenIsIllegalFunctionCall) {
  // Each pair breaks just one bound, rows 1 to 25 or columns 1 to 80, so a check of the other
  // coordinate cannot hide a missing one.
  const int outside[][2] = {{26, 5}, {0, 1}, {1, 0}, {1, 81}, {-1, 1}, {1, -80}};
  for (const auto& position : outside) {
    ExpectFatal(kIllegalFunctionCall,
                [&](std::source_location where) { MoveCursor(position[0], position[1], where); });
  }
  // Row 25 and column 80 are still inside, and moving there writes nothing to the stream.
  const test::ChildEnd inside = RunInChild([] {
    MoveCursor(25, 1);
    MoveCursor(1, 80);
  });
  EXPECT_EQ(inside.exitCode, 0);
  EXPECT_EQ(inside.output, "");
}

// Keeps all bytes put into it in order, so a test can compare the exact output.
class RecordingSink : public ByteSink {
 public:
  void Put(std::string_view bytes) override { bytes_ += bytes; }
  std::string bytes_;
};

TEST(PrintItem, FileChannelsTakeOnlyOpenOutputFiles) {
  RecordingSink sink;
  FilePrintTarget file(sink);
  RegisterFileChannel(3, FileMode::Output, &file);
  RegisterFileChannel(4, FileMode::Input, &file);
  RegisterFileChannel(5, FileMode::Binary, &file);
  RegisterFileChannel(6, FileMode::Output, &file);
  UnregisterFileChannel(6);

  PrintItem(3, "log", Separator::NextZone);
  PrintItem(3, static_cast<int16_t>(12), Separator::EndLine);
  // NextZone pads "log" to the 14-column zone: 3 characters and 11 blanks. The number 12 then
  // takes a blank for its sign and one after it.
  EXPECT_EQ(sink.bytes_, "log" + std::string(11, ' ') + " 12 \r\n");

  struct Case {
    Channel channel;
    int error;
  };
  // Channels 0, 256, -5 and the unregistered 7 and 6 give a bad number; 4 and 5 are registered,
  // but not for output, so their mode is at fault.
  const Case cases[] = {{0, kBadFileNameOrNumber},  {256, kBadFileNameOrNumber},
                        {-5, kBadFileNameOrNumber}, {7, kBadFileNameOrNumber},
                        {6, kBadFileNameOrNumber},  {4, kBadFileMode},
                        {5, kBadFileMode}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    ExpectFatal(c.error, [&](std::source_location where) {
      PrintItem(c.channel, "x", Separator::EndLine, where);
    });
  }
  // The channels were registered with the address of the local file, so they are removed before it
  // goes out of scope.
  for (Channel channel : {3, 4, 5}) UnregisterFileChannel(channel);
}

}  // namespace
}  // namespace tarvek
