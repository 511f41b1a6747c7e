#include "run/header_read_ahead.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "files/normalize_path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace tarvek {
namespace {

constexpr int kFiles = 5;
// Without workers, with one, and with more than the machine may have processors.
constexpr int kWorkerCounts[] = {0, 1, 4};

std::string Bytes(int file, uint8_t generation = 0) {
  return std::string(300 + 100 * file, static_cast<char>('a' + file + generation));
}

ModuleHeader Expected(const std::string& bytes) {
  ModuleHeader header{};
  std::copy(bytes.begin(), bytes.end(), header.begin());
  return header;
}

// Five files F0.MOD to F4.MOD in the working directory, as a same-directory pass lists them.
class HeaderReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < kFiles; ++k) temp.WriteFile("MODS/" + Name(k), Bytes(k));
    const std::string first = NormalizePath(Name(0)).path;
    directory = first.substr(0, first.size() - Name(0).size());
    files.sourceDirectory = files.compareDirectory = directory;
    files.sourceNames = files.compareNames = {""};
    for (int k = 0; k < kFiles; ++k) {
      files.sourceNames.push_back(Name(k));
      files.compareNames.push_back(Name(k));
    }
    files.sameDirectory = true;
  }

  static std::string Name(int k) { return "F" + std::to_string(k) + ".MOD"; }

  // Takes the next read, which must be of this file of the pass, and gives its header.
  static ModuleHeader NextOf(HeaderReadAhead& headers, bool source, int k) {
    const FileKey file{source, k + 1};
    EXPECT_EQ(headers.NextFile(), file);
    const PassRead read = headers.Next();
    EXPECT_EQ(read.file, file);
    return *read.header;
  }

  test::TempDir temp;
  test::WorkingDirectory cwd{temp.MakeDirectory("MODS")};
  std::string directory;
  PassFiles files;
};

// Every read of the pass, in its order, gives the header of its own file; a file rewritten
// after a drop is read as it then is, the reads ahead of it made before the drop being dropped.
TEST_F(HeaderReadAheadTest, EachReadGivesItsFilesHeaderAndADropReadsAgain) {
  for (const int workers : kWorkerCounts) {
    SCOPED_TRACE(workers);
    for (int k = 0; k < kFiles; ++k) temp.WriteFile("MODS/" + Name(k), Bytes(k));
    HeaderReadAhead headers(files, {}, workers);
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(NextOf(headers, true, i), Expected(Bytes(i, i >= 2 ? 1 : 0)));
      for (int j = i + 1; j < kFiles; ++j) {
        const bool rewritten = i >= 2 || (i == 1 && j > 2);
        EXPECT_EQ(NextOf(headers, false, j), Expected(Bytes(j, rewritten ? 1 : 0)));
        if (i == 1 && j == 2) {
          // The workers have read ahead to the end by now, or are about to.
          headers.Drop();
          for (int k = 2; k < kFiles; ++k) temp.WriteFile("MODS/" + Name(k), Bytes(k, 1));
        }
      }
    }
    EXPECT_EQ(headers.NextFile(), std::nullopt);
  }
}

// The console's moments before the user may act drop the reads ahead as Drop does, for as long
// as the read-ahead lives.
TEST_F(HeaderReadAheadTest, ItDropsItsReadsBeforeTheUserMayAct) {
  {
    HeaderReadAhead headers(files, {}, 2);
    EXPECT_EQ(NextOf(headers, true, 0), Expected(Bytes(0)));
    EXPECT_EQ(NextOf(headers, false, 1), Expected(Bytes(1)));
    BeforeUserMayAct();
    temp.WriteFile("MODS/" + Name(2), Bytes(2, 1));
    EXPECT_EQ(NextOf(headers, false, 2), Expected(Bytes(2, 1)));
  }
  // Gone with it.
  BeforeUserMayAct();
}

// Workers whose threads cannot be made (a process or memory limit) are left out: the pass gets
// every header from those there are, or reads them itself when there are none, and the end
// lets go of exactly the threads made.
TEST_F(HeaderReadAheadTest, WorkersWhoseThreadsCannotBeMadeAreLeftOut) {
  constexpr int kWorkers = 4;
  for (const int made : {0, 1, kWorkers - 1}) {
    SCOPED_TRACE(std::to_string(made) + " of " + std::to_string(kWorkers) + " made");
    int started = 0;
    const ThreadStart failingFromTheNext = [&](pthread_t* thread, const pthread_attr_t* attributes,
                                               void* (*body)(void*), void* argument) {
      if (started == made) return EAGAIN;
      ++started;
      return pthread_create(thread, attributes, body, argument);
    };
    HeaderReadAhead headers(files, {}, kWorkers, failingFromTheNext);
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(NextOf(headers, true, i), Expected(Bytes(i)));
      for (int j = i + 1; j < kFiles; ++j) EXPECT_EQ(NextOf(headers, false, j), Expected(Bytes(j)));
    }
  }
}

// A read after the pass's last ends the program at once, with or without workers.
TEST_F(HeaderReadAheadTest, AReadAfterThePassesLastEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int workers : kWorkerCounts) {
    SCOPED_TRACE(workers);
    EXPECT_DEATH(
        {
          HeaderReadAhead headers(files, {}, workers);
          while (headers.NextFile()) headers.Next();
          headers.Next();
        },
        "header reads out of order: a read after the pass's last");
  }
}

}  // namespace
}  // namespace tarvek
