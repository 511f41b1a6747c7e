#pragma once
// Helpers of the end-to-end tests of a run: module files, the program's name for a host
// directory, and the byte stream that the screen gives on the stream route.

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "files/split_path.h"

namespace tarvek::test {

inline constexpr std::size_t kModuleSignatureOffset = 1080;

// A module-like file of `size` bytes: a 20-byte title padded with zero bytes, then a body made
// from `seed`, with the four-channel signature "M.K." where modules carry it.
inline std::string Module(std::string_view title, uint8_t seed, std::size_t size = 5000) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) {
    bytes[k] = k < title.size() ? title[k]
               : k < 20         ? '\0'
                                : static_cast<char>((k * 7 + seed * 31) % 251);
  }
  constexpr std::string_view kSignature = "M.K.";
  for (std::size_t k = 0; k < kSignature.size() && kModuleSignatureOffset + k < size; ++k) {
    bytes[kModuleSignatureOffset + k] = kSignature[k];
  }
  return bytes;
}

// The 20 title bytes as the screen shows them.
inline std::string Title20(std::string_view title) {
  std::string bytes(title);
  bytes.resize(20, '\0');
  return bytes;
}

// Drive and directory, ending with '\', by which the program names a host directory (short
// names throughout): what it puts in front of the names listed there.
inline std::string ProgramDirectory(const std::string& hostDirectory) {
  char saved[4096];
  if (getcwd(saved, sizeof saved) == nullptr || chdir(hostDirectory.c_str()) != 0) return {};
  const std::string directory = CurrentDirectory("C");
  if (chdir(saved) != 0) return {};
  return "C:" + directory + (directory == "\\" ? "" : "\\");
}

// The bytes that the run screen writes on the stream route, statement by statement.
class ScreenStream {
 public:
  static constexpr std::string_view kTitleLine =
      "TARVEK v1.2 Checks for duplicate MOD files     (c) 1994 by Quillmoor Software";

  ScreenStream& Line(std::string_view text) {
    bytes_.append(text);
    bytes_.append("\r\n");
    return *this;
  }
  ScreenStream& TitleLine() { return Line(kTitleLine); }
  ScreenStream& Source(int i, int count, std::string_view path, std::string_view title) {
    Line("Processing matching source file number:   " + std::to_string(i) + "  of  " +
         std::to_string(count) + " ");
    Line("Source File:  " + std::string(path) + std::string(12, ' '));
    return Line("Track Title:  " + Title20(title) + std::string(12, ' '));
  }
  ScreenStream& Comparing(std::string_view path) {
    return Line("Comparing..:  " + std::string(path) + std::string(20, ' '));
  }
  ScreenStream& Header(bool duplicate) {
    return Line(std::string(duplicate ? "DUPLICATES:" : "POSSIBLE DUPLICATES:") +
                std::string(8, ' '));
  }
  ScreenStream& Pair(std::string_view source, std::string_view compare) {
    return Line(std::string(source) + "  " + std::string(compare));
  }
  ScreenStream& Wait() { return Line("Press any key . . . ").Line(std::string(20, ' ')); }
  ScreenStream& Abort() {
    bytes_.push_back('\a');
    return Line("Key Press Detected ... Program Ended");
  }
  ScreenStream& NoMatch(std::string_view spec) {
    return Line("").Line("No Files match:  " + std::string(spec)).Line("");
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Whether text fits pattern: the same length, kDigit standing for any decimal digit and kHex
// for any upper-case hexadecimal digit, every other byte for itself.
inline constexpr char kDigit = '\x01';
inline constexpr char kHex = '\x02';
inline bool FitsPattern(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    const bool digit = c >= '0' && c <= '9';
    if (pattern[k] == kDigit ? !digit
        : pattern[k] == kHex ? !(digit || (c >= 'A' && c <= 'F'))
                             : c != pattern[k]) {
      return false;
    }
  }
  return true;
}

// The header line of a log (date and time as digits) and its empty line.
inline const std::string kLogHeading =
    "TARVEK Log File ..... \1\1-\1\1-\1\1\1\1 \1\1:\1\1:\1\1\r\n\r\n";

inline bool IsLogHeading(std::string_view text) {
  return FitsPattern(text, kLogHeading);
}

// A finding line of the log: the kind's label, the source path, blanks to the next zone of 14
// columns, the compare path, CR LF.
inline std::string FindingLine(bool duplicate, std::string_view source, std::string_view compare) {
  std::string line = duplicate ? "Duplicates....: " : "Possible Dupes: ";
  line += source;
  line.append(14 - line.size() % 14, ' ');
  line += compare;
  return line + "\r\n";
}

// Whether bytes end with the fatal error report of this text.
inline bool EndsWithReport(std::string_view bytes, std::string_view text) {
  const std::string report =
      "\r\n" + std::string(text) + " in module TARVEK12 at address \2\2\2\2:\2\2\2\2\r\n";
  return bytes.size() >= report.size() &&
         FitsPattern(bytes.substr(bytes.size() - report.size()), report);
}

}  // namespace tarvek::test
