// Job control end to end: the built program run from an interactive shell with job control in
// a pseudo-terminal, stopped, continued in the foreground and the background, and ended, with
// the terminal's settings and the cursor checked at each step.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>

#include <optional>
#include <string>

#include "tests/run/run_fixture.h"
#include "tests/support/process_state.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

constexpr std::string_view kPrompt = "ready> ";
constexpr std::string_view kWaitText = "Press any key . . .";

bool Raw(const PtySession& session) {
  return (session.ModesNow().c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// The row of the first screen row holding text, 0 when none does.
int RowOf(const PtySession& session, std::string_view text) {
  for (int row = 1; row <= session.rows(); ++row) {
    if (session.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// How many screen rows hold text.
int RowsWith(const PtySession& session, std::string_view text) {
  int rows = 0;
  for (int row = 1; row <= session.rows(); ++row) {
    rows += session.RowText(row).find(text) != std::string::npos ? 1 : 0;
  }
  return rows;
}

// A shell with job control (bash, interactive, no line editing of its own, so the terminal's
// settings at its prompt are those it found, and reporting a job's stop at once) in a
// pseudo-terminal, in a directory where a run
// of two folders finds two duplicates, each waiting for a key.
class JobControl : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("SRC");
    dir_.MakeDirectory("CMP");
    dir_.WriteFile("SRC/A.MOD", Module("song", 1));
    dir_.WriteFile("CMP/A.MOD", Module("song", 1));
    dir_.WriteFile("CMP/B.MOD", Module("song", 1));
    shell_ = std::make_unique<PtySession>(
        PtyOptions{.argv = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-b", "-i"},
                   .workingDirectory = dir_.path(),
                   .environment = {"PS1=" + std::string(kPrompt), "HISTFILE=/dev/null"}});
    ASSERT_TRUE(shell_->WaitForText(kPrompt)) << shell_->ScreenText();
    Type(std::string("'") + TARVEK_BINARY + "' 'SRC\\*.MOD' 'CMP\\*.MOD'\r");
    ASSERT_TRUE(shell_->WaitForText(kWaitText)) << shell_->ScreenText();
    ASSERT_TRUE(shell_->WaitUntil([&] { return (program_ = FirstChildOf(shell_->pid())) != 0; }));
  }
  void TearDown() override {
    if (ProcessState(program_) != '\0') kill(program_, SIGKILL);
  }

  void Type(std::string_view keys) { shell_->SendKeys(keys); }

  // Stopped, the program has given the terminal back: the cursor shown at the print position
  // (below the wait text, where the shell then reports the stop), line mode, no SIGIO.
  void ExpectStoppedAndHandedBack() {
    ASSERT_TRUE(shell_->WaitForText("Stopped")) << shell_->ScreenText();
    EXPECT_EQ(ProcessState(program_), 'T');
    EXPECT_GT(RowOf(*shell_, "Stopped"), RowOf(*shell_, kWaitText)) << shell_->ScreenText();
    EXPECT_TRUE(shell_->CursorVisible());
    EXPECT_TRUE(shell_->ModesRestored());
    EXPECT_EQ(shell_->FileStatusFlags() & O_ASYNC, 0);
  }

  // Brought back with fg, the program takes the terminal again (raw mode, cursor hidden) and
  // draws the whole screen from its model, over what the shell wrote meanwhile. It reads keys
  // through a descriptor of its own: the flags of the one it shares with the shell stay as they
  // were.
  void ExpectTakenAgainAndRedrawn(std::string_view comparing) {
    Type("fg\r");
    ASSERT_TRUE(shell_->WaitUntil([&] {
      return Raw(*shell_) && !shell_->CursorVisible() && RowOf(*shell_, "Stopped") == 0 &&
             RowOf(*shell_, kPrompt) == 0;
    })) << shell_->ScreenText();
    EXPECT_EQ(RowOf(*shell_, ScreenStream::kTitleLine), 1);
    EXPECT_NE(shell_->RowText(9).find(comparing), std::string::npos) << shell_->ScreenText();
    EXPECT_NE(RowOf(*shell_, kWaitText), 0);
    EXPECT_EQ(shell_->FileStatusFlags() & O_ASYNC, 0);
    EXPECT_NE(ProcessState(program_), 'T');
  }

  // The exit code of the program, as the shell reports it.
  void ExpectExitCode(int code) {
    const std::string text = "rc=" + std::to_string(code);
    ASSERT_TRUE(shell_->WaitForText(kPrompt));
    Type("echo rc=$?\r");
    EXPECT_TRUE(shell_->WaitForText(text)) << shell_->ScreenText();
    EXPECT_TRUE(shell_->CursorVisible());
    EXPECT_TRUE(shell_->ModesRestored());
    EXPECT_EQ(shell_->FileStatusFlags() & O_ASYNC, 0);
  }

  TempDir dir_;
  std::unique_ptr<PtySession> shell_;
  pid_t program_ = 0;
};

// SIGTSTP hands the terminal back and stops; fg takes it again where the run was; Ctrl+Z typed
// is a key like any other; a stop from outside (SIGSTOP) is taken back the same way; SIGTERM
// ends the run with 143 and the terminal restored.
TEST_F(JobControl, StopContinueKeyStopAgainAndTerminate) {
  kill(program_, SIGTSTP);
  ExpectStoppedAndHandedBack();
  ExpectTakenAgainAndRedrawn("C:CMP\\A.MOD");

  Type("\x1a");  // Ctrl+Z answers the wait and stops nothing
  ASSERT_TRUE(shell_->WaitUntil([&] {
    return shell_->RowText(9).find("C:CMP\\B.MOD") != std::string::npos;
  })) << shell_->ScreenText();
  EXPECT_NE(ProcessState(program_), 'T');

  kill(program_, SIGSTOP);
  ASSERT_TRUE(shell_->WaitForText("Stopped")) << shell_->ScreenText();
  ExpectTakenAgainAndRedrawn("C:CMP\\B.MOD");

  kill(program_, SIGTERM);
  ExpectExitCode(128 + SIGTERM);
}

// Continued in the background, the program stops again as soon as it would take the terminal
// (SIGTTOU), and neither spins nor hangs: fg brings it back, and the run goes on to its end.
TEST_F(JobControl, ContinuedInTheBackgroundItStopsAgainUntilBroughtBack) {
  kill(program_, SIGTSTP);
  ExpectStoppedAndHandedBack();
  Type("bg\r");
  // The shell reports the second stop, by SIGTTOU.
  ASSERT_TRUE(shell_->WaitUntil([&] { return RowsWith(*shell_, "Stopped") == 2; }))
      << shell_->ScreenText();
  shell_->Settle(Timeout{200});
  EXPECT_EQ(ProcessState(program_), 'T');
  EXPECT_FALSE(Raw(*shell_));

  ExpectTakenAgainAndRedrawn("C:CMP\\A.MOD");
  Type("x");
  ASSERT_TRUE(shell_->WaitUntil([&] {
    return shell_->RowText(9).find("C:CMP\\B.MOD") != std::string::npos;
  })) << shell_->ScreenText();
  Type("x");
  ExpectExitCode(0);
}

// A job killed while stopped in the background (the shell's kill sends SIGCONT with SIGTERM)
// ends with its exit code instead of stopping again at the terminal. The shell now and then
// loses that end (about one run in fifty: bash then reports the job stopped by SIGTTOU once more
// and leaves it unreaped), so the exit code is taken from the kernel when the shell has not
// reaped the program.
TEST_F(JobControl, TerminatedInTheBackgroundItEnds) {
  kill(program_, SIGTSTP);
  ExpectStoppedAndHandedBack();
  Type("bg\r");
  // The shell reports the second stop, by SIGTTOU.
  ASSERT_TRUE(shell_->WaitUntil([&] { return RowsWith(*shell_, "Stopped") == 2; }))
      << shell_->ScreenText();
  Type("kill %1\r");
  const std::string reported = "Exit " + std::to_string(128 + SIGTERM);
  std::optional<int> end;
  ASSERT_TRUE(shell_->WaitUntil([&] {
    end = EndOfUnreaped(program_);
    return end || shell_->ScreenText().find(reported) != std::string::npos;
  })) << shell_->ScreenText();
  if (end) {
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 128 + SIGTERM) << *end;
  } else {
    EXPECT_EQ(ProcessState(program_), '\0');
  }
  EXPECT_TRUE(shell_->ModesRestored());
  EXPECT_EQ(shell_->FileStatusFlags() & O_ASYNC, 0);
}

}  // namespace
}  // namespace tarvek::test
