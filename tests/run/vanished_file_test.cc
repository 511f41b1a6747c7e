// A listed file that is gone when its header is read: removed while a finding waits, or reached
// through a link whose target was removed. The run ends with "File not found" and leaves the
// disk as it found it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

TEST(VanishedFile, EndsTheRunWithFileNotFoundAndCreatesNothing) {
  struct Case {
    const char* what;
    const char* victim;  // the host name the pass reads after the first finding
    bool link;           // the victim is a link to keep/target.mod, whose target goes
  };
  const Case cases[] = {
      {"removed", "c.mod", false},
      {"link that leads nowhere", "c.mod", true},
      {"removed long host name", "x-ray (final mix).mod", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.MakeDirectory("mods");
    dir.MakeDirectory("keep");
    dir.WriteFile("mods/a.mod", Module("Same", 1));
    dir.WriteFile("mods/b.mod", Module("Same", 1));
    const std::string victim = std::string("mods/") + c.victim;
    if (c.link) {
      dir.WriteFile("keep/target.mod", Module("Target", 2));
      ASSERT_EQ(symlink("../keep/target.mod", dir.Join(victim).c_str()), 0);
    } else {
      dir.WriteFile(victim, Module("Victim", 3));
    }
    PtySession session({.argv = {TARVEK_BINARY, "mods/*.mod"}, .workingDirectory = dir.path()});
    ASSERT_TRUE(session.WaitForText("Press any key . . .")) << session.ScreenText();
    ASSERT_EQ(std::remove(dir.Join(c.link ? "keep/target.mod" : victim).c_str()), 0);
    const std::vector<std::string> before = dir.Names("mods");
    session.SendKeys("x");

    ASSERT_TRUE(session.WaitForText("Press any key to return to system")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("File not found in module TARVEK12 at address "));
    // The prompt empties the keyboard after a pause; a key typed later answers it.
    session.Settle(Timeout{800});
    session.SendKeys("x");
    EXPECT_EQ(session.WaitForExit(), 255);
    EXPECT_EQ(dir.Names("mods"), before);
    // Not even through the link: its target stays gone.
    EXPECT_TRUE(dir.Names("keep").empty());
  }
}

}  // namespace
}  // namespace tarvek::test
