// Runs that end under a fault: a full disk, a read error, SIGTERM and SIGHUP, the break key, a
// key abort, a fatal error with the log open, standard output closed or a broken pipe. Whatever
// the end, the terminal gets its settings back with the cursor shown, the log holds every line
// logged before the end and no broken line, the exit code is the documented one, and no module
// file changed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

constexpr int kFatalExitCode = 255;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDuplicateLabel = "Duplicates....: ";
constexpr std::string_view kPossibleLabel = "Possible Dupes: ";
constexpr std::string_view kExitPrompt = "Press any key to return to system";
// Keys typed before the prompt's pause has passed are emptied away with the keyboard buffer.
constexpr Timeout kPromptPause{800};

// Every module file of a directory: its bytes and its modification time.
struct FileState {
  std::vector<uint8_t> bytes;
  timespec modified{};
};
using Snapshot = std::map<std::string, FileState>;

Snapshot TakeSnapshot(const TempDir& dir) {
  Snapshot snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename();
    if (!name.ends_with(".MOD")) continue;
    struct stat status {};
    EXPECT_EQ(lstat(entry.path().c_str(), &status), 0);
    snapshot[name] = {entry.is_symlink() ? std::vector<uint8_t>{} : dir.ReadFile(name),
                      status.st_mtim};
  }
  return snapshot;
}

void ExpectUnchanged(const Snapshot& before, const TempDir& dir) {
  const Snapshot after = TakeSnapshot(dir);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, state] : before) {
    const FileState& now = after.at(name);
    EXPECT_EQ(now.bytes, state.bytes) << name << " changed";
    EXPECT_TRUE(now.modified.tv_sec == state.modified.tv_sec &&
                now.modified.tv_nsec == state.modified.tv_nsec)
        << name << " has a new modification time";
  }
}

// The finding lines of a log, after checking that it is the heading and whole lines only.
std::vector<std::string> FindingLines(const std::string& log) {
  std::vector<std::string> lines;
  if (log.size() < kLogHeading.size() || !IsLogHeading(log.substr(0, kLogHeading.size()))) {
    ADD_FAILURE() << "no log heading in \"" << log << "\"";
    return lines;
  }
  EXPECT_TRUE(log.ends_with(kLineEnd)) << "the log ends in a broken line: \"" << log << "\"";
  std::size_t start = kLogHeading.size();
  while (start < log.size()) {
    std::size_t end = log.find(kLineEnd, start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    EXPECT_TRUE(line.starts_with(kDuplicateLabel) || line.starts_with(kPossibleLabel))
        << "not a finding line: \"" << line << "\"";
    lines.push_back(line);
    start = end + kLineEnd.size();
  }
  return lines;
}

// The console is handed back whatever the end: the terminal's settings, a visible cursor, and
// none of the file status flags the keyboard used left on the terminal it shares.
void ExpectConsoleHandedBack(const PtySession& session) {
  EXPECT_TRUE(session.ModesRestored());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.FileStatusFlags() & (O_ASYNC | O_NONBLOCK), 0);
}

// The module names of a collection in directory order, the host names being short names.
std::string ModuleName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "M%03d.MOD", index);
  return name;
}

// A collection of `count` small modules in directory order M000.MOD, M001.MOD, ...: in each ten,
// the second is a copy of the first and the third a retitled copy, so findings come all
// through the pass; the last module is one of a kind.
void WriteCollection(const TempDir& dir, int count) {
  for (int k = 0; k < count; ++k) {
    const int original = k % 10 == 1 ? k - 1 : k % 10 == 2 ? k - 2 : k;
    std::string bytes = Module(k % 10 == 2 ? "retitled" : "song", 0, 100);
    char mark[16];
    const int length = std::snprintf(mark, sizeof mark, "body of %d", original);
    std::copy(mark, mark + length, bytes.begin() + 40);
    dir.WriteFile(ModuleName(k), bytes);
  }
}

// The finding lines of a whole run over the collection, with nothing going wrong.
std::vector<std::string> ReferenceFindings(const TempDir& dir) {
  RunOptions options;
  options.arguments = {"*.MOD", "*.MOD", "REF.LOG"};
  options.workingDirectory = dir.path();
  options.stdinTerminal = true;
  const ProgramResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> lines = FindingLines(dir.ReadFileText("REF.LOG"));
  std::filesystem::remove(dir.Join("REF.LOG"));
  return lines;
}

// The index of a module named in a screen row or a log line at `from`: the digits after "\M".
int IndexAfter(const std::string& text, std::size_t from) {
  const std::size_t at = text.find("\\M", from);
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + 2, 3));
}

// The reference lines of the comparisons up to source i (1-based, as the screen counts) and
// compare index j: the findings a run that ended there has made.
std::vector<std::string> FindingsUpTo(const std::vector<std::string>& reference, int i, int j) {
  std::vector<std::string> made;
  for (const std::string& line : reference) {
    const int source = IndexAfter(line, 0) + 1;
    const int compare = IndexAfter(line, line.find("\\M") + 2);
    if (source < i || (source == i && compare <= j)) made.push_back(line);
  }
  return made;
}

// Where the pass stood when the run ended, read from the last frame: the source number of
// row 3 and the module of row 9.
struct PassPosition {
  int source = 0;
  int compare = -1;
};
PassPosition PositionShown(const PtySession& session) {
  const std::string row3 = session.RowText(3);
  constexpr std::string_view kProcessing = "Processing matching source file number:  ";
  const std::size_t at = row3.find(kProcessing);
  if (at == std::string::npos) return {};
  return {std::stoi(row3.substr(at + kProcessing.size())), IndexAfter(session.RowText(9), 0)};
}

std::string Text(int number) {
  return std::to_string(number);
}

TEST(Faults, SignalsWhileAFindingWaitsEndWithTheirCodeAndTheLogWhole) {
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case c : {Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP}}) {
    TempDir dir;
    dir.MakeDirectory("SRC");
    dir.MakeDirectory("CMP");
    dir.WriteFile("SRC/A.MOD", Module("song", 1));
    dir.WriteFile("CMP/A.MOD", Module("song", 1));
    dir.WriteFile("CMP/B.MOD", Module("song", 1));
    const Snapshot sources = TakeSnapshot(dir);
    PtySession session({.argv = {TARVEK_BINARY, "SRC\\*.MOD", "CMP\\*.MOD", "RUN.LOG"},
                        .workingDirectory = dir.path()});
    ASSERT_TRUE(session.WaitForText("Press any key . . .")) << session.ScreenText();
    session.Signal(c.signal);
    EXPECT_EQ(session.WaitForExit(), c.exitCode) << "signal " << c.signal;
    ExpectConsoleHandedBack(session);
    // The finding that waited was logged before its wait.
    EXPECT_EQ(FindingLines(dir.ReadFileText("RUN.LOG")),
              std::vector<std::string>{"Duplicates....: C:SRC\\A.MOD C:CMP\\A.MOD"});
    ExpectUnchanged(sources, dir);
  }
}

// Mid-run, in the same folder with a log, so findings are being logged: the end comes at the
// next poll, and the log then holds exactly the findings of the comparisons made.
TEST(Faults, SignalsBreakAndKeysMidRunLeaveEveryFindingMadeInTheLog) {
  constexpr int kModules = 400;
  constexpr int kSourceToWaitFor = 15;
  TempDir dir;
  WriteCollection(dir, kModules);
  const Snapshot before = TakeSnapshot(dir);
  const std::vector<std::string> reference = ReferenceFindings(dir);
  ASSERT_FALSE(reference.empty());

  struct Case {
    const char* name;
    int signal;  // 0: the key instead
    int exitCode;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
      {"SIGINT, the break key", SIGINT, 0},
      {"a key", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(
        {.argv = {TARVEK_BINARY, "*.MOD", "*.MOD", "RUN.LOG"}, .workingDirectory = dir.path()});
    ASSERT_TRUE(session.WaitUntil([&] {
      return PositionShown(session).source >= kSourceToWaitFor;
    })) << session.ScreenText();
    if (c.signal != 0) {
      session.Signal(c.signal);
    } else {
      session.SendKeys("x");
    }
    ASSERT_EQ(session.WaitForExit(), c.exitCode) << session.ScreenText();
    ExpectConsoleHandedBack(session);
    const PassPosition end = PositionShown(session);
    // The run ended before its last source file, or the test would show nothing.
    EXPECT_LT(end.source, kModules) << session.ScreenText();
    if (c.exitCode == 0) {
      EXPECT_NE(session.ScreenText().find("Key Press Detected ... Program Ended"),
                std::string::npos)
          << session.ScreenText();
      EXPECT_EQ(session.CursorRow(), 24);
      EXPECT_EQ(session.CursorColumn(), 1);
    }
    // Row 9 names the last module both at the last comparison of a source file and before
    // the first comparison of the next one; the last module is one of a kind, so the two
    // readings differ only in the findings of that next source file.
    const std::vector<std::string> logged = FindingLines(dir.ReadFileText("RUN.LOG"));
    const bool asShown = logged == FindingsUpTo(reference, end.source, end.compare);
    const bool beforeTheSource = end.compare == kModules - 1 &&
                                 logged == FindingsUpTo(reference, end.source - 1, end.compare);
    EXPECT_TRUE(asShown || beforeTheSource)
        << logged.size() << " lines logged; ended at source " << Text(end.source) << ", compare "
        << Text(end.compare);
    ExpectUnchanged(before, dir);
  }
}

// Under a file size limit as a shell's ulimit sets it (SIGXFSZ not ignored), the log fills up
// during the run: the full disk is error 61, and the log keeps whole lines only.
TEST(Faults, AFullDiskWhileTheLogIsWrittenKeepsWholeLines) {
  constexpr int kLogLimit = 1000;  // the heading and some findings; the second block does not fit
  TempDir dir;
  for (int k = 0; k < 30; ++k) dir.WriteFile(ModuleName(k), Module("song", 1, 100));
  const Snapshot before = TakeSnapshot(dir);
  PtySession session({.argv = {"/usr/bin/prlimit", std::string("--fsize=").append(Text(kLogLimit)),
                               TARVEK_BINARY, "*.MOD", "*.MOD", "RUN.LOG"},
                      .workingDirectory = dir.path()});
  ASSERT_TRUE(session.WaitForText(kExitPrompt)) << session.ScreenText();
  EXPECT_NE(session.ScreenText().find("Disk full in module TARVEK12"), std::string::npos)
      << session.ScreenText();
  session.Settle(kPromptPause);
  session.SendKeys("x");
  EXPECT_EQ(session.WaitForExit(), kFatalExitCode) << "signal " << session.EndSignal();
  ExpectConsoleHandedBack(session);
  const std::string log = dir.ReadFileText("RUN.LOG");
  EXPECT_LE(log.size(), static_cast<std::size_t>(kLogLimit));
  EXPECT_FALSE(FindingLines(log).empty()) << "the first block was written";
  ExpectUnchanged(before, dir);
}

// A fatal error in the middle of the pass: a listed file that cannot be read (a link to the
// memory of the process that opens it, whose first page is never mapped) and the log itself,
// listed and read while it is open. The report comes first, then the log is closed whole.
TEST(Faults, FatalErrorsWithTheLogOpenKeepEveryFindingMade) {
  struct Case {
    const char* name;
    const char* spec;
    bool unreadable;  // C.MOD, after the duplicates
    const char* error;
  };
  const Case cases[] = {
      {"read error", "*.MOD", true, "Device I/O error"},
      {"the log listed", "*.*", false, "File already open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A and B are duplicates; C.MOD and the log come after them in directory order.
    dir.WriteFile("A.MOD", Module("song", 1));
    dir.WriteFile("B.MOD", Module("song", 1));
    if (c.unreadable) {
      ASSERT_EQ(symlink("/proc/self/mem", dir.Join("C.MOD").c_str()), 0);
    }
    const Snapshot before = TakeSnapshot(dir);
    PtySession session(
        {.argv = {TARVEK_BINARY, c.spec, c.spec, "Z.LOG"}, .workingDirectory = dir.path()});
    ASSERT_TRUE(session.WaitForText(kExitPrompt)) << session.ScreenText();
    EXPECT_NE(session.ScreenText().find(std::string(c.error) + " in module TARVEK12"),
              std::string::npos)
        << session.ScreenText();
    session.Settle(kPromptPause);
    session.SendKeys("x");
    EXPECT_EQ(session.WaitForExit(), kFatalExitCode) << "signal " << session.EndSignal();
    ExpectConsoleHandedBack(session);
    const std::vector<std::string> lines = FindingLines(dir.ReadFileText("Z.LOG"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(kDuplicateLabel)) << lines[0];
    ExpectUnchanged(before, dir);
  }
}

// Standard output closed before the start is /dev/null: the run goes on to its end with the same
// log as a run that is watched. A pipe whose reader has gone ends the run as a pipeline expects
// (141), its log whole: the findings logged so far, every line complete.
TEST(Faults, StandardOutputClosedRunsOnAndABrokenPipeEndsTheRunWithTheLogWhole) {
  constexpr int kModules = 40;
  TempDir dir;
  WriteCollection(dir, kModules);
  const Snapshot before = TakeSnapshot(dir);
  const std::vector<std::string> reference = ReferenceFindings(dir);
  ASSERT_FALSE(reference.empty());

  struct Case {
    const char* name;
    const char* shell;  // runs "$0" "$@", the program and its arguments
    int exitCode;
  };
  const Case cases[] = {
      {"standard output closed", "exec \"$0\" \"$@\" >&-", 0},
      // The reader closes its end at once; pipefail passes on the program's exit code.
      {"broken pipe", "set -o pipefail; \"$0\" \"$@\" | (exec 0<&-; true)", 141},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(
        {.argv = {"/bin/bash", "-c", c.shell, TARVEK_BINARY, "*.MOD", "*.MOD", "RUN.LOG"},
         .workingDirectory = dir.path()});
    EXPECT_EQ(session.WaitForExit(), c.exitCode) << session.Output();
    ExpectConsoleHandedBack(session);
    const std::vector<std::string> findings = FindingLines(dir.ReadFileText("RUN.LOG"));
    if (c.exitCode == 0) {
      EXPECT_EQ(findings, reference);
    } else {
      ASSERT_LE(findings.size(), reference.size());
      EXPECT_EQ(findings,
                std::vector<std::string>(reference.begin(), reference.begin() + findings.size()));
    }
    ExpectUnchanged(before, dir);
  }
}

}  // namespace
}  // namespace tarvek::test
