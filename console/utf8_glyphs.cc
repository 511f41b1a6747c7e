#include "console/utf8_glyphs.h"

#include <array>
#include <string>

#include "files/layer/code_page.h"

namespace tarvek {
namespace {

// Made once, at the first glyph drawn: a constant table.
struct GlyphTable {
  std::array<std::string, 256> utf8;
  GlyphTable() {
    for (int byte = 0; byte < 256; ++byte) {
      AppendUtf8(utf8[byte], GlyphOf(static_cast<uint8_t>(byte)));
    }
  }
};

}  // namespace

std::string_view Utf8Glyph(uint8_t byte) {
  static const GlyphTable table;
  return table.utf8[byte];
}

}  // namespace tarvek
