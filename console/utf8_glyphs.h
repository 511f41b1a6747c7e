#pragma once
// The glyph of every byte in UTF-8, as a terminal is sent it: what the display route draws in a
// cell, and what the stream route writes to a terminal for a byte that must not act on it.

#include <cstdint>
#include <string_view>

namespace tarvek {

// The UTF-8 form of GlyphOf(byte) (files/layer/code_page.h): 00h and FFh a blank, 01h to 1Fh and
// 7Fh the PC graphic glyphs, the rest as code page 850 has them.
std::string_view Utf8Glyph(uint8_t byte);

}  // namespace tarvek
