#include "files/layer/eight_three.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarvek {
namespace {

constexpr std::size_t kRefused = kRefusedForm;

// The shape of one component as path normalisation writes it, and as the short names of a
// directory index a long host name by it.
TEST(EightThree, ShapeOfAComponent) {
  struct Case {
    std::string_view text;
    std::size_t length;  // of the component in text, or kRefused
    std::string_view shape;
    bool wildcard = false;
  };
  const Case cases[] = {
      {"A.MOD", 5, "A.MOD"},
      {"song.mod", 8, "SONG.MOD"},
      // Only 'a' to 'z' change: bytes above 127, a blank inside and DEL stay as they are.
      {std::string_view("caf\x82\xe9", 5), 5, "CAF\x82\xe9"},
      {"a b", 3, "A B"},
      {"\x7f", 1, "\x7f"},
      {"~$!#%&'()-^_`{}", 15, "~$!#%&'(.)-^"},
      // The ninth character of the name part begins the extension; the extension keeps three.
      {"LONGFILENAME", 12, "LONGFILE.NAM"},
      {"ABCDEFGHI", 9, "ABCDEFGH.I"},
      {"ABCDEFGH.MOD", 12, "ABCDEFGH.MOD"},
      {"A.MODULE", 8, "A.MOD"},
      {"ABC.", 4, "ABC."},
      // '*' and '?' count like letters; one cut off sets no flag.
      {"*.*", 3, "*.*", true},
      {"a?.mod", 6, "A?.MOD", true},
      {"ABCDEFGHI*", 10, "ABCDEFGH.I*", true},
      {"A.MOD*", 6, "A.MOD"},
      // A separator ends the component.
      {"SUB\\X.MOD", 3, "SUB"},
      {"SUB/X.MOD", 3, "SUB"},
      // Forms the rules refuse.
      {"", kRefused, ""},
      {" A", kRefused, ""},
      {".A", kRefused, ""},
      {"..", kRefused, ""},
      {"A.B.C", kRefused, ""},
      {"A..", kRefused, ""},
      {"ABCDEFGHI.MOD", kRefused, ""},  // the inserted dot makes the real one a second dot
      {"A+B", kRefused, ""},
      {"[OLD]", kRefused, ""},
      {std::string_view("A\0B", 3), kRefused, ""},
      {"A\x1f", kRefused, ""},
  };
  for (const Case& c : cases) {
    ShapedComponent shaped;
    EXPECT_EQ(ShapeComponent(c.text, shaped), c.length) << c.text;
    if (c.length == kRefused) continue;
    EXPECT_EQ(shaped.text(), c.shape) << c.text;
    EXPECT_EQ(shaped.wildcard, c.wildcard) << c.text;
  }
  // Every byte below 20h and each mark the file system reserves is refused wherever it stands.
  constexpr std::string_view kReservedMarks = "\"+,:;<=>[]|";
  for (int byte = 0; byte < 0x100; ++byte) {
    const char c = static_cast<char>(byte);
    const bool reserved = byte < 0x20 || kReservedMarks.find(c) != std::string_view::npos;
    const std::string text = std::string("AB") + c + "C";
    ShapedComponent shaped;
    EXPECT_EQ(ShapeComponent(text, shaped) == kRefused, reserved) << byte;
  }
}

TEST(EightThree, CharactersOfShortNames) {
  std::string validBelow80h;
  for (int byte = 0; byte < 0x80; ++byte) {
    if (IsShortNameCharacter(static_cast<uint8_t>(byte))) validBelow80h += static_cast<char>(byte);
  }
  EXPECT_EQ(validBelow80h, "!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`{}~");
  for (int byte = 0x80; byte < 0x100; ++byte) EXPECT_TRUE(IsShortNameCharacter(byte)) << byte;

  for (const char* name : {"A", "ABCDEFGH.XYZ", "A.B", "A~1", "$$$.$$$", "\x8E\x90.\x99"}) {
    EXPECT_TRUE(IsValidShortName(name)) << name;
  }
  for (const char* name :
       {"", ".A", "ABCDEFGHI", "A.BCDE", "A.", "A.B.C", "A B", "a", "A+B", "A\x7F"}) {
    EXPECT_FALSE(IsValidShortName(name)) << name;
  }
}

TEST(EightThree, SeparatorsWildcardsAndUntypableBytes) {
  std::string separators;
  std::string wildcards;
  std::string untypable;
  for (int byte = 0x20; byte < 0x100; ++byte) {
    const char c = static_cast<char>(byte);
    if (IsSeparator(c)) separators += c;
    if (IsWildcard(c)) wildcards += c;
    if (IsUntypable(c)) untypable += c;
  }
  EXPECT_EQ(separators, "/\\");
  EXPECT_EQ(wildcards, "*?");
  EXPECT_EQ(untypable, "*/:?\\");
  for (int byte = 0; byte < 0x20; ++byte) EXPECT_TRUE(IsUntypable(static_cast<char>(byte)));
}

}  // namespace
}  // namespace tarvek
