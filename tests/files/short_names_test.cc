#include "files/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/eight_three.h"

namespace tarvek::dos {
namespace {

// The short names of a directory holding exactly these host names, keyed by host name.
std::vector<std::pair<std::string, std::string>> NamesOf(std::vector<std::string> hostNames) {
  std::sort(hostNames.begin(), hostNames.end());
  const std::vector<std::string> shortNames = MakeShortNames(hostNames);
  std::vector<std::pair<std::string, std::string>> result;
  for (std::size_t i = 0; i < hostNames.size(); ++i)
    result.emplace_back(hostNames[i], shortNames[i]);
  return result;
}

std::string ShortNameAlone(const std::string& hostName) {
  return NamesOf({hostName})[0].second;
}

TEST(ShortNames, OneNameInAnEmptyDirectory) {
  struct Case {
    std::string hostName;
    std::string shortName;
  };
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README.TXT"},
      {"ReadMe.Txt", "README.TXT"},
      {"track1.it", "TRACK1.IT"},
      {"Song Title.mod", "SONGTI~1.MOD"},
      {"my.song.mod", "MYSONG~1.MOD"},
      {"ver +1.2.text", "VER_12~1.TEX"},
      {"a+b.mod", "A_B~1.MOD"},
      {"file.mode", "FILE~1.MOD"},
      {".hidden", "HIDDEN~1"},
      {"verylongname", "VERYLO~1"},
      {"This is a really long filename.123.456.789.", "THISIS~1.789"},
      {"name.", "NAME~1"},
      {"...", "_~1"},
      // UTF-8 letters carried into the code page, and upper-cased there.
      {"\xC3\x84rger.mod", "\x8ERGER.MOD"},
      {"\xC3\xA4rger.mod", "\x8ERGER.MOD"},
      {"caf\xC3\xA9", "CAF\x90"},
      // Characters the code page lacks, and bytes that are not UTF-8, become '_'.
      {"\xE6\x97\xA5\xE6\x9C\xAC.mod", "__~1.MOD"},
      {"euro\xE2\x82\xAC.mod", "EURO_~1.MOD"},
      {"bad\xFF.mod", "BAD_~1.MOD"},
      {"a\xC3.mod", "A_~1.MOD"},
      // Valid in a host name but not in a short one.
      {"a[1].mod", "A_1_~1.MOD"},
      {"tab\there", "TAB_HE~1"},
      // Device names cannot keep their form: it would open the device.
      {"con", "CON~1"},
      {"nul.mod", "NUL~1.MOD"},
      {"Lpt1.txt", "LPT1~1.TXT"},
      {"clock$", "CLOCK$~1"},
      {"com5.mod", "COM5.MOD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortNameAlone(c.hostName), c.shortName) << c.hostName;
}

TEST(ShortNames, CaseCollisionGivesTheLaterNameAnAlias) {
  // Directory order is byte order: "README.TXT" sorts before "readme.txt".
  const auto names = NamesOf({"readme.txt", "README.TXT", "ReadMe.txt"});
  EXPECT_EQ(names[0], std::make_pair(std::string("README.TXT"), std::string("README.TXT")));
  EXPECT_EQ(names[1], std::make_pair(std::string("ReadMe.txt"), std::string("README~1.TXT")));
  EXPECT_EQ(names[2], std::make_pair(std::string("readme.txt"), std::string("README~2.TXT")));
}

TEST(ShortNames, AliasesTakeTheLowestFreeNumberInDirectoryOrder) {
  // A real file already named like an alias keeps its name; the aliases go around it.
  const auto names =
      NamesOf({"Long Name 1.mod", "Long Name 2.mod", "LONGNA~2.MOD", "Long Name 3.mod"});
  EXPECT_EQ(names[0].second, "LONGNA~2.MOD");  // "LONGNA~2.MOD" sorts first and keeps its name
  EXPECT_EQ(names[1].second, "LONGNA~1.MOD");
  EXPECT_EQ(names[2].second, "LONGNA~3.MOD");
  EXPECT_EQ(names[3].second, "LONGNA~4.MOD");
}

TEST(ShortNames, AnAliasNeverTakesTheOwnNameOfALaterEntry) {
  // "A B.MOD" sorts before "AB~1.MOD" (a blank is 20h) but must not take its name.
  const auto names = NamesOf({"AB~1.MOD", "A B.MOD"});
  EXPECT_EQ(names[0], std::make_pair(std::string("A B.MOD"), std::string("AB~2.MOD")));
  EXPECT_EQ(names[1], std::make_pair(std::string("AB~1.MOD"), std::string("AB~1.MOD")));
}

TEST(ShortNames, BasisShortensAsTheNumberGrows) {
  std::vector<std::string> hostNames;
  for (int i = 0; i < 12; ++i) hostNames.push_back("verylongname" + std::string(1, 'a' + i));
  const auto names = NamesOf(hostNames);
  EXPECT_EQ(names[0].second, "VERYLO~1");
  EXPECT_EQ(names[8].second, "VERYLO~9");
  EXPECT_EQ(names[9].second, "VERYL~10");
  EXPECT_EQ(names[11].second, "VERYL~12");
}

TEST(ShortNames, EveryNameIsValidAndUniqueInItsDirectory) {
  const std::vector<std::string> hostNames = {
      "a",        "A",        "a~1",    "A~1",    "a b",          "a.b.c",     ".a",
      "..a",      "nul",      "NUL~1",  "x.mod",  "X.MOD",        "x.MOD",     "x.mo d",
      "\xFF\xFE", "\xFF\xFD", "  lead", "trail ", "12345678.123", "123456789",
  };
  const auto names = NamesOf(hostNames);
  std::vector<std::string> shortNames;
  for (const auto& [host, shortName] : names) {
    EXPECT_TRUE(IsValidShortName(shortName)) << host << " -> " << shortName;
    EXPECT_LE(shortName.size(), 12u) << host;
    shortNames.push_back(shortName);
  }
  std::sort(shortNames.begin(), shortNames.end());
  EXPECT_EQ(std::adjacent_find(shortNames.begin(), shortNames.end()), shortNames.end());
}

TEST(ShortNames, NormalizedShapeOfLongHostNames) {
  struct Case {
    std::string_view hostName;
    std::string_view shape;
  };
  const Case cases[] = {
      {"LongDirectoryName", "LONGDIRE.CTO"},
      {"song.module", "SONG.MOD"},
      {"abcdefghi", "ABCDEFGH.I"},
      {"readme", "README"},
      {"\xC3\xA4rger.mod", "\x8ERGER.MOD"},
      {"abcdefghi.mod", ""},  // the inserted dot makes the real one a second dot
      {"a.b.c", ""},
      {".hidden", ""},
      {" lead", ""},
      {"a+b", ""},
      {"bad\xFF", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizedShape(c.hostName), c.shape) << c.hostName;
}

TEST(ShortNames, TypedFormOfHostNamesThatNormalisationRefuses) {
  struct Case {
    std::string_view hostName;
    std::string_view typed;
  };
  const Case cases[] = {
      {"v2.0.3", "V2.0.3"},
      {"tuxmath-data_2.0.3-9_all", "TUXMATH-DATA_2.0.3-9_ALL"},
      {"a+b", "A+B"},
      {"[old]", "[OLD]"},
      {"x,y;z=1 <\"|>.mod", "X,Y;Z=1 <\"|>.MOD"},
      {".hidden", ".HIDDEN"},
      {"...", "..."},
      {"m\xC3\xB6rk\xC3\xB6+1", "M\x99RK\x99+1"},  // carried into code page 850 and upper-cased
      {"bad\xFF+", "BAD\xFF+"},                    // a byte that is not UTF-8 is kept
      {"a+\xE2\x82\xAC", "A+\xE2\x90\xAC"},        // ... and upper-cased like the command tail
      // Names that normalisation accepts are reached by their short name or their shape.
      {"readme", ""},
      {"LongDirectoryName", ""},
      {"a b", ""},
      // Names that cannot be typed as one component.
      {"a:b.c.d", ""},
      {"a\\b.c.d", ""},
      {"a*b+", ""},
      {"a?b+", ""},
      {" lead+", ""},
      {"ctl\x01+", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedHostName(c.hostName), c.typed) << c.hostName;
}

}  // namespace
}  // namespace tarvek::dos
