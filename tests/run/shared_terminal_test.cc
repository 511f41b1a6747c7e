// The run beside a program that shares its terminal: a pager of the same pipeline, which puts
// the terminal in a mode of its own and takes keys from it while the run waits for one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "tests/run/run_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

// A pager as less is one: once the run's stream has begun (at its first wait for a key), it sets
// the shared terminal to VMIN 1 without line editing, says so, and takes one key from the
// terminal into the file $TAKEN, while it reads the rest of the stream.
constexpr std::string_view kPager = R"(IFS= read -r first
stty -icanon -echo min 1 time 0 </dev/tty
printf 'pager holds the keys\r\n' >/dev/tty
dd bs=1 count=1 </dev/tty of="$TAKEN" 2>/dev/null &
cat >/dev/null
kill $! 2>/dev/null
exit 0)";

std::size_t SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::size_t>(size);
}

// `prefix` runs the program as another user, or is empty. The run finds one duplicate and waits
// for a key there; whichever of the two readers takes a key first gets it, and the pager takes
// one at most, so the run must end after two keys at most, with exit code 0.
void ExpectRunEndsBesideThePager(const std::string& prefix) {
  TempDir dir;
  TempDir side;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  dir.WriteFile("A.MOD", Module("song", 1));
  dir.WriteFile("B.MOD", Module("song", 1));
  const TreeState before = TreeStateOf(dir.path());
  const std::string taken = side.Join("taken");
  PtySession session(
      {.argv = {"/bin/sh", "-c",
                "{ " + prefix + " \"$0\" '*.MOD'; echo \"rc=$?\" >/dev/tty; } | /bin/sh -c \"$1\"",
                TARVEK_BINARY, std::string(kPager)},
       .workingDirectory = dir.path(),
       .environment = {"TAKEN=" + taken}});
  ASSERT_TRUE(session.WaitForText("pager holds the keys")) << session.ScreenText();
  session.SendKeys("k");
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.ScreenText().find("rc=") != std::string::npos || SizeOf(taken) == 1;
  })) << "the run waits in a read that the pager's key left empty\n"
      << session.ScreenText();
  // The pager took the first key: the next one is the run's.
  if (session.ScreenText().find("rc=") == std::string::npos) session.SendKeys("k");
  EXPECT_TRUE(session.WaitForText("rc=0")) << session.ScreenText();
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
}

TEST(SharedTerminal, APagerTakingTheKeysNeverMakesTheRunHang) {
  ExpectRunEndsBesideThePager("");
}

// A terminal of another user cannot be opened again: the program reads the descriptor it
// inherited, made non-blocking for each read alone.
TEST(SharedTerminal, APagerTakingTheKeysOfATerminalThatCannotBeOpenedAgain) {
  ExpectRunEndsBesideThePager("setpriv --reuid=nobody --regid=nogroup --clear-groups");
}

// A pager that quits while the run waits for a key leaves the run nothing to show: the run ends
// at once, as a writer in a pipeline whose reader has gone (141), without a key, the terminal as
// it found it.
TEST(SharedTerminal, ThePagerQuittingDuringAWaitEndsTheRun) {
  TempDir dir;
  dir.WriteFile("A.MOD", Module("song", 1));
  dir.WriteFile("B.MOD", Module("song", 1));
  const TreeState before = TreeStateOf(dir.path());
  // The pager reads up to the wait, then quits.
  PtySession session({.argv = {"/bin/sh", "-c",
                               "{ \"$0\" '*.MOD'; echo \"rc=$?\" >/dev/tty; } | "
                               "{ grep -q 'Press any key'; echo 'pager quit' >/dev/tty; }",
                               TARVEK_BINARY},
                      .workingDirectory = dir.path()});
  EXPECT_TRUE(session.WaitForText("pager quit")) << session.ScreenText();
  EXPECT_TRUE(session.WaitForText("rc=141")) << session.ScreenText();
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_TRUE(session.ModesRestored());
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
}

bool InRawMode(const termios& modes) {
  return (modes.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (modes.c_iflag & IXON) == 0;
}

// Another process puts the terminal back in line mode while the run waits for a key: the run
// takes its raw mode again, so a key alone, unechoed, answers the wait; and at the end the
// terminal keeps the line mode that process gave it (here one with its own kill character).
TEST(SharedTerminal, RawModeIsTakenAgainAfterAnotherProcessChangedTheSettings) {
  TempDir dir;
  dir.WriteFile("A.MOD", Module("song", 1));
  dir.WriteFile("B.MOD", Module("song", 1));
  PtySession session({.argv = {TARVEK_BINARY, "*.MOD"}, .workingDirectory = dir.path()});
  ASSERT_TRUE(session.WaitForText("Press any key")) << session.ScreenText();
  ASSERT_TRUE(InRawMode(session.ModesNow()));
  termios lineMode = session.ModesAtStart();
  constexpr cc_t kOwnKill = 0x0B;
  lineMode.c_cc[VKILL] = kOwnKill;
  session.SetModes(lineMode);
  EXPECT_TRUE(session.WaitUntil([&] { return InRawMode(session.ModesNow()); }));
  session.SendKeys("k");
  EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();
  EXPECT_TRUE(session.ModesRestored());
  EXPECT_EQ(session.ModesNow().c_cc[VKILL], kOwnKill);
}

// A pager that takes the terminal before the run starts, and gives it back in line mode while
// the run waits, as less does when it quits. When it goes on reading, the run takes raw mode
// again and a key without Enter answers the wait; when it quits, the run ends at once. Either
// way the end leaves the terminal in line mode, not in the pager's mode that the run found at
// its start.
TEST(SharedTerminal, ThePagersModeFoundAtStartIsNotGivenBackAfterThePagerGaveItBack) {
  struct Case {
    std::string afterGivingBack;  // what the pager does then
    bool quits;
  };
  for (const Case& c : {Case{"cat >/dev/null", false}, Case{"exit 0", true}}) {
    SCOPED_TRACE(c.afterGivingBack);
    TempDir dir;
    dir.WriteFile("A.MOD", Module("song", 1));
    dir.WriteFile("B.MOD", Module("song", 1));
    const std::string script = R"({ until [ -e PAGER ]; do sleep 0.01; done
    "$0" '*.MOD'; echo "rc=$?" >/dev/tty; } | {
    found=$(stty -g </dev/tty); stty -icanon -echo min 1 </dev/tty; : >PAGER
    IFS= read -r first; stty "$found" </dev/tty; echo 'pager gave back' >/dev/tty
    )" + c.afterGivingBack + "; }";
    PtySession session(
        {.argv = {"/bin/bash", "-c", script, TARVEK_BINARY}, .workingDirectory = dir.path()});
    ASSERT_TRUE(session.WaitForText("pager gave back")) << session.ScreenText();
    if (!c.quits) {
      EXPECT_TRUE(session.WaitUntil([&] { return InRawMode(session.ModesNow()); }));
      session.SendKeys("k");
    }
    EXPECT_TRUE(session.WaitForText(c.quits ? "rc=141" : "rc=0")) << session.ScreenText();
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_TRUE(session.ModesRestored());
  }
}

}  // namespace
}  // namespace tarvek::test
