#include "files/module_header.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/layer/dos.h"
#include "files/normalize_path.h"
#include "files/split_path.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/file_events.h"
#include "tests/support/restricted_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace tarvek {
namespace {

using test::ExpectFatal;
using Bytes = std::vector<uint8_t>;

Bytes Pattern(std::size_t length, uint8_t seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

// The header a file of these bytes must give: its first 4096 bytes, zero bytes after its end.
ModuleHeader Expected(const Bytes& bytes) {
  ModuleHeader header{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kHeaderLength), header.begin());
  return header;
}

// A directory MODS, the working directory; every directory on the way is open to everyone, so
// that an unprivileged child can use it.
class ModuleHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0); }

  test::TempDir temp;
  test::WorkingDirectory cwd{temp.MakeDirectory("MODS")};
};

TEST_F(ModuleHeaderTest, FirstBytesOfTheFileZeroFilled) {
  Bytes exact = Pattern(kHeaderLength, 1);
  Bytes longer = exact;
  Bytes tail = Pattern(1000, 99);
  longer.insert(longer.end(), tail.begin(), tail.end());
  Bytes shortFile = Pattern(100, 5);
  temp.WriteFile("MODS/EXACT.MOD", exact);
  temp.WriteFile("MODS/LONGER.MOD", longer);
  temp.WriteFile("MODS/SHORT.MOD", shortFile);
  temp.WriteFile("MODS/EMPTY.MOD", "");

  EXPECT_EQ(ReadModuleHeader("EXACT.MOD"), Expected(exact));
  EXPECT_EQ(ReadModuleHeader("longer.mod"), Expected(exact));
  EXPECT_EQ(ReadModuleHeader("C:" + CurrentDirectory("C") + "\\SHORT.MOD"), Expected(shortFile));
  EXPECT_EQ(ReadModuleHeader("EMPTY.MOD"), ModuleHeader{});
  // Reading changes nothing in the files.
  EXPECT_EQ(temp.ReadFile("MODS/LONGER.MOD"), longer);
  EXPECT_EQ(temp.ReadFile("MODS/EMPTY.MOD"), Bytes{});
}

// A name the directory does not hold, whatever the reason, ends the run with "File not found",
// and nothing appears on the disk in its place.
TEST_F(ModuleHeaderTest, MissingFileIsNotFoundAndNothingIsCreated) {
  temp.WriteFile("MODS/P1.MOD", "p");
  temp.MakeDirectory("MODS/SUB");
  temp.WriteFile("MODS/TARGET.MOD", "t");
  ASSERT_EQ(symlink("TARGET.MOD", temp.Join("MODS/LINK.MOD").c_str()), 0);
  temp.WriteFile("MODS/Acid Jazz (Remastered Version).mod", "long");
  // Each name is first found, so that the layer holds its directory's reading.
  EXPECT_EQ(ReadModuleHeader("LINK.MOD")[0], 't');
  EXPECT_EQ(ReadModuleHeader("ACIDJ~RK.MOD")[0], 'l');
  ASSERT_EQ(std::remove(temp.Join("MODS/TARGET.MOD").c_str()), 0);
  ASSERT_EQ(std::remove(temp.Join("MODS/Acid Jazz (Remastered Version).mod").c_str()), 0);
  const std::vector<std::string> before = temp.Names("MODS");
  const std::vector<std::string> subBefore = temp.Names("MODS/SUB");
  for (const std::string path : {"NEW.MOD", "LINK.MOD", "ACIDJ~RK.MOD", "C:SUB\\P1.MOD"}) {
    SCOPED_TRACE(path);
    ExpectFatal(kFileNotFound, [&](auto where) { ReadModuleHeader(path, where); });
    EXPECT_EQ(temp.Names("MODS"), before);
    EXPECT_EQ(temp.Names("MODS/SUB"), subBefore);
  }
}

TEST_F(ModuleHeaderTest, ReadOnlyFileIsReadNormally) {
  Bytes bytes = Pattern(5000, 3);
  ASSERT_EQ(chmod(temp.WriteFile("MODS/RO.MOD", bytes).c_str(), 0444), 0);
  test::ChildEnd end = test::RunInChild([] {
    if (!test::BecomeUnprivileged()) _exit(2);
    ModuleHeader header = ReadModuleHeader("RO.MOD");
    std::fwrite(header.data(), 1, header.size(), stdout);
  });
  ASSERT_EQ(end.exitCode, 0);
  ModuleHeader expected = Expected(bytes);
  EXPECT_EQ(end.output, std::string(expected.begin(), expected.end()));
}

TEST_F(ModuleHeaderTest, RefusedOpens) {
  ASSERT_EQ(chmod(temp.WriteFile("MODS/LOCKED.MOD", "x").c_str(), 0000), 0);
  // Every one of the three opens is refused.
  ExpectFatal(kPathFileAccessError, [](auto where) {
    if (!test::BecomeUnprivileged()) return;
    ReadModuleHeader("LOCKED.MOD", where);
  });
  // A missing file is not found, also in a directory the user may not write.
  ASSERT_EQ(chmod(temp.Join("MODS").c_str(), 0555), 0);
  ExpectFatal(kFileNotFound, [](auto where) {
    if (!test::BecomeUnprivileged()) return;
    ReadModuleHeader("MISSING.MOD", where);
  });
}

// A module swapped for a device behind the layer's reading of its directory: the reader's
// first open, for reading, finds it out and lets it go unread, and the accesses with write that
// follow that refusal never open it.
TEST_F(ModuleHeaderTest, DeviceSwappedInIsOpenedOnceForReadingAndRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  temp.WriteFile("MODS/SWAP.MOD", "x");
  ASSERT_EQ(ReadModuleHeader("SWAP.MOD")[0], 'x');
  ASSERT_EQ(std::remove(temp.Join("MODS/SWAP.MOD").c_str()), 0);
  constexpr unsigned kMemoryDevices = 1;
  constexpr unsigned kZero = 5;
  ASSERT_EQ(
      mknod(temp.Join("MODS/SWAP.MOD").c_str(), S_IFCHR | 0666, makedev(kMemoryDevices, kZero)), 0);
  test::FileEventWatch watch(temp.path(), {"MODS"});
  ExpectFatal(kPathFileAccessError, [](auto where) { ReadModuleHeader("SWAP.MOD", where); });
  const test::FileEventCounts swapped = watch.Take()["MODS/SWAP.MOD"];
  EXPECT_EQ(swapped.opens, 1);
  EXPECT_EQ(swapped.closesAfterWrite, 0);
}

TEST_F(ModuleHeaderTest, FailuresEndTheRun) {
  temp.MakeDirectory("MODS/SUB.MOD");
  temp.WriteFile("MODS/A.MOD", "a");
  struct Case {
    std::string path;
    int number;
  };
  const Case cases[] = {
      {"NOSUCH\\A.MOD", kPathNotFound},  {"A.MOD\\B.MOD", kPathNotFound},
      {"SUB.MOD", kPathFileAccessError}, {"A*.MOD", kBadFileName},
      {"A?.MOD", kBadFileName},          {"A|B.MOD", kBadFileName},
      {"D:\\A.MOD", kDeviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ExpectFatal(c.number, [&](auto where) { ReadModuleHeader(c.path, where); });
  }
}

// The core's failures name the host file the path reaches (where none is there, the name in its
// host directory) and the reason, for the report.
TEST_F(ModuleHeaderTest, FailuresNameTheHostFileAndTheReason) {
  temp.MakeDirectory("MODS/SUBDIR");
  ASSERT_EQ(mkfifo(temp.Join("MODS/pipe.mod").c_str(), 0666), 0);
  const std::string mods = temp.Join("MODS/");
  struct Case {
    std::string path;
    int number;
    std::string subject;
    std::string reason;
  };
  const Case cases[] = {
      {"gone.mod", kFileNotFound, mods + "GONE.MOD", ""},
      {"pipe.mod", kPathFileAccessError, mods + "pipe.mod", "not a regular file"},
      {"subdir", kPathFileAccessError, mods + "SUBDIR", "a directory"},
      // Where no directory holds it: the host directory that would, and the rest as written.
      {"nosuch\\a.mod", kPathNotFound, mods + "NOSUCH/A.MOD", ""},
      {"a*.mod", kBadFileName, "a*.mod", "a pattern names no one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ModuleHeader header;
    const Failure failure = TryReadModuleHeader(c.path, header);
    EXPECT_EQ(failure.number, c.number);
    EXPECT_EQ(failure.subject, c.subject);
    EXPECT_EQ(failure.reason, c.reason);
  }
  EXPECT_EQ(temp.Names("MODS"), (std::vector<std::string>{"SUBDIR", "pipe.mod"}));
}

TEST_F(ModuleHeaderTest, FileOpenForWritingIsAlreadyOpen) {
  temp.WriteFile("MODS/LOG.MOD", "");
  ExpectFatal(kFileAlreadyOpen, [](auto where) {
    dos::Handle log = 0;
    if (dos::Open(NormalizePath("LOG.MOD").path, dos::Access::Write, log) != dos::Error::None) {
      return;
    }
    ReadModuleHeader("log.mod", where);
  });
}

// The comparison pass reads every header by its full path while the log is open for writing.
TEST_F(ModuleHeaderTest, FullPathsWhileTheLogIsOpen) {
  const Bytes first = Pattern(5000, 3);
  const Bytes second = Pattern(100, 9);
  temp.WriteFile("MODS/A.MOD", first);
  temp.WriteFile("MODS/LOG.TXT", "");
  const std::string directory = "C:" + CurrentDirectory("C") + "\\";
  dos::Handle log = 0;
  ASSERT_EQ(dos::Open(directory + "LOG.TXT", dos::Access::Write, log), dos::Error::None);
  EXPECT_EQ(ReadModuleHeader(directory + "A.MOD"), Expected(first));
  // Replaced and then removed behind the layer's reading of the directory.
  ASSERT_EQ(std::remove(temp.Join("MODS/A.MOD").c_str()), 0);
  temp.WriteFile("MODS/A.MOD", second);
  EXPECT_EQ(ReadModuleHeader(directory + "A.MOD"), Expected(second));
  ASSERT_EQ(std::remove(temp.Join("MODS/A.MOD").c_str()), 0);
  ExpectFatal(kFileNotFound, [&](auto where) { ReadModuleHeader(directory + "A.MOD", where); });
  EXPECT_EQ(temp.Names("MODS"), std::vector<std::string>{"LOG.TXT"});
  std::string slashed = directory + "LOG.TXT";
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  for (const std::string& path : {directory + "LOG.TXT", slashed}) {
    SCOPED_TRACE(path);
    ExpectFatal(kFileAlreadyOpen, [&](auto where) { ReadModuleHeader(path, where); });
  }
  dos::CloseAll();
}

TEST_F(ModuleHeaderTest, NoFreeHandle) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer runtime needs descriptors of its own to check the report's objects.
  GTEST_SKIP() << "not with the sanitizers: their runtime cannot run without free descriptors";
#endif
  temp.WriteFile("MODS/A.MOD", "a");
  // The comparison pass names every file by its full path.
  std::string path = "C:" + CurrentDirectory("C") + "\\A.MOD";
  ExpectFatal(kTooManyFiles, [&](auto where) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = 32;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    while (dup(STDOUT_FILENO) >= 0) {
    }
    ReadModuleHeader(path, where);
  });
}

// Runs body in a child with a tmpfs of its own mounted on directory, in a mount namespace of
// its own; the child exits with kCannotMount when the system does not allow that.
constexpr int kCannotMount = 77;
test::ChildEnd WithTmpfs(const std::string& directory, const char* options,
                         const std::function<void()>& body) {
  return test::RunInChild([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tarvek-test", directory.c_str(), "tmpfs", 0, options) != 0) {
      _exit(kCannotMount);
    }
    body();
  });
}

TEST_F(ModuleHeaderTest, ReadOnlyFileSystemIsReadNormally) {
  std::string media = temp.MakeDirectory("MODS/MEDIA");
  Bytes bytes = Pattern(300, 11);
  test::ChildEnd end = WithTmpfs(media, "size=64k", [&] {
    temp.WriteFile("MODS/MEDIA/SONG.MOD", bytes);
    if (mount(nullptr, media.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      _exit(kCannotMount);
    }
    ModuleHeader header = ReadModuleHeader("MEDIA\\SONG.MOD");
    std::fwrite(header.data(), 1, header.size(), stdout);
  });
  if (end.exitCode == kCannotMount) GTEST_SKIP() << "cannot make a read-only file system here";
  ASSERT_EQ(end.exitCode, 0);
  ModuleHeader expected = Expected(bytes);
  EXPECT_EQ(end.output, std::string(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace tarvek
