#include "files/layer/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace tarvek {
namespace {

// The character that the C library's own CP850 converter reads a byte as: an oracle of its own,
// which the program's table must agree with, not a copy of that table.
char32_t LibraryCharacterOf(uint8_t byte) {
  iconv_t converter = iconv_open("UTF-32LE", "CP850");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "no CP850 converter";
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(byte)};
  std::array<unsigned char, 4> out{};
  char* inPointer = in;
  char* outPointer = reinterpret_cast<char*>(out.data());
  std::size_t inLeft = sizeof in;
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  EXPECT_NE(converted, static_cast<std::size_t>(-1)) << std::hex << int{byte};
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(CodePage, UpperHalfIsTheLibrarysCodePage) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t expected = LibraryCharacterOf(static_cast<uint8_t>(byte));
    EXPECT_EQ(CharacterOf(static_cast<uint8_t>(byte)), expected) << std::hex << byte;
    // The screen shows the same character, but for the no-break space, which is a blank.
    EXPECT_EQ(GlyphOf(static_cast<uint8_t>(byte)), byte == 0xFF ? U' ' : expected)
        << std::hex << byte;
  }
  // Text still carries the no-break space to FFh and back.
  EXPECT_EQ(Cp850FromUtf8("a\u00A0z", '_'), "a\xFFz");
}

// Every byte goes to its character and comes back: as a character, and as text through UTF-8.
TEST(CodePage, EveryByteGoesToUtf8AndBack) {
  std::string every;
  for (int byte = 0x00; byte <= 0xFF; ++byte) {
    every += static_cast<char>(byte);
    if (byte >= 0x80) {
      EXPECT_EQ(Cp850FromUnicode(CharacterOf(static_cast<uint8_t>(byte))), byte)
          << std::hex << byte;
    }
  }
  EXPECT_EQ(Cp850FromUtf8(Utf8FromCp850(every), std::nullopt), every);
  EXPECT_EQ(Utf8FromCp850("C:DEMO/M\x99RK\x99.MOD"), "C:DEMO/MÖRKÖ.MOD");
}

TEST(CodePage, TheLowerHalfIsItselfInText) {
  for (int byte = 0x00; byte < 0x80; ++byte) {
    EXPECT_EQ(CharacterOf(static_cast<uint8_t>(byte)), static_cast<char32_t>(byte));
  }
}

TEST(CodePage, ScreenGlyphsOfControlBytes) {
  EXPECT_EQ(GlyphOf(0x00), U' ');
  EXPECT_EQ(GlyphOf(0x01), U'\u263A');
  EXPECT_EQ(GlyphOf(0x1F), U'\u25BC');
  EXPECT_EQ(GlyphOf(0x7F), U'\u2302');
  EXPECT_EQ(GlyphOf('A'), U'A');
  // Text maps the pilcrow and the section sign to their upper-half bytes, not to 14h and 15h.
  EXPECT_EQ(Cp850FromUnicode(U'\u00B6'), 0xF4);
  EXPECT_EQ(Cp850FromUnicode(U'\u00A7'), 0xF5);
  EXPECT_EQ(Cp850FromUnicode(U'\u20AC'), -1);  // the euro sign is not in this code page
}

// The upper-case table against the C library's upper case of each byte's character: a letter
// whose capital is in the code page maps to that capital's byte, everything else to itself, but
// for the letters the program maps otherwise on purpose.
TEST(CodePage, UpperCaseTableFollowsUnicode) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  ASSERT_NE(utf8, locale_t{}) << "no C.UTF-8 locale";
  // y with diaeresis and the ordinal indicators become plain letters; eth and dotless i, whose
  // capitals the old system's table did not pair with them, stay as they are.
  const std::pair<int, int> kOnPurpose[] = {
      {0x98, 'Y'}, {0xA6, 'A'}, {0xA7, 'O'}, {0xD0, 0xD0}, {0xD5, 0xD5}};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t character = CharacterOf(static_cast<uint8_t>(byte));
    const int capital =
        Cp850FromUnicode(static_cast<char32_t>(towupper_l(static_cast<wint_t>(character), utf8)));
    int expected = capital >= 0 ? capital : byte;
    for (const auto& [letter, upper] : kOnPurpose) {
      if (letter == byte) expected = upper;
    }
    EXPECT_EQ(UpperCaseByte(static_cast<uint8_t>(byte)), expected) << std::hex << byte;
  }
  freelocale(utf8);
  EXPECT_EQ(UpperCase("song\x84.mod"), "SONG\x8E.MOD");
}

TEST(CodePage, DecodesUtf8AndRejectsBadForms) {
  struct Case {
    std::string_view text;
    std::size_t length;
    bool valid;
    char32_t character;
  };
  const Case cases[] = {
      {"A", 1, true, U'A'},
      {"\xC3\x84rger", 2, true, U'\u00C4'},
      {"\xE2\x82\xAC", 3, true, U'\u20AC'},
      {"\xF0\x9F\x8E\xB5", 4, true, U'\U0001F3B5'},
      {"\xC0\x80", 1, false, 0},      // overlong
      {"\xED\xA0\x80", 1, false, 0},  // surrogate
      {"\xC3", 1, false, 0},          // cut short
      {"\xFF", 1, false, 0},
      {"\x80", 1, false, 0},
  };
  for (const Case& c : cases) {
    char32_t character = 0;
    bool valid = true;
    EXPECT_EQ(DecodeUtf8(c.text, character, valid), c.length) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(character, c.character) << c.text;
    }
  }
  std::string out;
  AppendUtf8(out, U'\u00C4');
  AppendUtf8(out, U'\U0001F3B5');
  EXPECT_EQ(out, "\xC3\x84\xF0\x9F\x8E\xB5");
}

// The lengths that the key decoder waits for: each lead byte's range at both of its ends.
TEST(CodePage, Utf8LengthOfEachLeadByteRange) {
  const std::pair<uint8_t, std::size_t> cases[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2},
      {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 1}, {0xFF, 1},
  };
  for (const auto& [lead, length] : cases) EXPECT_EQ(Utf8Length(lead), length) << int{lead};
}

}  // namespace
}  // namespace tarvek
