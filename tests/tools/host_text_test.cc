// Host text made safe to print: the escapes for a terminal and the JSON strings, each of which
// gives the host's bytes back.

#include "tools/host_text.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace tarvek::test {
namespace {

TEST(EscapedHostText, ShowsControlsBackslashesAndBadBytesAsEscapes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Acid Jazz (Remastered).mod", "Acid Jazz (Remastered).mod"},
      {"Mörkö \u6B4C\u00A0.mod", "Mörkö \u6B4C\u00A0.mod"},
      {"a\\b", "a\\\\b"},
      {"\x01\t\n\r\x1B\x7F", "\\x01\\x09\\x0A\\x0D\\x1B\\x7F"},
      {"\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0", "\\xC2\\x80\\xC2\\x9B\\xC2\\x9F\u00A0"},
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"\xE6\xAD", "\\xE6\\xAD"},           // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},           // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      // Bidirectional controls at both ends of their ranges, and their neighbours, which stay.
      {"\u2029\u202A\u202E\u202F", "\u2029\\xE2\\x80\\xAA\\xE2\\x80\\xAE\u202F"},
      {"\u2065\u2066\u2069\u206A", "\u2065\\xE2\\x81\\xA6\\xE2\\x81\\xA9\u206A"},
      {"a  b", "a  b"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(EscapedHostText(text), shown) << text;
}

// A column holds no run of blanks and none at its ends, so a table can be cut back into its
// columns at the runs of blanks between them.
TEST(EscapedColumnText, EscapesTheBlanksThatACutWouldTakeForAGap) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/mods/Acid Jazz (Remastered).mod", "/mods/Acid Jazz (Remastered).mod"},
      {"/mods/a  b.mod", "/mods/a\\x20\\x20b.mod"},
      {"/mods/a   b c.mod", "/mods/a\\x20\\x20\\x20b c.mod"},
      {" a.mod", "\\x20a.mod"},
      {"/mods/a.mod ", "/mods/a.mod\\x20"},
      {" ", "\\x20"},
      {"a\t b", "a\\x09 b"},
      {"a\\ b", "a\\\\ b"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(EscapedColumnText(text), shown) << text;
}

TEST(JsonText, EscapesWhatJsonNeedsAndBadBytesAsLoneSurrogates) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", R"("")"},
      {"/mods/Acid Jazz (Remastered).mod", R"("/mods/Acid Jazz (Remastered).mod")"},
      {"Mörkö \u6B4C\u00A0.mod", "\"Mörkö \u6B4C\u00A0.mod\""},
      {"say \"hi\"\\now", R"("say \"hi\"\\now")"},
      {"\x01\t\n\x1B\x7F", R"("\u0001\u0009\u000A\u001B\u007F")"},
      {"\xC2\x85\xC2\x9F", R"("\u0085\u009F")"},
      {"caf\xE9.mod", R"("caf\uDCE9.mod")"},  // Latin-1, not UTF-8
      {"\xFF\xFE", R"("\uDCFF\uDCFE")"},
      {"\xE6\xAD", R"("\uDCE6\uDCAD")"},                      // cut short
      {"\xED\xA0\x80", R"("\uDCED\uDCA0\uDC80")"},            // a surrogate
      {"\xF4\x90\x80\x80", R"("\uDCF4\uDC90\uDC80\uDC80")"},  // past U+10FFFF
      {"\u202Edom.3pm", R"("\u202Edom.3pm")"},
      {"\u2066\u2069 ", R"("\u2066\u2069 ")"},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonText(text), json) << text;
}

}  // namespace
}  // namespace tarvek::test
