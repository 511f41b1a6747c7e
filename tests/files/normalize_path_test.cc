#include "files/normalize_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/layer/dos.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace tarvek {
namespace {

using test::ExpectFatal;

struct PathCase {
  std::string spec;
  std::string expected;
  bool wildcard = false;
};

// Works in a directory MUSIC below a fresh temporary directory; '@' in an expected path stands
// for the normalised working directory, "C:\...\MUSIC\".
class NormalizePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string directory;
    ASSERT_EQ(dos::GetCurrentDirectory('C', directory), dos::Error::None);
    workingDirectory = "C:\\" + directory + "\\";
  }

  void ExpectPaths(std::initializer_list<PathCase> cases) const {
    for (const PathCase& c : cases) {
      NormalizedPath normalized = NormalizePath(c.spec);
      EXPECT_EQ(normalized.path, Expand(c.expected)) << "spec: " << c.spec;
      EXPECT_EQ(normalized.wildcard, c.wildcard) << "spec: " << c.spec;
    }
  }

  std::string Expand(std::string_view expected) const {
    std::string path;
    for (char c : expected) {
      if (c == '@') {
        path += workingDirectory;
      } else {
        path += c;
      }
    }
    return path;
  }

  test::TempDir temp;
  test::WorkingDirectory cwd{temp.MakeDirectory("music")};
  std::string workingDirectory;
};

TEST_F(NormalizePathTest, DriveAndCurrentDirectory) {
  ExpectPaths({
      {"C:\\MODS\\A.MOD", "C:\\MODS\\A.MOD"},
      {"c:\\mods\\a.mod", "C:\\MODS\\A.MOD"},
      {"\\MODS\\A.MOD", "C:\\MODS\\A.MOD"},
      {"C:A.MOD", "@A.MOD"},
      {"A.MOD", "@A.MOD"},
      {"SUB\\A.MOD", "@SUB\\A.MOD"},
      {"C:", "@"},
      {"", "@"},
      {"   ", "@"},
      {std::string("a.mod \0\0 ", 9), "@A.MOD"},
      {"C:\\", "C:\\"},
  });
}

TEST_F(NormalizePathTest, RootOfTheHostIsTheRootOfC) {
  test::WorkingDirectory root("/");
  ExpectPaths({{"A.MOD", "C:\\A.MOD"}, {"", "C:\\"}, {"C:", "C:\\"}});
}

TEST_F(NormalizePathTest, SeparatorsAndLetters) {
  ExpectPaths({
      {"/mods/a.mod", "C:/MODS/A.MOD"},
      {"C:\\mods/sub\\a.mod", "C:\\MODS/SUB\\A.MOD"},
      {"sub/", "@SUB/"},
      // Two separators at the front name no drive and take no directory.
      {"\\\\server\\share\\a.mod", "\\\\SERVER\\SHARE\\A.MOD"},
      {"//server/share", "//SERVER/SHARE"},
      // Letters are upper-cased as the command tail upper-cases them, those of the code page
      // too; other bytes above 127 and a blank inside stay.
      {"C:\\caf\x82\xe9.mod", "C:\\CAF\x90\xe9.MOD"},
      {"C:\\a b\\c d.mod", "C:\\A B\\C D.MOD"},
      {"C:\\~$!#%&'()-^_`{}", "C:\\~$!#%&'(.)-^"},
  });
}

TEST_F(NormalizePathTest, DotsAndDotDots) {
  ExpectPaths({
      {"C:\\MODS\\.\\A.MOD", "C:\\MODS\\A.MOD"},
      {"C:\\MODS\\.", "C:\\MODS\\"},
      {"C:\\MODS\\SUB\\..\\A.MOD", "C:\\MODS\\A.MOD"},
      {"C:\\MODS\\SUB/../..", "C:\\"},
      {"C:\\MODS\\..", "C:\\"},
      {".", "@"},
      {"..\\music\\a.mod", "@A.MOD"},
      {"C:\\ABC.", "C:\\ABC."},
  });
}

TEST_F(NormalizePathTest, EightThreeShape) {
  ExpectPaths({
      {"C:\\LONGFILENAME", "C:\\LONGFILE.NAM"},
      {"C:\\ABCDEFGH.MOD", "C:\\ABCDEFGH.MOD"},
      {"C:\\A.MODULE", "C:\\A.MOD"},
      {"C:\\LONGDIRECTORY\\X", "C:\\LONGDIRE.CTO\\X"},
      // '*' and '?' count like letters; a wildcard cut off sets no flag.
      {"*.*", "@*.*", true},
      {"a?.mod", "@A?.MOD", true},
      {"C:\\ABCDEFGHI*", "C:\\ABCDEFGH.I*", true},
      {"C:\\A.MOD*", "C:\\A.MOD", false},
      {"C:\\A*\\B.MOD", "C:\\A*\\B.MOD", false},
      {"C:\\A*\\", "C:\\A*\\", false},
  });
}

TEST_F(NormalizePathTest, LengthBoundIsOnTheResult) {
  std::string base = "C:";
  for (int i = 0; i < 13; ++i) base += "\\ABCDEFGH";  // 119 characters
  std::string longest = base + "\\ABCDE.MOD";
  ASSERT_EQ(longest.size(), kMaxPathLength);
  ExpectPaths({{longest, longest}});
  ExpectFatal(kBadFileName, [&](auto where) { NormalizePath(base + "\\ABCDEF.MOD", where); });

  // A long specification whose result is short is fine.
  std::string detour = "C:\\";
  for (int i = 0; i < 20; ++i) detour += "ABCDEFGH\\..\\";
  ExpectPaths({{detour + "A.MOD", "C:\\A.MOD"}});
}

// The header reader normalises into one object again and again; what it learnt of the last
// directory must never change a result.
TEST_F(NormalizePathTest, ReusedResultGivesTheSameAnswers) {
  const PathCase sequence[] = {
      {"C:\\MODS\\A.MOD", "C:\\MODS\\A.MOD"},
      {"C:\\MODS\\LONGFILENAME", "C:\\MODS\\LONGFILE.NAM"},
      {"C:\\MODS\\b.mod", "C:\\MODS\\B.MOD"},
      {"C:\\MODS\\B?.MOD", "C:\\MODS\\B?.MOD", true},
      {"C:\\MODS\\..\\C.MOD", "C:\\C.MOD"},
      {"C:\\MODS\\SUB\\D.MOD", "C:\\MODS\\SUB\\D.MOD"},
      {"C:\\MODS\\.", "C:\\MODS\\"},
      {"C:\\MODS\\E.MOD  ", "C:\\MODS\\E.MOD"},
      {"C:\\MODSX\\F.MOD", "C:\\MODSX\\F.MOD"},
      {"C:\\MODS\\G.MOD", "C:\\MODS\\G.MOD"},
      {"C:\\MODS", "C:\\MODS"},
      {"C:\\MODS\\H.MOD", "C:\\MODS\\H.MOD"},
  };
  NormalizedPath normalized;
  for (const PathCase& c : sequence) {
    EXPECT_FALSE(TryNormalizePath(c.spec, normalized)) << "spec: " << c.spec;
    EXPECT_EQ(normalized.path, c.expected) << "spec: " << c.spec;
    EXPECT_EQ(normalized.wildcard, c.wildcard) << "spec: " << c.spec;
  }
  EXPECT_FALSE(TryNormalizePath("C:\\MODS\\A.MOD", normalized));
  EXPECT_EQ(TryNormalizePath("C:\\MODS\\A;B", normalized).number, kBadFileName);
  std::string tooLong = "C:\\MODS\\";
  while (tooLong.size() < kMaxPathLength) tooLong += "ABCDEFGH\\";
  EXPECT_FALSE(TryNormalizePath("C:\\MODS\\A.MOD", normalized));
  EXPECT_EQ(TryNormalizePath(tooLong + "A.MOD", normalized).number, kBadFileName);
}

TEST_F(NormalizePathTest, BadNames) {
  std::string invalid = "\"+,:;<=>[]|";
  invalid += '\x01';
  invalid += '\x1f';
  invalid += '\0';
  for (char c : invalid) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    ExpectFatal(kBadFileName,
                [&](auto where) { NormalizePath("C:\\A" + std::string(1, c) + "B.MOD", where); });
  }
  for (const char* spec : {
           "C:\\ A.MOD",          // a component beginning with a blank
           " A.MOD",              // ... also after the current directory
           "C:\\MODS\\ SUB\\A",   // ... also a directory
           "C:\\..",              // above the root
           "C:\\A\\..\\..\\B",    // ... after climbing
           "\\\\SERVER\\..\\..",  // ... of a network-style name
           "C:\\.MOD",            // a dot, then more
           "C:\\..X",             // two dots, then more
           "C:\\...",             // three dots
           "C:\\A.B.C",           // a second dot
           "C:\\A..",             // ... right after the first
           "C:\\ABCDEFGHI.MOD",   // nine letters and an extension: the inserted dot comes first
           "C:\\LONGFILENAME.MOD",
           "AB:X.MOD",  // a colon after the drive position
       }) {
    SCOPED_TRACE(spec);
    ExpectFatal(kBadFileName, [&](auto where) { NormalizePath(spec, where); });
  }
}

// A component that the rules refuse for its form stands for the entry whose host name it is;
// only when none is there does the refusal stand.
TEST_F(NormalizePathTest, HostNamesTypedInFull) {
  temp.MakeDirectory("music/v2.0.3");
  temp.MakeDirectory("music/tuxmath-data_2.0.3-9_all/[old]");
  temp.WriteFile("music/a+b", "");
  temp.WriteFile("music/longfilename.x.y", "");
  // Each is written as its entry's short name.
  ExpectPaths({
      {"v2.0.3\\song.mod", "@V20~H4.3\\SONG.MOD"},
      {"v2.0.3/*.mod", "@V20~H4.3/*.MOD", true},
      {"tuxmath-data_2.0.3-9_all\\[old]\\", "@TUXMA~TX.3-9\\_OLD_~1Q\\"},
      {"v2.0.3\\..\\a+b", "@A_B~YD"},
      {Expand("@A+B"), "@A_B~YD"},
      // A form the rules accept keeps its meaning, whatever the directory holds.
      {"longfilename", "@LONGFILE.NAM"},
  });
  for (const char* spec : {
           "v2.0.4\\song.mod",   // no entry of that name
           "a+c",                // ... also as the last component
           "v2.0.3\\a+b",        // ... in that directory
           "nodir\\a+b",         // ... nor a directory to hold it
           "a+b*",               // a wildcard keeps the refusal
           "v2.0.3*\\song.mod",  // ... also in a directory
           "C:\\..\\x+y",        // above the root
           "a+b:",               // ':' keeps its meaning
           " v2.0.3\\song.mod",  // a component beginning with a blank
       }) {
    SCOPED_TRACE(spec);
    ExpectFatal(kBadFileName, [&](auto where) { NormalizePath(spec, where); });
  }
  // Every name in such a directory is still checked.
  NormalizedPath normalized;
  temp.WriteFile("music/v2.0.3/x+y.mod", "");
  for (const auto& [name, written] :
       {std::pair{"A.MOD", "A.MOD"}, {"LONGFILENAME", "LONGFILE.NAM"}, {"X+Y.MOD", "X_Y~RT.MOD"}}) {
    EXPECT_FALSE(TryNormalizePath(Expand("@V2.0.3\\") + name, normalized)) << name;
    EXPECT_EQ(normalized.path, Expand("@V20~H4.3\\") + written);
  }
  EXPECT_EQ(TryNormalizePath(Expand("@V2.0.3\\A+B"), normalized).number, kBadFileName);
}

// A component that shaping would change stands first for the entry whose host name it is,
// written as that entry's short name; only where none is there does its shape stand.
TEST_F(NormalizePathTest, LongHostNamesTypedInFull) {
  temp.MakeDirectory("music/mods.20231");
  temp.MakeDirectory("music/mods.20242/LongDirectoryName");
  temp.WriteFile("music/song.module", "");
  ExpectPaths({
      {"mods.20242\\*.mod", "@MODS~TW.202\\*.MOD", true},
      {"mods.20231/x", "@MODS~0Y.202/X"},
      {"MODS.20242\\longdirectoryname\\", "@MODS~TW.202\\LONGD~VD\\"},
      {"song.module", "@SONG~ZU.MOD"},
      {"mods.20242\\..\\song.module", "@SONG~ZU.MOD"},
      // No host name is the one typed: the shape.
      {"mods.20243\\x", "@MODS.202\\X"},
      {"song.modul", "@SONG.MOD"},
      {"nodir\\song.module", "@NODIR\\SONG.MOD"},
      {"song.module*", "@SONG.MOD"},
  });
}

// A path from the root of `components` directories of eight characters.
std::string LongPath(int components) {
  std::string path;
  for (int i = 0; i < components; ++i) path += "\\ABCDEFGH";
  return path;
}

// The core returns a refusal as a value that names the specification as typed and the rule that
// refused it.
TEST_F(NormalizePathTest, RefusalsNameTheSpecificationAndTheRule) {
  temp.MakeDirectory("music/v2.0.3");
  struct Case {
    std::string spec;
    int number;
    std::string subject;
    std::string reason;
  };
  const Case cases[] = {
      {"a+c", kBadFileName, "a+c", "\"a+c\" is no eight-three name, and no entry has that name"},
      {"v2.0.3*\\x.mod", kBadFileName, "v2.0.3*\\x.mod",
       "\"v2.0.3*\" is no eight-three name, so it holds no wildcard"},
      {"a\tb.c.d", kBadFileName, "a\tb.c.d", "\"a\tb.c.d\" holds a character that no name holds"},
      {"C:\\..\\x", kBadFileName, "C:\\..\\x", "\"..\" leads above the root"},
      {"x\\ y.mod", kBadFileName, "x\\ y.mod", "a name in it begins with a blank"},
      {"m\x94rk\x94+1", kBadFileName, "m\xC3\xB6rk\xC3\xB6+1",
       "\"m\xC3\xB6rk\xC3\xB6+1\" is no eight-three name, and no entry has that name"},
      {"d:x.mod", kDeviceUnavailable, "d:x.mod",
       "there is no drive D:, the host's root is drive C:"},
      {LongPath(15), kBadFileName, "", "the path is longer than 129 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    NormalizedPath normalized;
    const Failure failure = TryNormalizePath(c.spec, normalized);
    EXPECT_EQ(failure.number, c.number);
    EXPECT_EQ(failure.subject, c.subject);
    EXPECT_EQ(failure.reason, c.reason);
  }
  NormalizedPath normalized;
  EXPECT_FALSE(TryNormalizePath("v2.0.3\\x.mod", normalized));
  EXPECT_EQ(normalized.path, Expand("@V20~H4.3\\X.MOD"));
}

// A name typed as a host name stands first for the entry of those bytes, then for the one entry
// equal to it without regard to case, and for none when several are: so each of two case twins
// is reached by its own name as typed, also where their short names are contested, and a name
// of another case that would reach one of them by its upper-case form is refused.
TEST_F(NormalizePathTest, TypedNamesReachTheEntryOfTheirBytes) {
  for (const char* name :
       {"LongSongName.mod", "longsongname.mod", "STARDUST.MOD", "stardust.mod", "Solo Track.mod"}) {
    temp.WriteFile(std::string("music/") + name, "");
  }
  temp.MakeDirectory("music/Mods.20242");
  temp.MakeDirectory("music/mods.20242");
  const auto shortName = [](std::string_view typed) {
    std::string directory;
    EXPECT_EQ(dos::GetCurrentDirectory('C', directory), dos::Error::None);
    return dos::ShortNameOfTyped("C:\\" + directory + "\\", typed);
  };
  ExpectPaths({
      {"longsongname.mod", "@" + shortName("longsongname.mod")},
      {"LongSongName.mod", "@" + shortName("LongSongName.mod")},
      {"stardust.mod", "@STARD~HV.MOD"},
      {"STARDUST.MOD", "@STARDUST.MOD"},  // the layer takes the text as typed
      {"mods.20242\\*.mod", "@" + shortName("mods.20242") + "\\*.MOD", true},
      {"Mods.20242\\*.mod", "@" + shortName("Mods.20242") + "\\*.MOD", true},
      // Several equal it without regard to case: its shape, which they share, reaches neither.
      {"MODS.20242\\x", "@MODS.202\\X"},
      {"solo track.mod", "@SOLOT~RB.MOD"},
  });
  EXPECT_NE(shortName("longsongname.mod"), shortName("LongSongName.mod"));
  EXPECT_NE(shortName("mods.20242"), shortName("Mods.20242"));
  for (const char* spec : {"Stardust.mod", "LONGSONGNAME.MOD"}) {
    SCOPED_TRACE(spec);
    NormalizedPath normalized;
    const Failure failure = TryNormalizePath(spec, normalized);
    EXPECT_EQ(failure.number, kBadFileName);
    EXPECT_EQ(failure.reason, '"' + std::string(spec) +
                                  "\" names no entry: those of that name differ from it in the "
                                  "case of their letters");
  }
  dos::HostEntry entry;
  ASSERT_EQ(dos::FindHostEntry(NormalizePath("STARDUST.MOD").path, entry), dos::Error::None);
  EXPECT_EQ(entry.path, temp.Join("music/STARDUST.MOD"));
}

TEST_F(NormalizePathTest, UnknownDrive) {
  // The drive is checked first, whatever follows it.
  for (const char* spec : {"D:\\A.MOD", "d:", "Q:|", "1:A.MOD", "A:\\"}) {
    SCOPED_TRACE(spec);
    ExpectFatal(kDeviceUnavailable, [&](auto where) { NormalizePath(spec, where); });
  }
}

TEST_F(NormalizePathTest, WorkingDirectoryGone) {
  std::string doomed = temp.MakeDirectory("doomed");
  ExpectFatal(kDeviceUnavailable, [&](auto where) {
    if (chdir(doomed.c_str()) != 0 || rmdir(doomed.c_str()) != 0) return;
    // An absolute path still needs no current directory.
    if (NormalizePath("C:\\A.MOD").path != "C:\\A.MOD") return;
    NormalizePath("A.MOD", where);
  });
}

}  // namespace
}  // namespace tarvek
