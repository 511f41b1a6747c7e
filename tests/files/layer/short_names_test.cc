#include "files/layer/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/layer/eight_three.h"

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

// The short name of every host name in the set, keyed by short name.
std::map<std::string, std::string> HostNamesByShortName(const std::vector<std::string>& hostNames) {
  std::map<std::string, std::string> byShortName;
  for (const auto& [host, shortName] : NamesOf(hostNames)) byShortName[shortName] = host;
  return byShortName;
}

TEST(ShortNames, OneNameInAnEmptyDirectory) {
  struct Case {
    std::string hostName;
    std::string shortName;
  };
  // An alias is five characters of the basis, '~', two of the host name's hash, the extension.
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README.TXT"},
      {"ReadMe.Txt", "README.TXT"},
      {"track1.it", "TRACK1.IT"},
      {"Song Title.mod", "SONGT~AO.MOD"},
      {"my.song.mod", "MYSON~9O.MOD"},
      {"ver +1.2.text", "VER_1~KZ.TEX"},
      {"a+b.mod", "A_B~B3.MOD"},
      {"file.mode", "FILE~68.MOD"},
      {".hidden", "HIDDE~G5"},
      {"verylongname", "VERYL~R0"},
      {"This is a really long filename.123.456.789.", "THISI~XB.789"},
      {"name.", "NAME~48"},
      {"...", "_~IX"},
      // UTF-8 letters carried into the code page, and upper-cased there.
      {"\xC3\x84rger.mod", "\x8ERGER.MOD"},
      {"\xC3\xA4rger.mod", "\x8ERGER.MOD"},
      {"caf\xC3\xA9", "CAF\x90"},
      // Characters the code page lacks, and bytes that are not UTF-8, become '_'.
      {"\xE6\x97\xA5\xE6\x9C\xAC.mod", "__~Q3.MOD"},
      {"euro\xE2\x82\xAC.mod", "EURO_~UE.MOD"},
      {"bad\xFF.mod", "BAD_~JZ.MOD"},
      {"a\xC3.mod", "A_~G7.MOD"},
      // Valid in a host name but not in a short one.
      {"a[1].mod", "A_1_~6T.MOD"},
      {"tab\there", "TAB_H~RT"},
      // Device names cannot keep their form: it would open the device.
      {"con", "CON~X7"},
      {"nul.mod", "NUL~TQ.MOD"},
      {"Lpt1.txt", "LPT1~7W.TXT"},
      {"clock$", "CLOCK~17"},
      {"com5.mod", "COM5.MOD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortNameAlone(c.hostName), c.shortName) << c.hostName;
}

// Two entries that may both hold one short name contend for it, and it names neither: case
// twins that upper-case alike, or a name that is another entry's alias. Each takes an alias of
// its own host name, the holder of the alias its next, longer form, whichever came first.
TEST(ShortNames, AContestedNameNamesNoFile) {
  struct Case {
    std::vector<std::string> hostNames;
    std::map<std::string, std::string> byShortName;
  };
  const Case cases[] = {
      {{"stardust.mod"}, {{"STARDUST.MOD", "stardust.mod"}}},
      {{"stardust.mod", "Stardust.mod"},
       {{"STARD~HV.MOD", "stardust.mod"}, {"STARD~1V.MOD", "Stardust.mod"}}},
      {{"readme.txt", "README.TXT", "ReadMe.txt"},
       {{"READM~Y9.TXT", "README.TXT"},
        {"READM~U9.TXT", "ReadMe.txt"},
        {"READM~WH.TXT", "readme.txt"}}},
      {{"Acid Jazz (Remastered Version).mod", "acidj~rk.mod"},
       {{"ACI~YX58.MOD", "Acid Jazz (Remastered Version).mod"}, {"ACIDJ~ZL.MOD", "acidj~rk.mod"}}},
      // A name that is an alias of a longer form: that form is contested too.
      {{"Song Title.mod", "songt~ao.mod", "SON~Q11W.MOD"},
       {{"SONGT~CG.MOD", "songt~ao.mod"},
        {"SON~Q~DB.MOD", "SON~Q11W.MOD"},
        {"S~6W76ME.MOD", "Song Title.mod"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostNamesByShortName(c.hostNames), c.byShortName) << c.hostNames.front();
  }
}

// "Stardust take 50.mod" and "Stardust take 87.mod" agree in their first two hash characters;
// "Song Title.mod" has the hash characters AO, Q11W and 6W76ME.
TEST(ShortNames, EveryEntryOfASharedAliasTakesTheNextFormTogether) {
  struct Case {
    std::vector<std::string> hostNames;
    std::map<std::string, std::string> byShortName;
  };
  const Case cases[] = {
      {{"Stardust take 50.mod", "Stardust take 87.mod", "Stardust remix.mod"},
       {{"STA~RE91.MOD", "Stardust take 50.mod"},
        {"STA~Y0YO.MOD", "Stardust take 87.mod"},
        {"STARD~9U.MOD", "Stardust remix.mod"}}},
      // Every form contested: the first value after the hash that no entry may hold.
      {{"Song Title.mod", "songt~ao.mod", "SON~Q11W.MOD", "s~6w76me.mod", "S~6W76MF.MOD"},
       {{"SONGT~CG.MOD", "songt~ao.mod"},
        {"SON~Q~DB.MOD", "SON~Q11W.MOD"},
        {"S~6W7~SI.MOD", "s~6w76me.mod"},
        {"S~6W76MF.MOD", "S~6W76MF.MOD"},
        {"S~6W76MG.MOD", "Song Title.mod"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostNamesByShortName(c.hostNames), c.byShortName) << c.hostNames.front();
  }
}

// Whatever files come and go beside it, a short name never passes from one file to another that
// is still there: users delete duplicates by these names. Over every subset of a pool of names
// that contend in each way the rules know (case twins, a name that is another's alias of each
// form, an alias that two names share), a name that a file holds in one directory names no other
// file in any directory that still holds that file. It may name nothing there.
TEST(ShortNames, NoShortNamePassesFromOneFileToAnother) {
  const std::vector<std::string> pool = {
      "Stardust take 50.mod", "Stardust take 87.mod", "STA~RE91.MOD", "Stardust remix.mod",
      "Song Title.mod",       "SONGT~AO.MOD",         "songt~ao.mod", "SON~Q11W.MOD",
      "S~6W76ME.MOD",         "STARDUST.MOD",         "stardust.mod", "Stardust.mod"};
  // Each directory by its set of files, and the files each short name named in any of them.
  std::vector<std::map<std::string, std::string>> directories;
  std::map<std::string, std::set<std::string>> holders;
  for (unsigned subset = 1; subset < (1u << pool.size()); ++subset) {
    std::vector<std::string> hostNames;
    for (std::size_t k = 0; k < pool.size(); ++k) {
      if ((subset & (1u << k)) != 0) hostNames.push_back(pool[k]);
    }
    directories.push_back(HostNamesByShortName(hostNames));
    for (const auto& [shortName, host] : directories.back()) holders[shortName].insert(host);
  }
  for (const std::map<std::string, std::string>& byShortName : directories) {
    std::set<std::string> there;
    for (const auto& [shortName, host] : byShortName) there.insert(host);
    for (const auto& [shortName, host] : byShortName) {
      for (const std::string& holder : holders[shortName]) {
        EXPECT_TRUE(holder == host || there.count(holder) == 0)
            << shortName << " names " << host << " beside " << holder << ", which it named before";
      }
    }
  }
}

TEST(ShortNames, AnAliasDependsOnItsOwnHostNameAlone) {
  // Beside names of the same basis, before and after them in directory order.
  const std::vector<std::string> names = {"Acid Jazz (Remastered Version).mod",
                                          "Stardust remix.mod"};
  std::vector<std::string> directory = names;
  for (int i = 1; i <= 10; ++i) {
    directory.push_back("Acid Jazz take " + std::to_string(i) + ".mod");
    directory.push_back("Stardust take " + std::to_string(i) + ".mod");
  }
  const std::map<std::string, std::string> inDirectory = HostNamesByShortName(directory);
  EXPECT_EQ(inDirectory.at("ACIDJ~RK.MOD"), names[0]);
  EXPECT_EQ(inDirectory.at("STARD~9U.MOD"), names[1]);
  for (const std::string& name : names) EXPECT_EQ(inDirectory.at(ShortNameAlone(name)), name);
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

TEST(ShortNames, TypedFormOfHostNames) {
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
      {"mods.20242", "MODS.20242"},
      {"LongDirectoryName", "LONGDIRECTORYNAME"},
      {"a b", "A B"},
      {"readme", "README"},
      {"m\xC3\xB6rk\xC3\xB6+1", "M\x99RK\x99+1"},  // carried into code page 850 and upper-cased
      {"bad\xFF+", "BAD\xFF+"},                    // a byte that is not UTF-8 is kept
      {"a+\xE2\x82\xAC", "A+\xE2\x90\xAC"},        // ... and upper-cased like the command tail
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
