// A listed file that is gone when its header is read: removed while a finding waits, or reached
// through a link whose target was removed, or gone with its directory. The run ends with "File
// not found", or "Path not found" when the directory is gone, and leaves the disk as it found it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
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

// The directory of the listed files, or one above it, removed while a finding waits: the next
// read ends the run with "Path not found", as a path typed to a missing directory does. A
// directory made again in its place is there but holds no such file: "File not found". The same
// with every header read by the pass itself and with workers reading ahead.
TEST(VanishedDirectory, EndsTheRunWithPathNotFound) {
  struct Case {
    const char* what;
    const char* removed;  // the tree removed during the wait
    bool madeAgain;       // an empty directory of that name made at once
    const char* report;
  };
  const Case cases[] = {
      {"the files' directory removed", "top/mods", false, "Path not found"},
      {"a directory above it removed", "top", false, "Path not found"},
      {"removed and made again, empty", "top/mods", true, "File not found"},
  };
  for (const Case& c : cases) {
    for (const bool oneProcessor : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (oneProcessor ? ", one processor" : ", all processors"));
      TempDir dir;
      dir.MakeDirectory("top/mods");
      dir.WriteFile("top/mods/a.mod", Module("Same", 1));
      dir.WriteFile("top/mods/b.mod", Module("Same", 1));
      dir.WriteFile("top/mods/c.mod", Module("Other", 2));
      RunOptions options;
      options.arguments = {"top/mods/*.mod"};
      options.workingDirectory = dir.path();
      options.stdinTerminal = true;
      options.answers = {{"Press any key . . . ", "x", [&](pid_t) {
                            RemoveTree(dir.Join(c.removed));
                            if (c.madeAgain) dir.MakeDirectory(c.removed);
                          }}};
      if (oneProcessor) options.prefix = {"taskset", "-c", "0"};
      const ProgramResult run = RunProgram(options);
      EXPECT_EQ(run.exitCode, 255) << run.output;
      EXPECT_TRUE(EndsWithReport(run.output, c.report)) << run.output;
      // Nothing is made anew in place of what went.
      if (c.madeAgain) {
        EXPECT_TRUE(dir.Names(c.removed).empty());
      } else {
        EXPECT_FALSE(std::filesystem::exists(dir.Join(c.removed)));
      }
    }
  }
}

}  // namespace
}  // namespace tarvek::test
