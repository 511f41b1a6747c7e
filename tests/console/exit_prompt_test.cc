// The end of the program after a fatal error, as a person at the terminal and a script with
// redirected output see it.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek {
namespace {

using test::PtySession;
using test::TempDir;
using namespace std::chrono_literals;

constexpr std::string_view kReportText = "Bad file mode in module TARVEK12 at address ";
constexpr std::string_view kPrompt = "Press any key to return to system";

TEST(ExitPrompt, WaitsForAKeyTypedAfterItAndHandsTheTerminalBack) {
  TempDir dir;
  // The keyboard named as the log is a fatal error during the set-up.
  test::PtyOptions options;
  options.argv = {TARVEK_BINARY, "A.MOD", "B.MOD", "KYBD:"};
  options.workingDirectory = dir.path();
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(kPrompt)) << session.ScreenText();
  // A key typed as the prompt appears, within the pause, is emptied out with the buffer.
  session.SendKeys("x");
  session.Settle(800ms);

  // The report line stands above the prompt, an empty line between them, each at the start of
  // its own line.
  int promptRow = 0;
  for (int row = 3; row <= session.rows() && promptRow == 0; ++row) {
    if (session.TextAt(row, 1, kPrompt.size()) == kPrompt) promptRow = row;
  }
  ASSERT_NE(promptRow, 0) << session.ScreenText();
  // Still waiting: the line end that follows the answered prompt has not come.
  EXPECT_EQ(session.CursorRow(), promptRow) << "a key typed within the pause answered the prompt";
  EXPECT_EQ(session.TextAt(promptRow - 2, 1, kReportText.size()), kReportText)
      << session.ScreenText();

  // What failed and why is told on standard error, here the same terminal, only once it is
  // given back.
  constexpr std::string_view kDetail = "tarvek: Bad file mode: KYBD: the keyboard takes no log";
  EXPECT_EQ(session.ScreenText().find(kDetail), std::string::npos) << session.ScreenText();
  session.SendKeys("y");
  EXPECT_EQ(session.WaitForExit(), 255);
  EXPECT_TRUE(session.ModesRestored());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.TextAt(promptRow + 1, 1, kDetail.size()), kDetail) << session.ScreenText();
  EXPECT_EQ(session.CursorRow(), promptRow + 2);
}

TEST(ExitPrompt, IsNotShownWhenOutputIsRedirected) {
  TempDir dir;
  const test::ProgramResult result = test::RunProgram({"A.MOD", "B.MOD", "KYBD:"}, dir.path());
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output.find(kPrompt), std::string::npos);
  EXPECT_EQ(result.output.substr(0, 2 + kReportText.size()), "\r\n" + std::string(kReportText));
}

}  // namespace
}  // namespace tarvek
