#include "files/layer/code_page.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace tarvek {
namespace {

// Bytes 80h to FFh as python3's cp850 codec decodes them.
constexpr std::array<char32_t, 128> kCodecUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

TEST(CodePage, UpperHalfMatchesTheCodec) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t expected = kCodecUpperHalf[byte - 0x80];
    EXPECT_EQ(CharacterOf(static_cast<uint8_t>(byte)), expected) << std::hex << byte;
    // Every character of the upper half comes back to its byte.
    EXPECT_EQ(Cp850FromUnicode(expected), byte) << std::hex << byte;
    // The screen shows the same character, but for the no-break space, which is a blank.
    EXPECT_EQ(GlyphOf(static_cast<uint8_t>(byte)), byte == 0xFF ? U' ' : expected)
        << std::hex << byte;
  }
  // Text still carries the no-break space to FFh and back.
  EXPECT_EQ(Cp850FromUtf8("a\u00A0z", '_'), "a\xFFz");
  EXPECT_EQ(CharacterOf(0xFF), U'\u00A0');
}

TEST(CodePage, TheLowerHalfIsItselfInText) {
  for (int byte = 0x00; byte < 0x80; ++byte) {
    EXPECT_EQ(CharacterOf(static_cast<uint8_t>(byte)), static_cast<char32_t>(byte));
  }
}

// Every byte of a name (20h to FFh) goes into UTF-8 and comes back as it was.
TEST(CodePage, TextGoesToUtf8AndBack) {
  std::string every;
  for (int byte = 0x20; byte <= 0xFF; ++byte) every += static_cast<char>(byte);
  EXPECT_EQ(Cp850FromUtf8(Utf8FromCp850(every), std::nullopt), every);
  EXPECT_EQ(Utf8FromCp850("C:DEMO/M\x99RK\x99.MOD"), "C:DEMO/MÖRKÖ.MOD");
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

// The upper-case table against Unicode's upper case of the codec's characters: a lower-case
// letter whose capital is in the code page maps to that capital's byte, everything else to
// itself, except the three letters mapped to plain capitals on purpose.
TEST(CodePage, UpperCaseTableFollowsUnicode) {
  // (byte, upper-case byte) for every lower-case letter of the upper half whose capital exists.
  constexpr uint8_t kLetters[][2] = {
      {0x81, 0x9A},
      {0x82, 0x90},
      {0x83, 0xB6},
      {0x84, 0x8E},
      {0x85, 0xB7},
      {0x86, 0x8F},
      {0x87, 0x80},
      {0x88, 0xD2},
      {0x89, 0xD3},
      {0x8A, 0xD4},
      {0x8B, 0xD8},
      {0x8C, 0xD7},
      {0x8D, 0xDE},
      {0x91, 0x92},
      {0x93, 0xE2},
      {0x94, 0x99},
      {0x95, 0xE3},
      {0x96, 0xEA},
      {0x97, 0xEB},
      {0x9B, 0x9D},
      {0xA0, 0xB5},
      {0xA1, 0xD6},
      {0xA2, 0xE0},
      {0xA3, 0xE9},
      {0xA4, 0xA5},
      {0xC6, 0xC7},
      {0xE4, 0xE5},
      {0xE7, 0xE8},
      {0xEC, 0xED},
      // Chosen on purpose: y with diaeresis and the ordinal indicators become plain letters.
      {0x98, 'Y'},
      {0xA6, 'A'},
      {0xA7, 'O'},
  };
  std::array<int, 256> expected{};
  for (int byte = 0; byte < 256; ++byte) expected[byte] = byte;
  for (int c = 'a'; c <= 'z'; ++c) expected[c] = c - 'a' + 'A';
  for (const auto& letter : kLetters) expected[letter[0]] = letter[1];
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(UpperCaseByte(static_cast<uint8_t>(byte)), expected[byte]) << std::hex << byte;
  }
  EXPECT_EQ(UpperCase("song\x84.mod"), "SONG\x8E.MOD");
  // Eth and dotless i have no upper-case pair in the program's table: they stay as they are.
  EXPECT_EQ(UpperCaseByte(0xD0), 0xD0);
  EXPECT_EQ(UpperCaseByte(0xD5), 0xD5);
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
