#pragma once
// The module header reader: the first 4096 bytes of a file, zero-filled where the file ends
// earlier. One open, one seek, one read and one close per call; nothing is cached.

#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>

#include "files/failure.h"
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

// The core: reads the header of the file at path (drive, directory and name, a program path)
// into header and returns what failed, for a caller that reports a failure and goes on. It never
// creates or changes a file: a missing one is error 53, one that the log holds open 55, a path
// with a wildcard 64 and the refusals of path normalisation theirs; a refused open, read or
// close is its error number (files/error_numbers.h) with the host path and the host's reason.
// After a failure header is unspecified.
Failure TryReadModuleHeader(std::string_view path, ModuleHeader& header);

// The same for tarvek's flow: a failure ends the run through FatalError, made at `where`.
ModuleHeader ReadModuleHeader(std::string_view path,
                              std::source_location where = std::source_location::current());

// The same into header, for a caller that keeps its own.
void ReadModuleHeader(std::string_view path, ModuleHeader& header,
                      std::source_location where = std::source_location::current());

}  // namespace tarvek
