#pragma once
// The module header reader: the first 4096 bytes of a file, zero-filled where the file ends
// earlier. One open, one seek, one read and one close per call; nothing is cached.

#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>

#include "files/dos.h"

namespace tarvek {

inline constexpr std::size_t kHeaderLength = 4096;
inline constexpr std::size_t kTitleLength = 20;

using ModuleHeader = std::array<uint8_t, kHeaderLength>;

// Whether the header reader takes an open's failure as a refusal, after which it asks for the
// next access: read and write first, then write only, then read only.
bool IsOpenRefusal(dos::Error error);

// Reads the header of the file at path (drive, directory and name). It never creates or changes
// a file: a missing one ends the run with error 53, and every other failure ends it through the
// fatal error report as well.
ModuleHeader ReadModuleHeader(std::string_view path,
                              std::source_location where = std::source_location::current());

// The same into header, for a caller that keeps its own.
void ReadModuleHeader(std::string_view path, ModuleHeader& header,
                      std::source_location where = std::source_location::current());

}  // namespace tarvek
