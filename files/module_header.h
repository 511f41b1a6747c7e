#pragma once
// The module header reader: the first 4096 bytes of a file, zero-filled where the file ends
// earlier. One open, one seek, one read and one close per call; nothing is cached.

#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>

#include "files/layer/dos_types.h"

namespace tarvek {

inline constexpr std::size_t kHeaderLength = 4096;
inline constexpr std::size_t kTitleLength = 20;

using ModuleHeader = std::array<uint8_t, kHeaderLength>;

// The accesses the header reader opens a module with, each only after a refusal of the one
// before. Reading comes first, so that a module the user may read is never opened for writing:
// every close of such an open tells the synchronisers, music libraries and scanners that watch
// the file that it was written. The accesses with write, which the old system's reader asked
// for first, follow only a refusal, so a file refused to everyone ends the run as it did.
inline constexpr std::array<dos::Access, 3> kHeaderAccesses = {
    dos::Access::Read, dos::Access::ReadWrite, dos::Access::Write};

// Reads the header of the file at path (drive, directory and name). It never creates or changes
// a file: a missing one ends the run with error 53, and every other failure ends it through the
// fatal error report as well.
ModuleHeader ReadModuleHeader(std::string_view path,
                              std::source_location where = std::source_location::current());

// The same into header, for a caller that keeps its own.
void ReadModuleHeader(std::string_view path, ModuleHeader& header,
                      std::source_location where = std::source_location::current());

}  // namespace tarvek
