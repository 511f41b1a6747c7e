/*
 * Checks how a typed pattern selects short names. Both sides become eleven bytes, eight of name
 * and three of extension, without the dot and padded with blanks, and are then compared through
 * MatchesTemplate. Each table row checks the template itself before the names it takes and leaves,
 * so a failure shows which of the two steps went wrong.
 */
#include "files/layer/wildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvek::dos {
namespace {

std::string Text(const ElevenBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

bool Matches(std::string_view pattern, std::string_view shortName) {
  return MatchesTemplate(MakeTemplate(pattern), ElevenByteName(shortName));
}

struct TemplateCase {
  std::string_view pattern;
  std::string_view eleven;
  std::vector<std::string_view> matches;
  std::vector<std::string_view> misses;
};

TEST(Wildcard, TemplatesAndMatches) {
  const TemplateCase cases[] = {
      {"*.*", "???????????", {"README", "SONG.MOD", "A.B", "ABCDEFGH.XYZ", ".", ".."}, {}},
      {"*", "????????   ", {"README", "MUSIC"}, {"SONG.MOD"}},
      {"*.", "????????   ", {"README"}, {"SONG.MOD"}},
      {"A*.MOD", "A???????MOD", {"A.MOD", "AB.MOD", "ALPHA123.MOD"}, {"B.MOD", "A.MO", "A"}},
      {"A?.MOD", "A?      MOD", {"A.MOD", "AB.MOD"}, {"ABC.MOD"}},
      {"*.M*", "????????M??", {"X.M", "X.MOD", "X.MTM"}, {"X.S3M", "X"}},
      {"*.??", "?????????? ", {"X", "X.A", "X.IT"}, {"X.MOD"}},
      {"FIL*NAM.*", "FIL????????", {"FILE.TXT", "FIL"}, {"FOO.TXT"}},
      {"LONGFILENAME.MODULE", "LONGFILEMOD", {"LONGFILE.MOD"}, {"LONGFILE.MO", "LONGFIL.MOD"}},
      {"ABCDEFGHI*.MOD", "ABCDEFGHMOD", {"ABCDEFGH.MOD"}, {"ABCDEFGX.MOD"}},
      {"song.mod", "SONG    MOD", {"SONG.MOD"}, {"SONGS.MOD"}},
      // Code page letters are upper-cased too: 84h (a with diaeresis) becomes 8Eh.
      {"\x84rger.mod", "\x8ERGER   MOD", {"\x8ERGER.MOD"}, {}},
      // A character that cannot stand in a name ends the component.
      {"A B.MOD", "A          ", {"A"}, {"A.MOD"}},
      {"", "           ", {}, {"A"}},
  };
  for (const TemplateCase& c : cases) {
    EXPECT_EQ(Text(MakeTemplate(c.pattern)), c.eleven) << c.pattern;
    for (const std::string_view name : c.matches) {
      EXPECT_TRUE(Matches(c.pattern, name)) << c.pattern << " should match " << name;
    }
    for (const std::string_view name : c.misses) {
      EXPECT_FALSE(Matches(c.pattern, name)) << c.pattern << " should not match " << name;
    }
  }
}

TEST(Wildcard, ElevenByteNames) {
  EXPECT_EQ(Text(ElevenByteName("README")), "README     ");
  EXPECT_EQ(Text(ElevenByteName("A.B")), "A       B  ");
  EXPECT_EQ(Text(ElevenByteName("SONGTI~1.MOD")), "SONGTI~1MOD");
  // The dots of a directory's own entries are kept as name bytes and do not begin an extension.
  EXPECT_EQ(Text(ElevenByteName("..")), "..         ");
}

}  // namespace
}  // namespace tarvek::dos
