#include "files/layer/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/layer/layer_state.h"
#include "tests/support/hanging_fs.h"
#include "tests/support/restricted_child.h"
#include "tests/support/temp_dir.h"

namespace tarvek::dos {
namespace {

using test::TempDir;

constexpr int kChildSkipped = 77;

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Runs body in a forked child and returns its exit code (the body's result), so that limits,
// users and mount namespaces stay out of the test process. 128 + n when signal n ended it.
int InChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);  // a call that blocks fails the test instead of hanging it
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A temporary directory as the current directory, and program paths into it.
class DosLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::chmod(dir_.path().c_str(), 0755);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    std::string current;
    ASSERT_EQ(GetCurrentDirectory('C', current), Error::None);
    base_ = "C:\\" + current;
  }
  void TearDown() override {
    CloseAll();
    if (savedCwd_ >= 0) {
      EXPECT_EQ(::fchdir(savedCwd_), 0);
      ::close(savedCwd_);
    }
  }

  // The program path of a name in the temporary directory ("" for the directory itself).
  std::string Path(std::string_view relative) const { return base_ + "\\" + std::string(relative); }

  // Every name and attribute byte a search returns, in order.
  std::vector<std::pair<std::string, uint8_t>> List(std::string_view pattern, uint8_t mask) {
    std::vector<std::pair<std::string, uint8_t>> found;
    SearchRecord record;
    for (Error e = FindFirst(Path(pattern), mask, record); e == Error::None; e = FindNext(record)) {
      found.emplace_back(record.name, record.attributes);
    }
    return found;
  }

  std::vector<std::string> Names(std::string_view pattern, uint8_t mask = 0) {
    std::vector<std::string> names;
    for (const auto& [name, attributes] : List(pattern, mask)) names.push_back(name);
    return names;
  }

  std::string ReadAll(Handle handle) {
    std::string text;
    uint8_t buffer[64];
    std::size_t got = 0;
    while (Read(handle, buffer, got) == Error::None && got > 0) text.append(buffer, buffer + got);
    return text;
  }

  TempDir dir_;
  std::string base_;
  int savedCwd_ = -1;
};

// A directory of every kind of entry the host can hold, all matching *.MOD.
void MakeMixedDirectory(const TempDir& dir) {
  dir.WriteFile("b.mod", "b");
  dir.WriteFile("A.MOD", "a");
  dir.WriteFile("Song Title.mod", "song");
  dir.WriteFile(".hidden.mod", "h");
  dir.MakeDirectory("DIR.MOD");
  ASSERT_EQ(::mkfifo(dir.Join("F.MOD").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("nowhere", dir.Join("L.MOD").c_str()), 0);
  ASSERT_EQ(::symlink("A.MOD", dir.Join("LINKED.MOD").c_str()), 0);
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.Join("S.MOD");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(socketFd);
}

TEST_F(DosLayer, SearchFollowsByteOrderAndSkipsAllButFiles) {
  MakeMixedDirectory(dir_);
  // Host byte order: "A.MOD" < "LINKED.MOD" < "Song Title.mod" < "b.mod".
  EXPECT_EQ(Names("*.MOD"),
            (std::vector<std::string>{"A.MOD", "LINKED.MOD", "SONGT~AO.MOD", "B.MOD"}));
  // Hidden, system and directory entries come with their bits in the mask.
  const std::vector<std::pair<std::string, uint8_t>> all =
      List("*.*", kHidden | kSystem | kDirectory);
  const std::vector<std::pair<std::string, uint8_t>> expected = {
      {".", kDirectory},
      {"..", kDirectory},
      {"HIDDE~E7.MOD", kHidden},
      {"A.MOD", 0},
      {"DIR.MOD", kDirectory},
      {"F.MOD", kSystem},
      {"L.MOD", kSystem},
      {"LINKED.MOD", 0},
      {"S.MOD", kSystem},
      {"SONGT~AO.MOD", 0},
      {"B.MOD", 0},
  };
  EXPECT_EQ(all, expected);
  EXPECT_EQ(Names("*.MOD", kDirectory),
            (std::vector<std::string>{"A.MOD", "DIR.MOD", "LINKED.MOD", "SONGT~AO.MOD", "B.MOD"}));
}

TEST_F(DosLayer, DeviceNodesAreSystemEntriesNeverOpened) {
  if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  ASSERT_EQ(::mknod(dir_.Join("ZERO.MOD").c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);
  dir_.WriteFile("PLAIN.MOD", "x");
  EXPECT_EQ(Names("*.MOD"), std::vector<std::string>{"PLAIN.MOD"});
  EXPECT_EQ(List("ZERO.MOD", kSystem),
            (std::vector<std::pair<std::string, uint8_t>>{{"ZERO.MOD", kSystem}}));
  Handle handle = 0;
  EXPECT_EQ(Open(Path("ZERO.MOD"), Access::Read, handle), Error::AccessDenied);
}

TEST_F(DosLayer, OnlyRegularFilesOpen) {
  MakeMixedDirectory(dir_);
  Handle handle = 0;
  for (const char* name : {"DIR.MOD", "F.MOD", "S.MOD"}) {
    for (const Access access : {Access::Read, Access::Write, Access::ReadWrite}) {
      EXPECT_EQ(Open(Path(name), access, handle), Error::AccessDenied) << name;
    }
  }
  // A link that leads nowhere names a file that is not there.
  for (const Access access : {Access::Read, Access::Write, Access::ReadWrite}) {
    EXPECT_EQ(Open(Path("L.MOD"), access, handle), Error::FileNotFound);
  }
  ASSERT_EQ(Open(Path("LINKED.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "a");
  ASSERT_EQ(Open(Path("SONGT~AO.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "song");
}

// A regular file swapped, behind the layer's reading of its directory, for what is no regular
// file: the cached entry still says "regular file", yet every open comes back at once, refused,
// and nothing is read from what the name now leads to.
TEST_F(DosLayer, NoRegularFileSwappedInUnderAKnownNameIsOpened) {
  struct Swap {
    const char* what;
    std::function<int(const std::string&)> make;
  };
  const Swap swaps[] = {
      {"a FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644); }},
      {"a link to /dev/zero",
       [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()); }},
  };
  for (const Swap& swap : swaps) {
    for (const Access access : {Access::Read, Access::ReadWrite, Access::Write}) {
      SCOPED_TRACE(std::string(swap.what) + ", access " + std::to_string(static_cast<int>(access)));
      dir_.WriteFile("SWAP.MOD", "x");
      Handle handle = 0;
      ASSERT_EQ(Open(Path("SWAP.MOD"), Access::Read, handle), Error::None);
      ASSERT_EQ(Close(handle), Error::None);
      ASSERT_EQ(::unlink(dir_.Join("SWAP.MOD").c_str()), 0);
      ASSERT_EQ(swap.make(dir_.Join("SWAP.MOD")), 0);
      EXPECT_EQ(InChild([&] {
                  Handle h = 0;
                  return Open(Path("SWAP.MOD"), access, h) == Error::AccessDenied ? 0 : 1;
                }),
                0);
      ASSERT_EQ(::unlink(dir_.Join("SWAP.MOD").c_str()), 0);
    }
  }
}

TEST_F(DosLayer, SearchEndsAndKeepsItsSnapshot) {
  dir_.WriteFile("ONE.MOD", "1");
  dir_.WriteFile("TWO.MOD", "2");
  SearchRecord record;
  ASSERT_EQ(FindFirst(Path("*.MOD"), 0, record), Error::None);
  EXPECT_EQ(record.name, "ONE.MOD");
  // Changes after the first match do not reach the search under way.
  ::unlink(dir_.Join("TWO.MOD").c_str());
  dir_.WriteFile("THREE.MOD", "3");
  ASSERT_EQ(FindNext(record), Error::None);
  EXPECT_EQ(record.name, "TWO.MOD");
  EXPECT_EQ(FindNext(record), Error::NoMoreFiles);
  EXPECT_EQ(FindNext(record), Error::NoMoreFiles);
  EXPECT_EQ(GetExtendedError().code, Error::NoMoreFiles);
  // A new search sees the directory as it is now.
  EXPECT_EQ(Names("*.MOD"), (std::vector<std::string>{"ONE.MOD", "THREE.MOD"}));
}

TEST_F(DosLayer, SearchFailures) {
  dir_.WriteFile("A.MOD", "a");
  dir_.MakeDirectory("SUB");
  SearchRecord record;
  EXPECT_EQ(FindFirst(Path("*.XM"), 0, record), Error::NoMoreFiles);
  EXPECT_EQ(FindFirst(Path("MISSING\\*.*"), 0, record), Error::PathNotFound);
  EXPECT_EQ(FindFirst(Path("A.MOD\\*.*"), 0, record), Error::PathNotFound);
  EXPECT_EQ(FindFirst(Path("S*\\*.*"), 0, record), Error::PathNotFound);
  EXPECT_EQ(FindFirst(Path("SU?\\*.*"), 0, record), Error::PathNotFound);
  EXPECT_EQ(FindFirst("D:\\*.*", 0, record), Error::PathNotFound);
  EXPECT_EQ(FindFirst(Path("SUB"), 0, record), Error::NoMoreFiles);  // directories never with 0
  // Both separators, and a lower-case drive letter.
  std::string slashed = Path("A.MOD");
  slashed[0] = 'c';
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  ASSERT_EQ(FindFirst(slashed, 0, record), Error::None);
  EXPECT_EQ(record.name, "A.MOD");
}

TEST_F(DosLayer, DeviceNamesAreFoundInEveryDirectory) {
  SearchRecord record;
  ASSERT_EQ(FindFirst(Path("NUL.MOD"), 0, record), Error::None);
  EXPECT_EQ(record.name, "NUL");
  EXPECT_EQ(record.attributes, kDevice);
  EXPECT_EQ(FindNext(record), Error::NoMoreFiles);
  EXPECT_EQ(FindFirst(Path("NOWHERE\\NUL"), 0, record), Error::PathNotFound);
}

TEST_F(DosLayer, LongNamesAreReachedByShortNameAndByTheirShape) {
  dir_.MakeDirectory("LongDirectoryName");
  dir_.WriteFile("LongDirectoryName/inner.mod", "inner");
  dir_.WriteFile("song.module", "long extension");
  Handle handle = 0;
  for (const char* path :
       {"LONGD~VD\\INNER.MOD", "LONGDIRE.CTO\\INNER.MOD", "longd~vd/inner.mod"}) {
    ASSERT_EQ(Open(Path(path), Access::Read, handle), Error::None) << path;
    EXPECT_EQ(ReadAll(handle), "inner");
    EXPECT_EQ(Close(handle), Error::None);
  }
  ASSERT_EQ(Open(Path("SONG.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "long extension");
  EXPECT_EQ(Names("LONGDIRE.CTO\\*.*"), std::vector<std::string>{"INNER.MOD"});
}

// Two long names of one shape: each typed in full reaches its own entry (normalisation writes
// it as the short name that ShortNameOfTyped gives), and the shape reaches neither until one
// of them is gone.
TEST_F(DosLayer, AShapeThatTwoEntriesShareStandsForNeither) {
  dir_.MakeDirectory("mods.20231");
  dir_.MakeDirectory("mods.20242");
  dir_.WriteFile("mods.20231/a.mod", "old");
  dir_.WriteFile("mods.20242/a.mod", "new");
  EXPECT_EQ(ShortNameOfTyped(Path(""), "MODS.20242"), "MODS~TW.202");
  EXPECT_EQ(ShortNameOfTyped(Path(""), "mods.20231"), "MODS~0Y.202");
  EXPECT_EQ(ShortNameOfTyped(Path(""), "MODS.20243"), "");
  Handle handle = 0;
  ASSERT_EQ(Open(Path("MODS~TW.202\\A.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "new");
  Close(handle);
  EXPECT_EQ(Open(Path("MODS.202\\A.MOD"), Access::Read, handle), Error::PathNotFound);
  SearchRecord record;
  EXPECT_EQ(FindFirst(Path("MODS.202\\*.*"), 0, record), Error::PathNotFound);
  test::RemoveTree(dir_.Join("mods.20231"));
  ASSERT_EQ(Open(Path("MODS.202\\A.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "new");
}

// A component typed as the user typed it stands for the entry of its short name, else of the host
// name of those bytes, else of the one host name equal to it without regard to case; for none
// when several are and none is those bytes.
TEST_F(DosLayer, HostNamesTypedInFullReachTheirEntries) {
  dir_.MakeDirectory("v2.0.3");
  dir_.WriteFile("v2.0.3/inner.mod", "inner");
  dir_.MakeDirectory("[old]");
  dir_.WriteFile("[old]/x+y.mod", "x+y");
  dir_.WriteFile("A+B", "upper");
  dir_.WriteFile("a+b", "lower");
  dir_.WriteFile("STARDUST.MOD", "upper");
  dir_.WriteFile("stardust.mod", "lower");
  struct Case {
    std::string directory;
    std::string typed;
    std::string shortName;  // empty for none
  };
  const Case cases[] = {
      {"", "V2.0.3", "V20~H4.3"},
      {"", "v2.0.3", "V20~H4.3"},
      {"[OLD]\\", "X+Y.MOD", "X_Y~RT.MOD"},
      {"", "A+B", "A_B~1X"},
      {"", "a+b", "A_B~YD"},
      {"", "A+b", ""},  // two equal it without regard to case, neither is these bytes
      {"", "STARDUST.MOD", "STARD~MB.MOD"},
      {"", "stardust.mod", "STARD~HV.MOD"},
      {"", "Stardust.mod", ""},
      {"V20~H4.3\\", "inner.mod", "INNER.MOD"},  // by its short name
      {"", "V2.0.4", ""},
      {"NODIR\\", "A+B", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortNameOfTyped(Path(c.directory), c.typed), c.shortName) << c.directory << c.typed;
  }

  const std::pair<const char*, const char*> opened[] = {
      {"V2.0.3\\INNER.MOD", "inner"},
      {"v2.0.3/inner.mod", "inner"},
      {"[OLD]\\X+Y.MOD", "x+y"},
      {"A+B", "upper"},
  };
  Handle handle = 0;
  for (const auto& [path, content] : opened) {
    ASSERT_EQ(Open(Path(path), Access::Read, handle), Error::None) << path;
    EXPECT_EQ(ReadAll(handle), content) << path;
    EXPECT_EQ(Close(handle), Error::None);
  }
  // A search for the typed name finds that one entry, under its short name.
  EXPECT_EQ(Names("A+B"), std::vector<std::string>{"A_B~1X"});
  EXPECT_EQ(Names("[OLD]\\*.MOD"), std::vector<std::string>{"X_Y~RT.MOD"});
  EXPECT_EQ(Names("[OLD]\\X+Y.MOD"), std::vector<std::string>{"X_Y~RT.MOD"});
  EXPECT_TRUE(Names("V2.0.3").empty());  // a directory is never listed
  // An entry made outside after the directory was read is found on the miss.
  dir_.WriteFile("[old]/late+1.mod", "late");
  EXPECT_FALSE(ShortNameOfTyped(Path("[OLD]\\"), "late+1.mod").empty());
}

TEST_F(DosLayer, OpenFailures) {
  dir_.WriteFile("A.MOD", "a");
  Handle handle = 0;
  EXPECT_EQ(Open(Path("B.MOD"), Access::Read, handle), Error::FileNotFound);
  EXPECT_EQ(Open(Path("NODIR\\A.MOD"), Access::Read, handle), Error::PathNotFound);
  EXPECT_EQ(Open(Path("A.MOD\\A.MOD"), Access::Read, handle), Error::PathNotFound);
  EXPECT_EQ(Open(Path("A*.MOD"), Access::Read, handle), Error::FileNotFound);
  EXPECT_EQ(Open(Path(""), Access::Read, handle), Error::FileNotFound);
  dir_.WriteFile("README", "r");
  ASSERT_EQ(Open(Path("README."), Access::Read, handle), Error::None);  // an empty extension
  EXPECT_EQ(ReadAll(handle), "r");
  EXPECT_EQ(Open("D:\\A.MOD", Access::Read, handle), Error::PathNotFound);
  EXPECT_EQ(GetExtendedError().code, Error::PathNotFound);
  EXPECT_FALSE(GetExtendedError().critical);
}

// Names are looked up fastest in directory order, but every order reaches every name's own
// file, also after the directory changed under a name the last lookup found.
TEST_F(DosLayer, NamesOpenedInAnyOrderReachTheirOwnFiles) {
  for (const char* name : {"A.MOD", "B.MOD", "C.MOD", "Long Song Title.mod", "D.MOD"}) {
    dir_.WriteFile(name, name);
  }
  const auto contentOf = [this](const std::string& name) {
    Handle handle = 0;
    if (Open(Path(name), Access::Read, handle) != Error::None) return std::string("(none)");
    std::string text = ReadAll(handle);
    Close(handle);
    return text;
  };
  const std::vector<std::pair<std::string, std::string>> inOrder = {
      {"A.MOD", "A.MOD"},
      {"B.MOD", "B.MOD"},
      {"C.MOD", "C.MOD"},
      {"D.MOD", "D.MOD"},
      {"LONGS~1O.MOD", "Long Song Title.mod"}};
  for (const std::vector<int>& order : std::vector<std::vector<int>>{
           {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {0, 2, 4, 1, 3}, {1, 1, 0, 0, 4, 4}}) {
    for (const int i : order) EXPECT_EQ(contentOf(inOrder[i].first), inOrder[i].second);
  }
  // B gets other bytes and C goes: the directory is read again, and its entries move up.
  EXPECT_EQ(contentOf("A.MOD"), "A.MOD");
  dir_.WriteFile("B.MOD", "new B");
  ::unlink(dir_.Join("C.MOD").c_str());
  EXPECT_EQ(contentOf("B.MOD"), "new B");
  EXPECT_EQ(contentOf("C.MOD"), "(none)");
  EXPECT_EQ(contentOf("D.MOD"), "D.MOD");
  EXPECT_EQ(contentOf("LONGS~1O.MOD"), "Long Song Title.mod");
  EXPECT_EQ(contentOf("A.MOD"), "A.MOD");
}

TEST_F(DosLayer, ChangesMadeOutsideAreSeenOnTheNextMiss) {
  Handle handle = 0;
  EXPECT_EQ(Open(Path("LATER.MOD"), Access::Read, handle), Error::FileNotFound);
  dir_.WriteFile("later.mod", "now");
  ASSERT_EQ(Open(Path("LATER.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "now");
  Close(handle);
  // The file becomes a directory: the host opens it for reading, the layer lets it go as no
  // regular file and reads the directory again; from then on the directory is known for what
  // it is.
  ::unlink(dir_.Join("later.mod").c_str());
  dir_.MakeDirectory("later.mod");
  EXPECT_EQ(Open(Path("LATER.MOD"), Access::Read, handle), Error::AccessDenied);
  EXPECT_EQ(Open(Path("LATER.MOD"), Access::ReadWrite, handle), Error::AccessDenied);
  EXPECT_EQ(Open(Path("LATER.MOD"), Access::Read, handle), Error::AccessDenied);
}

TEST_F(DosLayer, ReadSeekWriteAndCut) {
  Handle handle = 0;
  ASSERT_EQ(Create(Path("NEW.DAT"), handle), Error::None);
  std::size_t count = 0;
  ASSERT_EQ(Write(handle, Bytes("hello world"), count), Error::None);
  EXPECT_EQ(count, 11u);
  ASSERT_EQ(Seek(handle, 6), Error::None);
  uint8_t buffer[32];
  ASSERT_EQ(Read(handle, buffer, count), Error::None);
  EXPECT_EQ(std::string(buffer, buffer + count), "world");
  ASSERT_EQ(Read(handle, buffer, count), Error::None);
  EXPECT_EQ(count, 0u);  // at the end, no error
  ASSERT_EQ(Seek(handle, 5), Error::None);
  ASSERT_EQ(Write(handle, {}, count), Error::None);  // cut at the position
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(Seek(handle, 0), Error::None);
  ASSERT_EQ(Write(handle, Bytes("J"), count), Error::None);
  ASSERT_EQ(Close(handle), Error::None);
  EXPECT_EQ(dir_.ReadFileText("NEW.DAT"), "Jello");
  EXPECT_EQ(Close(handle), Error::InvalidHandle);
  EXPECT_EQ(Seek(handle, 0), Error::InvalidHandle);
  EXPECT_EQ(Read(handle, buffer, count), Error::InvalidHandle);

  // Access is kept: no reads through a write handle, no writes through a read handle.
  ASSERT_EQ(Open(Path("NEW.DAT"), Access::Write, handle), Error::None);
  EXPECT_EQ(Read(handle, buffer, count), Error::AccessDenied);
  ASSERT_EQ(Write(handle, Bytes("M"), count), Error::None);
  Close(handle);
  ASSERT_EQ(Open(Path("NEW.DAT"), Access::Read, handle), Error::None);
  EXPECT_EQ(Write(handle, Bytes("x"), count), Error::AccessDenied);
  EXPECT_EQ(Write(handle, {}, count), Error::AccessDenied);
  EXPECT_EQ(ReadAll(handle), "Mello");
}

TEST_F(DosLayer, CreateNeverReplaces) {
  dir_.WriteFile("old.dat", "keep");
  ASSERT_EQ(::symlink("target.dat", dir_.Join("LINK.DAT").c_str()), 0);
  dir_.WriteFile("Long Name.dat", "long");
  Handle handle = 0;
  EXPECT_EQ(Create(Path("OLD.DAT"), handle), Error::AccessDenied);
  EXPECT_EQ(Create(Path("LINK.DAT"), handle), Error::AccessDenied);
  EXPECT_EQ(Create(Path("LONGN~9H.DAT"), handle), Error::AccessDenied);
  EXPECT_EQ(dir_.ReadFileText("old.dat"), "keep");
  EXPECT_EQ(dir_.ReadFileText("Long Name.dat"), "long");
  EXPECT_NE(::access(dir_.Join("target.dat").c_str(), F_OK), 0);
  EXPECT_EQ(Create(Path("NODIR\\X.DAT"), handle), Error::PathNotFound);
  EXPECT_EQ(Create(Path("A*.DAT"), handle), Error::AccessDenied);

  // A created file is there at once, under the upper-case name it was asked for.
  ASSERT_EQ(Create(Path("fresh.dat"), handle), Error::None);
  Close(handle);
  struct stat info {};
  ASSERT_EQ(::stat(dir_.Join("FRESH.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  ASSERT_EQ(Open(Path("FRESH.DAT"), Access::Read, handle), Error::None);
  EXPECT_EQ(Create(Path("FRESH.DAT"), handle), Error::AccessDenied);
  // A code page letter becomes the same letter in UTF-8 on the host.
  ASSERT_EQ(Create(Path("\x8ERGER.DAT"), handle), Error::None);
  EXPECT_EQ(::access(dir_.Join("\xC3\x84RGER.DAT").c_str(), F_OK), 0);
  // FFh is the no-break space in a name, though the screen draws it as a blank.
  ASSERT_EQ(Create(Path("\xFFX.DAT"), handle), Error::None);
  EXPECT_EQ(::access(dir_.Join("\xC2\xA0X.DAT").c_str(), F_OK), 0);
  EXPECT_EQ(Names("*.DAT"), (std::vector<std::string>{"FRESH.DAT", "LONGN~9H.DAT", "OLD.DAT",
                                                      "\xFFX.DAT", "\x8ERGER.DAT"}));
}

TEST_F(DosLayer, DeviceNamesInTheLastComponent) {
  Handle handle = 0;
  std::size_t count = 0;
  uint8_t buffer[8];
  ASSERT_EQ(Open(Path("NUL.MOD"), Access::ReadWrite, handle), Error::None);
  ASSERT_EQ(Write(handle, Bytes("gone"), count), Error::None);
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(Read(handle, buffer, count), Error::None);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(Create(Path("nul"), handle), Error::None);
  ASSERT_EQ(Open(Path("CON"), Access::Read, handle), Error::None);
  ASSERT_EQ(Read(handle, buffer, count), Error::None);
  EXPECT_EQ(count, 0u);
  for (const char* name : {"PRN", "AUX.TXT", "COM1", "COM4.MOD", "LPT1", "LPT3", "CLOCK$"}) {
    EXPECT_EQ(Open(Path(name), Access::Write, handle), Error::AccessDenied) << name;
    EXPECT_EQ(Create(Path(name), handle), Error::AccessDenied) << name;
  }
  EXPECT_EQ(Open(Path("NOWHERE\\NUL"), Access::Write, handle), Error::PathNotFound);
  EXPECT_EQ(::access(dir_.Join("NUL").c_str(), F_OK), -1);  // nothing made on the host
}

// The lock of a file belongs to the handle that took it: another open of the file, in this
// process or another, is refused until that handle is closed, also after another handle or a
// host descriptor of the file was closed meanwhile. Both paths name one file, made here.
void ExpectLockHeldByItsHandle(const std::string& programPath, const std::string& hostPath) {
  Handle holder = 0;
  Handle other = 0;
  bool notKept = true;
  ASSERT_EQ(Create(programPath, holder), Error::None);
  ASSERT_EQ(Lock(holder, notKept), Error::None);
  EXPECT_FALSE(notKept);
  ASSERT_EQ(Open(programPath, Access::Write, other), Error::None);
  EXPECT_EQ(Lock(other, notKept), Error::LockViolation);
  EXPECT_EQ(GetExtendedError().code, Error::LockViolation);
  EXPECT_EQ(Close(other), Error::None);
  ::close(::open(hostPath.c_str(), O_RDONLY));
  EXPECT_EQ(InChild([&] {
              Handle handle = 0;
              bool childNotKept = false;
              if (Open(programPath, Access::ReadWrite, handle) != Error::None) return 1;
              return Lock(handle, childNotKept) == Error::LockViolation ? 0 : 2;
            }),
            0);
  EXPECT_EQ(Close(holder), Error::None);
  ASSERT_EQ(Open(programPath, Access::ReadWrite, other), Error::None);
  EXPECT_EQ(Lock(other, notKept), Error::None);
  EXPECT_EQ(Close(other), Error::None);
}

TEST_F(DosLayer, ALockIsHeldByItsHandleUntilItIsClosed) {
  dir_.MakeDirectory("LOCAL");
  ExpectLockHeldByItsHandle(Path("LOCAL\\RUN.LOG"), dir_.Join("LOCAL/RUN.LOG"));
  for (const char* device : {"NUL", "CON.LOG"}) {
    Handle handle = 0;
    bool notKept = true;
    ASSERT_EQ(Open(Path(device), Access::Write, handle), Error::None) << device;
    EXPECT_EQ(Lock(handle, notKept), Error::None) << device;
    EXPECT_FALSE(notKept) << device;
    EXPECT_EQ(Commit(handle), Error::None) << device;
  }
  bool notKept = false;
  EXPECT_EQ(Lock(999, notKept), Error::InvalidHandle);
}

// Forgets the layer's memory when it goes, before the file system it is declared after: a
// directory descriptor the layer holds there would keep the file system from being unmounted.
struct ForgetLayerFirst {
  ~ForgetLayerFirst() { ResetLayer(); }
};

// Where the file system keeps no flock, a record lock of the same kind holds the file: owned by
// its handle alone, kept across the close of another descriptor.
TEST_F(DosLayer, ARecordLockStandsInWhereFlockIsNotKept) {
  test::HangingFileSystem fs(dir_.MakeDirectory("NOFLOCK"), test::FileLocks::NoFlock);
  if (!fs.Mounted()) GTEST_SKIP() << fs.WhyNotMounted();
  const ForgetLayerFirst forget;
  const int probe = ::open(dir_.Join("NOFLOCK/PROBE").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(probe, 0);
  ASSERT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(errno, ENOLCK);
  ::close(probe);
  ExpectLockHeldByItsHandle(Path("NOFLOCK\\RUN.LOG"), dir_.Join("NOFLOCK/RUN.LOG"));
}

// Where the file system keeps no lock of either kind, the lock succeeds and says so.
TEST_F(DosLayer, ALockWhereNoneIsKeptSucceedsAndSaysSo) {
  test::HangingFileSystem fs(dir_.MakeDirectory("NOLOCKS"), test::FileLocks::None);
  if (!fs.Mounted()) GTEST_SKIP() << fs.WhyNotMounted();
  const ForgetLayerFirst forget;
  Handle first = 0;
  Handle second = 0;
  bool notKept = false;
  ASSERT_EQ(Create(Path("NOLOCKS\\RUN.LOG"), first), Error::None);
  EXPECT_EQ(Lock(first, notKept), Error::None);
  EXPECT_TRUE(notKept);
  ASSERT_EQ(Open(Path("NOLOCKS\\RUN.LOG"), Access::Write, second), Error::None);
  notKept = false;
  EXPECT_EQ(Lock(second, notKept), Error::None);
  EXPECT_TRUE(notKept);
  EXPECT_EQ(Close(second), Error::None);
  EXPECT_EQ(Close(first), Error::None);
}

TEST_F(DosLayer, DeviceInformationTellsTheConsoleFromFilesAndNul) {
  dir_.WriteFile("A.DAT", "");
  const std::pair<const char*, uint16_t> cases[] = {
      {"A.DAT", 2},
      {"NUL.TXT", kDeviceInformationDevice | kNulDevice},
      {"CON", kDeviceInformationDevice | kConsoleInput | kConsoleOutput},
      {"con.log", kDeviceInformationDevice | kConsoleInput | kConsoleOutput},
  };
  for (const auto& [name, expected] : cases) {
    Handle handle = 0;
    ASSERT_EQ(Open(Path(name), Access::Read, handle), Error::None) << name;
    uint16_t information = 0xFFFF;
    EXPECT_EQ(GetDeviceInformation(handle, information), Error::None) << name;
    EXPECT_EQ(information, expected) << name;
  }
}

TEST_F(DosLayer, ConsoleWritesGoToStandardOutput) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int result = InChild([&] {
    ::dup2(pipeFds[1], 1);
    Handle handle = 0;
    std::size_t count = 0;
    if (Open(Path("CON"), Access::Write, handle) != Error::None) return 1;
    if (Write(handle, Bytes("to the console"), count) != Error::None || count != 14) return 2;
    return 0;
  });
  ::close(pipeFds[1]);
  char buffer[64] = {};
  const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
  ::close(pipeFds[0]);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "to the console");
}

TEST_F(DosLayer, MissingCharacterDeviceIsAnUnknownUnit) {
  Handle handle = 0;
  if (::access("/dev/lp2", F_OK) == 0) GTEST_SKIP() << "this host has /dev/lp2";
  EXPECT_EQ(OpenCharacterDevice("LPT3", handle), Error::FailedOnCritical);
  const ExtendedError error = GetExtendedError();
  EXPECT_EQ(error.code, Error::FailedOnCritical);
  EXPECT_TRUE(error.critical);
  EXPECT_EQ(error.failure.kind, CriticalKind::UnknownUnit);
  EXPECT_EQ(error.failure.device, DeviceClass::Character);
  EXPECT_EQ(OpenCharacterDevice("LPT9", handle), Error::FileNotFound);
}

TEST_F(DosLayer, IsOpenForWritingComparesTheHostFile) {
  dir_.MakeDirectory("Modules-Old");  // short name MODUL~UE, typed in full MODULES-.OLD
  dir_.WriteFile("Modules-Old/log.txt", "");
  dir_.WriteFile("Modules-Old/LOG.TX", "");
  std::filesystem::create_directory_symlink("Modules-Old", dir_.Join("LINK"));
  Handle reader = 0;
  Handle writer = 0;
  ASSERT_EQ(Open(Path("MODUL~UE\\LOG.TXT"), Access::Read, reader), Error::None);
  EXPECT_FALSE(IsOpenForWriting(Path("MODUL~UE\\LOG.TXT")));
  ASSERT_EQ(Open(Path("MODULES-.OLD\\LOG.TXT"), Access::Write, writer), Error::None);
  std::string slashed = Path("MODUL~UE/LOG.TXT");
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  for (const std::string& path :
       {Path("MODULES-.OLD\\LOG.TXT"), Path("MODUL~UE\\LOG.TXT"), slashed, Path("LINK\\LOG.TXT")}) {
    EXPECT_TRUE(IsOpenForWriting(path)) << path;
  }
  for (const std::string& path : {Path("MODUL~UE\\LOG.TX"), Path("MODUL~UE\\MISSING.TXT"),
                                  Path("NODIR\\LOG.TXT"), Path("MODUL~UE\\NUL")}) {
    EXPECT_FALSE(IsOpenForWriting(path)) << path;
  }
  Close(writer);
  EXPECT_FALSE(IsOpenForWriting(Path("MODUL~UE\\LOG.TXT")));
  // A device of the layer is one device wherever it is named.
  ASSERT_EQ(Open(Path("NUL"), Access::Write, writer), Error::None);
  EXPECT_TRUE(IsOpenForWriting(Path("MODUL~UE\\NUL.MOD")));
  EXPECT_FALSE(IsOpenForWriting(Path("CON")));
  CloseAll();
  EXPECT_EQ(Close(reader), Error::InvalidHandle);
  EXPECT_FALSE(IsOpenForWriting(Path("NUL")));
}

TEST_F(DosLayer, SameFileByHostFile) {
  dir_.MakeDirectory("Long Folder");  // LONGF~3T
  dir_.MakeDirectory("Modules-Old");
  dir_.WriteFile("Modules-Old/a.mod", "a");
  dir_.WriteFile("Modules-Old/b.mod", "a");
  dir_.WriteFile("Long Folder/a.mod", "a");
  std::filesystem::create_directory_symlink("Modules-Old", dir_.Join("LINK"));
  std::string slashed = Path("MODUL~UE/A.MOD");
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  struct Case {
    std::string one, other;
    bool same;
  };
  const Case cases[] = {
      {Path("MODUL~UE\\A.MOD"), Path("MODULES-.OLD\\A.MOD"), true},
      {Path("MODUL~UE\\A.MOD"), slashed, true},
      {Path("LINK\\A.MOD"), Path("MODUL~UE\\A.MOD"), true},  // the host tells
      {Path("MODUL~UE\\A.MOD"), Path("MODUL~UE\\B.MOD"), false},
      {Path("MODUL~UE\\A.MOD"), Path("LONGF~3T\\A.MOD"), false},
      {Path("MODUL~UE\\GONE.MOD"), Path("MODUL~UE\\GONE.MOD"), true},  // one name, even unfound
      {Path("MODUL~UE\\GONE.MOD"), Path("MODULES-.OLD\\GONE.MOD"), false},
      {Path("MODUL~UE\\A.MOD"), Path("NODIR\\A.MOD"), false},
      {Path("NUL"), Path("MODUL~UE\\NUL.MOD"), true},
      {Path("NUL"), Path("CON"), false},
      {Path("NUL"), Path("MODUL~UE\\A.MOD"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(c.one, c.other), c.same) << c.one << " " << c.other;
    EXPECT_EQ(SameFile(c.other, c.one), c.same) << c.other << " " << c.one;
  }
}

// Opening a file in a directory already resolved walks nothing: the layer opens the name in
// the directory as it resolved it. A directory made anew under its name is still found, by the
// refused open or by the lookup that misses, each of which reads the directory again.
TEST_F(DosLayer, DirectoryMadeAnewUnderItsNameIsReadAgain) {
  dir_.MakeDirectory("SUB");
  dir_.WriteFile("SUB/A.MOD", "old");
  Handle handle = 0;
  ASSERT_EQ(Open(Path("SUB\\A.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "old");
  Close(handle);
  test::RemoveTree(dir_.Join("SUB"));
  dir_.MakeDirectory("SUB");
  dir_.WriteFile("SUB/A.MOD", "new");
  ASSERT_EQ(Open(Path("SUB\\A.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "new");
  Close(handle);

  ASSERT_EQ(::rename(dir_.Join("SUB").c_str(), dir_.Join("AWAY").c_str()), 0);
  dir_.MakeDirectory("SUB");
  dir_.WriteFile("SUB/B.MOD", "b");
  ASSERT_EQ(Open(Path("SUB\\B.MOD"), Access::Read, handle), Error::None);
  EXPECT_EQ(ReadAll(handle), "b");
  Close(handle);
  EXPECT_EQ(Open(Path("SUB\\A.MOD"), Access::Read, handle), Error::FileNotFound);
}

// The layer holds a descriptor for each directory it resolved lately, and no more.
TEST_F(DosLayer, ManyDirectoriesHoldFewDescriptors) {
  constexpr int kDirectories = 30;
  const auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  for (int round = 0; round < 2; ++round) {
    const auto before = openDescriptors();
    for (int i = 0; i < kDirectories; ++i) {
      std::string name(1, 'D');
      name += std::to_string(i);
      if (round == 0) {
        dir_.MakeDirectory(name);
        dir_.WriteFile(name + "/F.MOD", name);
      }
      Handle handle = 0;
      ASSERT_EQ(Open(Path(name + "\\F.MOD"), Access::Read, handle), Error::None) << name;
      EXPECT_EQ(ReadAll(handle), name);
      Close(handle);
    }
    EXPECT_LE(openDescriptors() - before, 8) << "round " << round;
  }
}

TEST_F(DosLayer, NoFreeHostDescriptorIsNoHandle) {
  dir_.WriteFile("A.MOD", "a");
  const int result = InChild([&] {
    const rlimit limit{12, 12};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return kChildSkipped;
    Handle handle = 0;
    Error error = Error::None;
    for (int i = 0; i < 20 && error == Error::None; ++i) {
      error = Open(Path("A.MOD"), Access::Read, handle);
    }
    if (error != Error::NoHandle) return 1;
    if (Create(Path("B.MOD"), handle) != Error::NoHandle) return 2;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(DosLayer, FileSizeLimitIsAShortWrite) {
  const int result = InChild([&] {
    const rlimit limit{10, 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return kChildSkipped;
    Handle handle = 0;
    std::size_t count = 0;
    if (Create(Path("BIG.DAT"), handle) != Error::None) return 1;
    const std::string text(100, 'x');
    if (Write(handle, Bytes(text), count) != Error::None || count != 10) return 2;
    if (Write(handle, Bytes(text), count) != Error::None || count != 0) return 3;
    return 0;
  });
  EXPECT_EQ(result, 0);  // 128 + SIGXFSZ would mean the signal was not ignored
  EXPECT_EQ(dir_.ReadFileText("BIG.DAT"), std::string(10, 'x'));
}

TEST_F(DosLayer, ReadOnlyFileSystemIsAWriteProtectedDisk) {
  dir_.MakeDirectory("RO");
  const int result = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) return kChildSkipped;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kChildSkipped;
    const std::string mountPoint = dir_.Join("RO");
    if (::mount("tvtest", mountPoint.c_str(), "tmpfs", 0, nullptr) != 0) return kChildSkipped;
    const int fd = ::open((mountPoint + "/mod.mod").c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0 || ::write(fd, "module", 6) != 6) return 10;
    ::close(fd);
    if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return kChildSkipped;
    }
    SearchRecord record;
    if (FindFirst(Path("RO\\*.*"), 0, record) != Error::None) return 11;
    if (record.name != "MOD.MOD" || record.attributes != kReadOnly) return 12;
    Handle handle = 0;
    if (Open(Path("RO\\MOD.MOD"), Access::ReadWrite, handle) != Error::None) return 13;
    uint8_t buffer[16];
    std::size_t count = 0;
    if (Read(handle, buffer, count) != Error::None || count != 6) return 14;
    for (const std::string_view bytes : {std::string_view("x"), std::string_view()}) {
      if (Write(handle, Bytes(bytes), count) != Error::FailedOnCritical) return 15;
      const ExtendedError error = GetExtendedError();
      if (!error.critical || error.failure.kind != CriticalKind::WriteProtect ||
          error.failure.device != DeviceClass::Disk) {
        return 16;
      }
    }
    if (Create(Path("RO\\NEW.MOD"), handle) != Error::FailedOnCritical) return 17;
    if (GetExtendedError().failure.kind != CriticalKind::WriteProtect) return 18;
    return 0;
  });
  if (result == kChildSkipped) GTEST_SKIP() << "cannot make a read-only file system here";
  EXPECT_EQ(result, 0);
}

TEST_F(DosLayer, FullFileSystem) {
  dir_.MakeDirectory("FULL");
  const int result = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) return kChildSkipped;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kChildSkipped;
    if (::mount("tvtest", dir_.Join("FULL").c_str(), "tmpfs", 0, "size=64k,nr_inodes=4") != 0) {
      return kChildSkipped;
    }
    Handle handle = 0;
    if (Create(Path("FULL\\DATA.DAT"), handle) != Error::None) return 1;
    // A write the disk cannot hold stores what fits and says so by its count.
    const std::string big(1 << 20, 'x');
    std::size_t count = 0;
    if (Write(handle, Bytes(big), count) != Error::None) return 2;
    if (count == 0 || count >= big.size()) return 3;
    // No inode left: the directory has no room for a new entry.
    Error error = Error::None;
    for (int i = 0; i < 8 && error == Error::None; ++i) {
      error = Create(Path("FULL\\F" + std::to_string(i) + ".DAT"), handle);
    }
    return error == Error::CannotMake ? 0 : 4;
  });
  if (result == kChildSkipped) GTEST_SKIP() << "cannot mount a small file system here";
  EXPECT_EQ(result, 0);
}

TEST_F(DosLayer, LeasedFileIsASharingViolation) {
  dir_.WriteFile("SHARED.MOD", "shared");
  // The lease break is told to the holder by SIGIO, which would end the test process.
  const auto previous = std::signal(SIGIO, SIG_IGN);
  const int holder = ::open(dir_.Join("SHARED.MOD").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  if (::fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
    ::close(holder);
    std::signal(SIGIO, previous);
    GTEST_SKIP() << "no leases here";
  }
  // Another process asks to write while this one holds the lease: it must not wait.
  const int result = InChild([&] {
    Handle handle = 0;
    return Open(Path("SHARED.MOD"), Access::ReadWrite, handle) == Error::SharingViolation ? 0 : 1;
  });
  ::fcntl(holder, F_SETLEASE, F_UNLCK);
  ::close(holder);
  std::signal(SIGIO, previous);
  EXPECT_EQ(result, 0);
}

TEST_F(DosLayer, PermissionsOfAnUnprivilegedUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  dir_.WriteFile("LOCKED.MOD", "locked");
  ::chmod(dir_.Join("LOCKED.MOD").c_str(), 0444);
  dir_.MakeDirectory("CLOSED");
  dir_.WriteFile("CLOSED/IN.MOD", "in");
  ::chmod(dir_.Join("CLOSED").c_str(), 0700);
  const int result = InChild([&] {
    if (!test::BecomeUnprivileged()) return kChildSkipped;
    SearchRecord record;
    if (FindFirst(Path("LOCKED.MOD"), 0, record) != Error::None) return 1;
    if (record.attributes != kReadOnly) return 2;
    Handle handle = 0;
    if (Open(Path("LOCKED.MOD"), Access::Write, handle) != Error::AccessDenied) return 3;
    if (Open(Path("LOCKED.MOD"), Access::Read, handle) != Error::None) return 4;
    if (Open(Path("CLOSED\\IN.MOD"), Access::Read, handle) != Error::AccessDenied) return 5;
    // A directory that cannot be read is refused, not empty.
    if (FindFirst(Path("CLOSED\\*.*"), 0, record) != Error::AccessDenied) return 6;
    // The temporary directory belongs to root: no room for a new entry of this user.
    if (Create(Path("MINE.MOD"), handle) != Error::AccessDenied) return 7;
    return 0;
  });
  if (result == kChildSkipped) GTEST_SKIP() << "no user nobody";
  EXPECT_EQ(result, 0);
}

TEST_F(DosLayer, CurrentDirectoryInShortNames) {
  dir_.MakeDirectory("Long Directory/sub");
  ASSERT_EQ(::chdir(dir_.Join("Long Directory/sub").c_str()), 0);
  std::string current;
  ASSERT_EQ(GetCurrentDirectory('c', current), Error::None);
  EXPECT_EQ("C:\\" + current, Path("LONGD~HW\\SUB"));
  EXPECT_EQ(GetCurrentDirectory('D', current), Error::InvalidDrive);
  EXPECT_EQ(GetCurrentDrive(), 'C');
  EXPECT_TRUE(DriveExists('C'));
  EXPECT_TRUE(DriveExists('c'));
  EXPECT_FALSE(DriveExists('A'));
  EXPECT_FALSE(DriveExists('D'));
  // A removed working directory has no name.
  ASSERT_EQ(::rmdir(dir_.Join("Long Directory/sub").c_str()), 0);
  EXPECT_EQ(GetCurrentDirectory('C', current), Error::PathNotFound);
}

TEST(DosClock, DateAndTimeAreLocal) {
  const std::time_t before = std::time(nullptr);
  const Date date = GetDate();
  const Time time = GetTime();
  std::tm local{};
  ::localtime_r(&before, &local);
  EXPECT_EQ(date.year, local.tm_year + 1900);
  EXPECT_EQ(date.month, local.tm_mon + 1);
  EXPECT_EQ(date.day, local.tm_mday);
  EXPECT_EQ(time.hours, local.tm_hour);
  EXPECT_GE(time.hundredths, 0);
  EXPECT_LE(time.hundredths, 99);
  EXPECT_LE(time.seconds, 60);
}

}  // namespace
}  // namespace tarvek::dos
