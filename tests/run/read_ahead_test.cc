// Runs whose headers are read ahead by the workers of all the processors against the same runs
// on one processor (taskset -c 0), where a single worker reads them: the screen's byte stream,
// the exit code and the log must be the same byte for byte, whatever the run meets on the way.
// Each is run with three workers on one processor as well (tarvek_forced_workers), so that the
// many-worker paths run on a machine of any size. And reads never run ahead across a wait: a
// file changed during a wait is read as it is after it.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/hanging_fs.h"
#include "tests/support/process_state.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

constexpr std::string_view kWaitText = "Press any key . . . \r\n";
constexpr int kFatalExitCode = 255;

std::string Name(const char* stem, int index) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%03d.MOD", stem, index);
  return name;
}

// `count` small modules in directory order: in each ten the second is a copy of the first and
// the third a retitled copy, so that findings of both kinds come all through the pass.
void WriteModules(const TempDir& dir, const std::string& folder, const char* stem, int count,
                  int bodyOffset = 0) {
  for (int k = 0; k < count; ++k) {
    const int original = k % 10 == 1 ? k - 1 : k % 10 == 2 ? k - 2 : k;
    dir.WriteFile(folder + Name(stem, k), Module(k % 10 == 2 ? "retitled" : "song",
                                                 static_cast<uint8_t>(original + bodyOffset), 300));
  }
}

// Two folders with findings between them: every finding waits for a key.
void WriteTwoFolders(const TempDir& dir) {
  dir.MakeDirectory("SRC");
  dir.MakeDirectory("CMP");
  WriteModules(dir, "SRC/", "S", 4);
  WriteModules(dir, "CMP/", "C", 24);
}

std::vector<RunOptions::Answer> KeysForEveryWait(int waits) {
  return std::vector<RunOptions::Answer>(static_cast<std::size_t>(waits),
                                         {std::string(kWaitText), "x"});
}

struct Scenario {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(const TempDir&)> build;
  std::vector<RunOptions::Answer> answers = {};
  const char* log = nullptr;  // the log to compare, when the run has one
  std::function<void(const TempDir&)> duringFirstWait = nullptr;
  // How the run ends: its exit code (when the scenario fixes it), and the text its output then
  // ends with.
  std::optional<int> exitCode = 0;
  std::string_view lastText = {};
  // Standard input at its end (an unattended run) instead of a terminal on which the answers
  // are typed.
  bool unattended = false;
  // The folders SRC and CMP served by the test file system, which counts the opens of each file.
  bool served = false;
};

// How a scenario is run: with the one worker of one processor, with the workers of all the
// processors, or with three workers on one processor.
enum class Workers { OneOnOneProcessor, OfAllProcessors, ThreeOnOneProcessor };
constexpr std::string_view kForcedWorkers = "3";
// How often and how far apart the threads of the reader are counted in the first wait.
constexpr int kLooksAtTheReader = 20;
constexpr useconds_t kLookInterval = 10000;

// How often each file of the served folders was opened, by folder and name ("CMP/C000.MOD").
using OpenCounts = std::map<std::string, int>;

// The files whose counts differ, with both counts, for a failure message.
std::string Differences(const OpenCounts& counts, const OpenCounts& others) {
  std::string text;
  OpenCounts all = counts;
  all.insert(others.begin(), others.end());
  for (const auto& [name, unused] : all) {
    const int one = counts.count(name) != 0 ? counts.at(name) : 0;
    const int other = others.count(name) != 0 ? others.at(name) : 0;
    if (one != other) text += name + " " + std::to_string(one) + "/" + std::to_string(other) + " ";
  }
  return text;
}

struct Outcome {
  ProgramResult run;
  std::string log;
  // The threads of the program's own process, and of its reader process, at the first wait.
  std::size_t threadsInFirstWait = 0;
  std::size_t readerThreadsInFirstWait = 0;
  OpenCounts opens;
};

// The text with every occurrence of `from` replaced: the temporary directories of two runs have
// names of their own.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

std::size_t ThreadsOf(pid_t pid) {
  std::size_t threads = 0;
  for ([[maybe_unused]] const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    ++threads;
  }
  return threads;
}

// A served folder: the test file system mounted on it, holding the files the scenario built
// there. It counts every open of a file as it begins; a watcher of the kernel's file events
// would be told two opens of one file that meet in a row (two workers', say) as one.
struct ServedFolder {
  std::string name;
  std::unique_ptr<HangingFileSystem> fs;
};

std::vector<ServedFolder> Serve(const TempDir& dir) {
  std::vector<ServedFolder> served;
  for (const std::string folder : {"SRC", "CMP"}) {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.Names(folder)) {
      const std::string relative = folder + "/" + name;
      files[name] = dir.ReadFileText(relative);
      EXPECT_EQ(unlink(dir.Join(relative).c_str()), 0) << relative;
    }
    auto fs = std::make_unique<HangingFileSystem>(dir.Join(folder));
    EXPECT_TRUE(fs->Mounted()) << fs->WhyNotMounted();
    for (const auto& [name, bytes] : files) fs->WriteFile(name, bytes);
    served.push_back({folder, std::move(fs)});
  }
  return served;
}

Outcome RunOn(const Scenario& scenario, Workers workers) {
  TempDir dir;
  scenario.build(dir);
  // Unmounted before the directory is removed.
  const std::vector<ServedFolder> served =
      scenario.served ? Serve(dir) : std::vector<ServedFolder>{};
  Outcome outcome;
  RunOptions options;
  options.arguments = scenario.arguments;
  options.workingDirectory = dir.path();
  options.stdinTerminal = !scenario.unattended;
  options.answers = scenario.answers;
  if (!options.answers.empty()) {
    options.answers[0].before = [&](pid_t pid) {
      outcome.threadsInFirstWait = ThreadsOf(pid);
      // The reader may still be starting its workers at the first finding: the most threads it
      // shows while the wait lasts.
      const pid_t reader = FirstChildOf(pid);
      for (int look = 0; reader != 0 && look < kLooksAtTheReader; ++look) {
        outcome.readerThreadsInFirstWait =
            std::max(outcome.readerThreadsInFirstWait, ThreadsOf(reader));
        usleep(kLookInterval);
      }
      if (scenario.duringFirstWait) scenario.duringFirstWait(dir);
    };
  }
  if (workers != Workers::OfAllProcessors) options.prefix = {"taskset", "-c", "0"};
  if (workers == Workers::ThreeOnOneProcessor) {
    options.program = TARVEK_FORCED_WORKERS_BINARY;
    options.arguments.insert(options.arguments.begin(), std::string(kForcedWorkers));
  }
  outcome.run = RunProgram(options);
  for (const ServedFolder& folder : served) {
    for (const std::string& name : folder.fs->Names()) {
      outcome.opens[folder.name + "/" + name] = folder.fs->Opens(name);
    }
  }
  const std::string directory = ProgramDirectory(dir.path());
  outcome.run.output = Replaced(outcome.run.output, directory, "C:\\DIR\\");
  if (scenario.log != nullptr) {
    const std::string log = Replaced(dir.ReadFileText(scenario.log), directory, "C:\\DIR\\");
    EXPECT_TRUE(log.size() >= kLogHeading.size() && IsLogHeading(log.substr(0, kLogHeading.size())))
        << log;
    // The heading holds the time of the run; the rest must be the same.
    outcome.log = log.substr(std::min(log.size(), kLogHeading.size()));
  }
  return outcome;
}

// Runs a scenario on one processor and with workers, and expects the same run; returns the
// runs with workers (of all the processors, and three on one processor).
std::vector<Outcome> ExpectSameOnOneAndAllProcessors(const Scenario& scenario) {
  SCOPED_TRACE(scenario.name);
  const Outcome one = RunOn(scenario, Workers::OneOnOneProcessor);
  const std::vector<Outcome> withWorkers = {RunOn(scenario, Workers::OfAllProcessors),
                                            RunOn(scenario, Workers::ThreeOnOneProcessor)};
  for (const Outcome& all : withWorkers) {
    EXPECT_FALSE(one.run.timedOut || all.run.timedOut);
    EXPECT_EQ(all.run.exitCode, one.run.exitCode);
    EXPECT_EQ(all.run.signal, one.run.signal);
    EXPECT_EQ(all.run.output, one.run.output);
    EXPECT_EQ(all.log, one.log);
    EXPECT_EQ(all.run.answersGiven, one.run.answersGiven);
  }
  if (scenario.exitCode) {
    EXPECT_EQ(one.run.exitCode, *scenario.exitCode);
  }
  // The fatal report ends with its place in the program and a line end.
  const std::size_t reportEnd =
      std::string_view(" in module TARVEK12 at address 0000:0000\r\n").size();
  const std::string_view output = one.run.output;
  EXPECT_TRUE(output.ends_with(scenario.lastText) ||
              (one.run.exitCode == kFatalExitCode && output.size() >= reportEnd &&
               output.substr(0, output.size() - reportEnd).ends_with(scenario.lastText)))
      << one.run.output;
  if (!scenario.answers.empty() && !scenario.unattended) {
    // No read is made in the program's own process, whose threads are the same in every run:
    // its reader process holds the workers and their coordinator, a single worker on one
    // processor, as many as the processors give otherwise, or as are forced. Counted against
    // the run on one processor, beside whatever threads a sanitizer's runtime keeps.
    for (const Outcome& run : withWorkers) {
      EXPECT_EQ(run.threadsInFirstWait, one.threadsInFirstWait);
    }
#if !defined(__SANITIZE_THREAD__)
    EXPECT_EQ(one.threadsInFirstWait, 1u);
#endif
    EXPECT_GE(one.readerThreadsInFirstWait, 2u);
    cpu_set_t processors;
    if (sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) > 1) {
      EXPECT_GT(withWorkers[0].readerThreadsInFirstWait, one.readerThreadsInFirstWait);
    }
    EXPECT_EQ(withWorkers[1].readerThreadsInFirstWait + 1,
              one.readerThreadsInFirstWait + std::stoul(std::string(kForcedWorkers)));
  }
  return withWorkers;
}

TEST(ReadAhead, RunsAreTheSameOnOneProcessorAndOnAll) {
  const Scenario scenarios[] = {
      {.name = "one folder logged, findings of both kinds",
       .arguments = {"*.MOD", "*.MOD", "RUN.LOG"},
       .build = [](const TempDir& dir) { WriteModules(dir, "", "M", 90); },
       .log = "RUN.LOG"},
      {.name = "two folders, every finding waits for a key",
       .arguments = {"SRC\\*.MOD", "CMP\\*.MOD", "RUN.LOG"},
       .build = WriteTwoFolders,
       .answers = KeysForEveryWait(40),
       .log = "RUN.LOG"},
      {.name = "a second key typed during a wait ends the run after that comparison",
       .arguments = {"SRC\\*.MOD", "CMP\\*.MOD"},
       .build = WriteTwoFolders,
       .answers = {{std::string(kWaitText), "x"},
                   {std::string(kWaitText), "x"},
                   {std::string(kWaitText), "xy"}},
       .lastText = "Key Press Detected ... Program Ended\r\n"},
      {.name = "a file that cannot be read in the middle of a logged pass",
       .arguments = {"*.MOD", "*.MOD", "RUN.LOG"},
       .build =
           [](const TempDir& dir) {
             WriteModules(dir, "", "M", 60);
             // The memory of the process that opens it, whose first page is never mapped.
             ASSERT_EQ(unlink(dir.Join("M030.MOD").c_str()), 0);
             ASSERT_EQ(symlink("/proc/self/mem", dir.Join("M030.MOD").c_str()), 0);
           },
       .log = "RUN.LOG",
       .exitCode = kFatalExitCode,
       .lastText = "Device I/O error"},
      {.name = "the log listed and read while it is open",
       .arguments = {"*.*", "*.*", "M045.LOG"},
       .build = [](const TempDir& dir) { WriteModules(dir, "", "M", 90); },
       .log = "M045.LOG",
       .exitCode = kFatalExitCode,
       .lastText = "File already open"},
      {.name = "a file replaced by a FIFO during a wait",
       .arguments = {"SRC\\*.MOD", "CMP\\*.MOD"},
       .build = WriteTwoFolders,
       .answers = KeysForEveryWait(40),
       .duringFirstWait =
           [](const TempDir& dir) {
             const std::string cmp = dir.Join("CMP/" + Name("C", 5));
             ASSERT_EQ(unlink(cmp.c_str()), 0);
             ASSERT_EQ(mkfifo(cmp.c_str(), 0644), 0);
           },
       .exitCode = kFatalExitCode,
       .lastText = "Path/File access error"},
      {.name = "a file renamed in case during a wait, found again by a new reading mid-pass",
       .arguments = {"SRC\\*.MOD", "CMP\\*.MOD"},
       .build =
           [](const TempDir& dir) {
             WriteTwoFolders(dir);
             dir.WriteFile("CMP/z010.mod", Module("song", 0, 300));
           },
       .answers = KeysForEveryWait(40),
       // The short name stays; the layer meets the old host name gone only when the pass
       // reads the file, and reads the directory again while reads ahead run.
       .duringFirstWait =
           [](const TempDir& dir) {
             ASSERT_EQ(rename(dir.Join("CMP/z010.mod").c_str(), dir.Join("CMP/Z010.MOD").c_str()),
                       0);
           }},
      {.name = "a file replaced by a link to /dev/zero during a wait",
       .arguments = {"SRC\\*.MOD", "CMP\\*.MOD"},
       .build = WriteTwoFolders,
       .answers = KeysForEveryWait(40),
       .duringFirstWait =
           [](const TempDir& dir) {
             const std::string cmp = dir.Join("CMP/" + Name("C", 5));
             ASSERT_EQ(unlink(cmp.c_str()), 0);
             ASSERT_EQ(symlink("/dev/zero", cmp.c_str()), 0);
           },
       .exitCode = kFatalExitCode,
       .lastText = "Path/File access error"},
      {.name = "SIGTERM during a wait",
       .arguments = {"SRC\\*.MOD", "CMP\\*.MOD", "RUN.LOG"},
       .build = WriteTwoFolders,
       .answers = {{std::string(kWaitText), "x"}, {std::string(kWaitText), "", nullptr, SIGTERM}},
       .log = "RUN.LOG",
       .exitCode = 128 + SIGTERM,
       .lastText = kWaitText},
  };
  for (const Scenario& scenario : scenarios) ExpectSameOnOneAndAllProcessors(scenario);
}

// A pass opens every compare file once for every source file it is compared with, and every
// source file once for its own header: nothing more, nothing less, however many read ahead. The
// test file system counts the opens, so the count is exact however the workers' opens meet.
// Two folders without a finding, so that no wait drops reads made ahead; and two folders with
// findings in an unattended run, whose waits return at once and so keep the reads made ahead
// (the first finding comes after the first key test, which finds the input at its end).
TEST(ReadAhead, EveryReadOpensItsFileOnce) {
  {
    TempDir probe;
    const HangingFileSystem fs(probe.MakeDirectory("M"));
    if (!fs.Mounted()) GTEST_SKIP() << fs.WhyNotMounted();
  }
  constexpr int kSources = 6;
  constexpr int kCompares = 40;
  for (const bool findings : {false, true}) {
    const auto build = [findings](const TempDir& dir) {
      dir.MakeDirectory("SRC");
      dir.MakeDirectory("CMP");
      for (int k = 0; k < kSources; ++k) {
        dir.WriteFile("SRC/" + Name("S", k), Module("source", static_cast<uint8_t>(k), 300));
      }
      for (int k = 0; k < kCompares; ++k) {
        const bool copy = findings && k % 4 == 1;
        dir.WriteFile("CMP/" + Name("C", k),
                      copy ? Module("source", static_cast<uint8_t>(k % kSources), 300)
                           : Module("compare", static_cast<uint8_t>(100 + k), 300));
      }
    };
    const std::vector<Outcome> withWorkers = ExpectSameOnOneAndAllProcessors(
        {.name = findings ? "two folders, unattended, findings" : "two folders, no finding",
         .arguments = {"SRC\\*.MOD", "CMP\\*.MOD"},
         .build = build,
         .unattended = findings,
         .served = true});
    OpenCounts expected;
    for (int k = 0; k < kSources; ++k) expected["SRC/" + Name("S", k)] = 1;
    for (int k = 0; k < kCompares; ++k) expected["CMP/" + Name("C", k)] = kSources;
    for (const Outcome& run : withWorkers) {
      EXPECT_EQ(run.opens, expected) << Differences(run.opens, expected);
    }
  }
}

// During the first wait one compare file is rewritten as a copy of the source and another one,
// a copy of the source when the wait began, is deleted. The rewritten file's new bytes make it a
// finding; the deleted one is never taken from before the wait: it is read as missing, which
// ends the run with "File not found" when its turn comes, as on one processor.
TEST(ReadAhead, FilesChangedDuringAWaitAreReadAsTheyAreAfterIt) {
  const std::string source = Module("source", 1, 5000);
  Scenario scenario = {.name = "a file rewritten and one deleted during a wait",
                       .arguments = {"SRC\\*.MOD", "CMP\\*.MOD"},
                       .build =
                           [&source](const TempDir& dir) {
                             dir.MakeDirectory("SRC");
                             dir.MakeDirectory("CMP");
                             dir.WriteFile("SRC/A.MOD", source);
                             dir.WriteFile("CMP/B.MOD", source);  // the first finding: the wait
                             for (const char* other : {"C.MOD", "D.MOD", "E.MOD", "F.MOD"}) {
                               dir.WriteFile(std::string("CMP/") + other, Module(other, 2, 5000));
                             }
                             dir.WriteFile("CMP/G.MOD", source);
                           },
                       .answers = KeysForEveryWait(3),
                       .exitCode = std::nullopt};
  scenario.duringFirstWait = [&source](const TempDir& dir) {
    dir.WriteFile("CMP/F.MOD", source);
    ASSERT_EQ(unlink(dir.Join("CMP/G.MOD").c_str()), 0);
  };
  const ProgramResult run = ExpectSameOnOneAndAllProcessors(scenario)[0].run;
  EXPECT_NE(run.output.find("C:SRC\\A.MOD  C:CMP\\F.MOD\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("C:SRC\\A.MOD  C:CMP\\G.MOD"), std::string::npos) << run.output;
  // The deleted file ends the run with its report when its turn comes, and is not made anew.
  EXPECT_EQ(run.exitCode, kFatalExitCode) << run.output;
  EXPECT_TRUE(EndsWithReport(run.output, "File not found")) << run.output;
}

}  // namespace
}  // namespace tarvek::test
