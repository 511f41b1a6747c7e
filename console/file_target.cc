/*
 * Passes printed bytes unchanged to the file's sink while tracking the column for print zones.
 */
#include "console/file_target.h"

namespace tarvek {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr uint8_t kFirstCountedByte = 0x20;
constexpr std::string_view kFileLineEnd = "\r\n";

}  // namespace

void FilePrintTarget::Write(std::string_view bytes) {
  // From column 0, AB, CR, C ends at column 1; tabs and line feeds count nothing.
  for (const char byte : bytes) {
    if (byte == kCarriageReturn) {
      column_ = 0;
    } else if (static_cast<uint8_t>(byte) >= kFirstCountedByte) {
      ++column_;  // wraps modulo 256
    }
  }
  sink_.Put(bytes);
}

void FilePrintTarget::EndLine() {
  // This CR LF bypasses Write, so the column is reset here.
  column_ = 0;
  sink_.Put(kFileLineEnd);
}

}  // namespace tarvek
