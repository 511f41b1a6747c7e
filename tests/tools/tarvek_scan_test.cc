// tarvek-scan end to end: the built program on real trees, against tarvek itself and tarvek-log,
// with the names, the permissions and the terminals that users have.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/hanging_fs.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_state.h"

namespace tarvek::test {
namespace {

constexpr int kPairsFound = 0;
constexpr int kNoPairs = 1;
constexpr int kTrouble = 2;
constexpr int kUsage = 64;

ProgramResult RunScan(std::vector<std::string> arguments, const std::string& directory,
                      std::vector<std::string> prefix = {}) {
  RunOptions options;
  options.program = TARVEK_SCAN_BINARY;
  options.arguments = std::move(arguments);
  options.workingDirectory = directory;
  options.prefix = std::move(prefix);
  return RunProgram(options);
}

// The string value of a key in one JSON line of the companions, for names that need no
// escape but the backslash.
std::string JsonValue(std::string_view line, std::string_view key) {
  const std::string opening = "\"" + std::string(key) + "\": \"";
  const std::size_t start = line.find(opening);
  if (start == std::string_view::npos) return {};
  std::string value;
  for (std::size_t i = start + opening.size(); i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\') ++i;
    value += line[i];
  }
  return value;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A finding as both programs can tell it: its two host paths in byte order, kind, verdict.
using Pair = std::tuple<std::string, std::string, std::string, std::string>;

std::set<Pair> PairsOfJson(std::string_view output) {
  std::set<Pair> pairs;
  for (const std::string& line : Lines(output)) {
    const std::string a = JsonValue(line, "a");
    const std::string b = JsonValue(line, "b");
    pairs.emplace(std::min(a, b), std::max(a, b), JsonValue(line, "kind"),
                  JsonValue(line, "verdict"));
  }
  return pairs;
}

void Write(const TempDir& dir, const std::string& relative, const std::string& bytes) {
  dir.MakeDirectory(relative.substr(0, relative.rfind('/')));
  dir.WriteFile(relative, bytes);
}

// Three folders of copies, retitled copies, copies of the header alone and files too short for
// a header, spread so that each kind of pair stands within a folder and across folders.
void WriteFolders(const TempDir& dir) {
  const std::string song = Module("song", 1, 7000);
  std::string songLater = song;
  songLater[5000] ^= 1;
  const std::string tiny = Module("tiny", 4, 200);
  Write(dir, "d1/SONG.MOD", song);
  Write(dir, "d1/COPY.MOD", song);
  Write(dir, "d1/TINY.MOD", tiny);
  Write(dir, "d1/OTHER.MOD", Module("other", 2, 7000));
  Write(dir, "d2/Song Again.mod", song);
  Write(dir, "d2/RETITLED.MOD", Module("song (remix)", 1, 7000));
  Write(dir, "d2/PADDED.MOD", tiny + std::string(50, '\0'));
  Write(dir, "d3/LATER.MOD", songLater);
  Write(dir, "d3/OTHER.MOD", Module("other", 2, 7000));
  Write(dir, "d3/ALONE.MOD", Module("alone", 3, 7000));
}

TEST(TarvekScan, FindsWhatTarvekFindsOverEveryPairOfFolders) {
  const TempDir dir;
  WriteFolders(dir);
  dir.MakeDirectory("logs");
  const std::vector<std::string> folders = {"d1", "d2", "d3"};
  std::set<Pair> fromTarvek;
  int run = 0;
  for (const std::string& source : folders) {
    for (const std::string& compare : folders) {
      const std::string log = "logs/RUN" + std::to_string(++run) + ".LOG";
      const ProgramResult tarvek = RunProgram({source + "/*.*", compare + "/*.*", log}, dir.path());
      ASSERT_EQ(tarvek.exitCode, 0) << tarvek.output;
      RunOptions check;
      check.program = TARVEK_LOG_BINARY;
      check.arguments = {"--json", log};
      check.workingDirectory = dir.path();
      const ProgramResult checked = RunProgram(check);
      ASSERT_LE(checked.exitCode, 1) << checked.errors;
      for (const Pair& pair : PairsOfJson(checked.output)) fromTarvek.insert(pair);
    }
  }
  const ProgramResult scan = RunScan({"--json", "d1", "d2", "d3"}, dir.path());
  EXPECT_EQ(scan.exitCode, kPairsFound) << scan.errors;
  EXPECT_EQ(PairsOfJson(scan.output), fromTarvek) << scan.output;
  EXPECT_EQ(fromTarvek.size(), 12u);
}

// The table's rows and every --json line name the files as tarvek-log does: the host paths,
// and the program paths that tarvek shows for them.
TEST(TarvekScan, PrintsWhatTarvekLogPrints) {
  const TempDir dir;
  Write(dir, "m/A.MOD", Module("a", 1));
  Write(dir, "m/Long Name B.mod", Module("a", 1));
  Write(dir, "m/Long Name C.mod", Module("c", 1));
  // Specifications typed as full program paths, so that the log's paths are the ones that
  // tarvek-scan shows.
  const std::string all = ProgramDirectory(dir.Join("m")) + "*.*";
  ASSERT_EQ(RunProgram({all, all, "RUN.LOG"}, dir.path()).exitCode, 0);
  RunOptions check;
  check.program = TARVEK_LOG_BINARY;
  check.workingDirectory = dir.path();
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{}, {"--json"}, {"--groups"}, {"-0"}}) {
    check.arguments = form;
    check.arguments.push_back("RUN.LOG");
    std::vector<std::string> scanArguments = form;
    scanArguments.push_back("m");
    const ProgramResult scan = RunScan(scanArguments, dir.path());
    EXPECT_EQ(scan.output, RunProgram(check).output) << form.size();
    EXPECT_EQ(scan.exitCode, kPairsFound);
  }
}

// A file deeper than tarvek's paths reach has no program path.
TEST(TarvekScan, NoProgramPathBeyondTheProgramsBound) {
  const TempDir dir;
  std::string deep = "d";
  for (int level = 0; level < 14; ++level) deep += "/deeper" + std::to_string(level);
  Write(dir, deep + "/a.mod", Module("a", 1));
  Write(dir, "d/b.mod", Module("a", 1));
  const ProgramResult scan = RunScan({"--json", "d"}, dir.path());
  ASSERT_EQ(Lines(scan.output).size(), 1u) << scan.output;
  EXPECT_NE(scan.output.find("\"a_program\": \"C:\\\\TMP\\\\"), std::string::npos) << scan.output;
  EXPECT_TRUE(scan.output.ends_with("\"b_program\": null}\n")) << scan.output;
}

TEST(TarvekScan, KeepingTheFirstOfEachGroupKeepsTheArchiveAndEveryContent) {
  const TempDir dir;
  for (int k = 0; k < 6; ++k) {
    const std::string module = Module("song", static_cast<uint8_t>(k), 6000);
    Write(dir, "archive/" + std::to_string(k) + ".mod", module);
    if (k % 2 == 0) Write(dir, "Incoming/a copy of " + std::to_string(k) + ".mod", module);
    if (k % 3 == 0) Write(dir, "Incoming/b/" + std::to_string(k) + ".mod", module);
  }
  Write(dir, "Incoming/new.mod", Module("new", 40, 6000));
  Write(dir, "Incoming/new again.mod", Module("new", 40, 6000));
  const auto contents = [&dir] {
    std::set<std::string> found;
    for (const auto& [path, entry] : TreeStateOf(dir.path())) {
      if (S_ISREG(entry.kind)) found.insert(entry.bytes);
    }
    return found;
  };
  const std::set<std::string> before = contents();
  // "Incoming" comes before "archive" in the bytes of the names: the order of the PATHs
  // decides.
  const ProgramResult scan = RunScan({"--groups", "-0", "archive", "Incoming"}, dir.path());
  ASSERT_EQ(scan.exitCode, kPairsFound) << scan.errors;
  std::string_view groups = scan.output;
  std::vector<std::string> kept;
  while (!groups.empty()) {
    const std::size_t end = groups.find(std::string_view("\0\0", 2));
    ASSERT_NE(end, std::string_view::npos);
    std::string_view group = groups.substr(0, end + 1);
    groups.remove_prefix(end + 2);
    kept.emplace_back(group.substr(0, group.find('\0')));
    group.remove_prefix(group.find('\0') + 1);
    while (!group.empty()) {
      const std::string path(group.substr(0, group.find('\0')));
      EXPECT_TRUE(path.starts_with(dir.Join("Incoming/"))) << path;
      ASSERT_EQ(::unlink(path.c_str()), 0) << path;
      group.remove_prefix(path.size() + 1);
    }
  }
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept.back(), dir.Join("Incoming/new again.mod"));
}

TEST(TarvekScan, ChangesNothingAndKeepsAccessTimes) {
  const TempDir dir;
  WriteFolders(dir);
  ASSERT_EQ(::symlink("../d2", dir.Join("d1/link").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Join("d3/fifo.mod").c_str(), 0644), 0);
  const TreeState before = TreeStateOf(dir.path());
  // Long enough ago that any read would move it, whatever the mount's atime rule.
  const timespec longAgo[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
  for (const char* file : {"d1/SONG.MOD", "d2/RETITLED.MOD", "d3/LATER.MOD"}) {
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.Join(file).c_str(), longAgo, 0), 0);
  }
  EXPECT_EQ(RunScan({"--follow", "."}, dir.path()).exitCode, kPairsFound);
  EXPECT_EQ(RunScan({"--json", "--hidden", "d1", "d2", "d3"}, dir.path()).exitCode, kPairsFound);
  for (const char* file : {"d1/SONG.MOD", "d2/RETITLED.MOD", "d3/LATER.MOD"}) {
    struct stat info {};
    ASSERT_EQ(::stat(dir.Join(file).c_str(), &info), 0);
    EXPECT_EQ(info.st_atim.tv_sec, longAgo[0].tv_sec) << file;
  }
  EXPECT_EQ(TreeChanges(before, TreeStateOf(dir.path())), "");
}

TEST(TarvekScan, ExitCodesAsGrepsAndEachTroubleNamed) {
  const TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  Write(dir, "t/a.mod", Module("a", 1));
  Write(dir, "t/b.mod", Module("a", 1));
  Write(dir, "t/c.mod", Module("a", 1));
  Write(dir, "t/closed/d.mod", Module("a", 1));
  Write(dir, "u/alone.mod", Module("u", 2));
  ASSERT_EQ(::chmod(dir.Join("t/c.mod").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.Join("t/closed").c_str(), 0), 0);

  const ProgramResult found = RunScan({"t/a.mod", "t/b.mod"}, dir.path());
  EXPECT_EQ(found.exitCode, kPairsFound);
  EXPECT_EQ(found.errors, "");
  EXPECT_EQ(RunScan({"u"}, dir.path()).exitCode, kNoPairs);

  // What could be read is scanned and reported all the same.
  const ProgramResult closed = RunScan({"t", "missing"}, dir.path(), kAsNobody);
  EXPECT_EQ(closed.exitCode, kTrouble);
  EXPECT_EQ(closed.errors,
            "tarvek-scan: missing: No such file or directory\n"
            "tarvek-scan: " +
                dir.Join("t/closed") +
                ": Permission denied\n"
                "tarvek-scan: " +
                dir.Join("t/c.mod") + ": Permission denied\n");
  EXPECT_EQ(Lines(closed.output).size(), 1u) << closed.output;

  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--nosuch"}, {"--name"}, {"--json", "-0"}}) {
    const ProgramResult usage = RunScan(wrong, dir.path());
    EXPECT_EQ(usage.exitCode, kUsage) << wrong[0];
    EXPECT_TRUE(usage.errors.ends_with("Try 'tarvek-scan --help' for more information.\n"));
    EXPECT_EQ(usage.output, "");
  }
  const ProgramResult help = RunScan({"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: tarvek-scan ")) << help.output;
  EXPECT_EQ(RunScan({"--version"}, dir.path()).output,
            "tarvek-scan 1.2\n(c) 1994 by Quillmoor Software\n");
}

// The environment of the tests with the leak check of a sanitizer build turned off: it needs a
// thread of its own at the end of the run, which a limit of processes refuses as well.
std::vector<std::string> WithoutLeakCheck() {
  std::vector<std::string> environment;
  std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (variable.starts_with("ASAN_OPTIONS=")) {
      sanitizer = std::string(variable) + ":detect_leaks=0";
    } else {
      environment.emplace_back(variable);
    }
  }
  environment.push_back(sanitizer);
  return environment;
}

// Threads that the host will not make (prlimit counts nobody's processes and threads): the
// reads are made by the workers there are, or by the program alone, and find the same.
TEST(TarvekScan, AScanWhoseThreadsCannotAllBeMadeFindsTheSame) {
  const TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  WriteFolders(dir);
  const ProgramResult unlimited = RunScan({"d1", "d2", "d3"}, dir.path(), kAsNobody);
  ASSERT_EQ(unlimited.exitCode, kPairsFound) << unlimited.errors;
  for (const char* processes : {"1", "2"}) {
    RunOptions options;
    options.program = TARVEK_SCAN_BINARY;
    options.arguments = {"d1", "d2", "d3"};
    options.workingDirectory = dir.path();
    options.prefix = kAsNobody;
    options.prefix.insert(options.prefix.end(), {"prlimit", std::string("--nproc=") + processes});
    options.environment = WithoutLeakCheck();
    const ProgramResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, kPairsFound) << processes << run.errors;
    EXPECT_EQ(run.output, unlimited.output) << processes;
  }
}

// Identical files that join a FUSE file system with another may be one file seen twice, as
// tarvek-log warns; files of one FUSE file system are told apart as any.
TEST(TarvekScan, WarnsOfTwoViewsOfOneFileAsTarvekLogDoes) {
  const TempDir dir;
  const std::string song = Module("song", 1);
  Write(dir, "d/A.MOD", song);
  HangingFileSystem mirror(dir.MakeDirectory("m"));
  if (!mirror.Mounted()) GTEST_SKIP() << "no FUSE: " << mirror.WhyNotMounted();
  mirror.WriteFile("A.MOD", song);
  mirror.WriteFile("C.MOD", song);
  const std::string reason =
      ", on a FUSE file system and another: a FUSE file system (a mirror, a union, a bind) can "
      "show one file under two identities; look before removing any\n";
  const ProgramResult pairs = RunScan({"d", "m"}, dir.path());
  EXPECT_EQ(pairs.exitCode, kPairsFound);
  EXPECT_EQ(pairs.errors, "tarvek-scan: " + dir.Join("d/A.MOD") + " and " + dir.Join("m/A.MOD") +
                              " may be two views of one file" + reason +
                              "tarvek-scan: " + dir.Join("d/A.MOD") + " and " +
                              dir.Join("m/C.MOD") + " may be two views of one file" + reason);
  EXPECT_EQ(Lines(pairs.output).size(), 3u);
  EXPECT_EQ(RunScan({"-0", "d", "m"}, dir.path()).errors,
            "tarvek-scan: the group of " + dir.Join("d/A.MOD") + " may hold two views of one file" +
                reason);
  EXPECT_EQ(RunScan({"--groups", "m"}, dir.path()).errors, "");
}

// Every name a host allows, however a user's tools take it: JSON that a parser reads, and the
// raw bytes of -0.
TEST(TarvekScan, EveryNameSurvivesJsonAndNul) {
  const TempDir dir;
  const std::vector<std::string> names = {"two  blanks .mod", "new\nline.mod", "latin1 \xe9.mod",
                                          "back\\slash \"quoted\".mod", "Mörkö.mod"};
  for (const std::string& name : names) Write(dir, "n/" + name, Module("same", 7));
  const ProgramResult json = RunScan({"--json", "n"}, dir.path());
  ASSERT_EQ(json.exitCode, kPairsFound);
  RunOptions parse;
  parse.program = "python3";
  parse.arguments = {"-c",
                     "import json, os, sys\n"
                     "for line in sys.stdin.buffer.read().decode().splitlines():\n"
                     "    pair = json.loads(line)\n"
                     "    for key in ('a', 'b'):\n"
                     "        print(os.path.basename(os.fsencode(pair[key])).hex())\n"};
  parse.stdinBytes = json.output;
  const ProgramResult parsed = RunProgram(parse);
  ASSERT_EQ(parsed.exitCode, 0) << parsed.errors;
  std::set<std::string> named;
  for (const std::string& hex : Lines(parsed.output)) {
    std::string name;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      name += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    named.insert(name);
  }
  EXPECT_EQ(named, std::set<std::string>(names.begin(), names.end()));

  const ProgramResult raw = RunScan({"-0", "n"}, dir.path());
  std::string expected;
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) expected += dir.Join("n/" + name) + '\0';
  EXPECT_EQ(raw.output, expected + '\0');
}

TEST(TarvekScan, AProgressLineOnlyWhileItRunsOnATerminal) {
  const TempDir dir;
  Write(dir, "t/a.mod", Module("x", 1));
  Write(dir, "t/b.mod", Module("x", 1));
  Write(dir, "t/c.mod", Module("x", 2));
  PtySession session(
      {.argv = {TARVEK_SCAN_BINARY, "--groups", "t"}, .workingDirectory = dir.path()});
  EXPECT_EQ(session.WaitForExit(), kPairsFound);
  EXPECT_NE(session.Output().find("tarvek-scan: 3 files listed, "), std::string::npos);
  // Erased before the output, which stands where it stood.
  EXPECT_EQ(session.ScreenText().find("files listed"), std::string::npos) << session.ScreenText();
  EXPECT_TRUE(session.RowText(1).starts_with(dir.Join("t/a.mod") + " ")) << session.ScreenText();
  EXPECT_TRUE(session.RowText(2).starts_with(dir.Join("t/b.mod") + " ")) << session.ScreenText();
  // Without a terminal on standard error, nothing but the output.
  EXPECT_EQ(RunScan({"t"}, dir.path()).errors, "");
}

}  // namespace
}  // namespace tarvek::test
