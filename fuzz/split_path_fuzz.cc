// Path splitting of arbitrary specifications: the parts have their shapes, and the directory,
// name and extension taken from the specification give it back (a last "." or ".." with the
// separator that closes it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/split_path.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_directory.h"

namespace {

using std::string_literals::operator""s;

bool EndsComponent(char c) {
  return c == '\\' || c == '/' || c == ':';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvek::fuzz::EnterFuzzDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string spec(reinterpret_cast<const char*>(data), size);
  const tarvek::PathParts parts = tarvek::SplitPath(spec);
  if (spec.empty()) {
    FUZZ_CHECK(parts.drive.empty() && parts.directory.empty() && parts.name.empty() &&
               parts.extension.empty());
    return 0;
  }
  FUZZ_CHECK(parts.drive.size() == 2 && parts.drive[1] == ':');
  FUZZ_CHECK(!parts.directory.empty() && EndsComponent(parts.directory.back()));
  FUZZ_CHECK(parts.name.find('.') == std::string::npos);
  FUZZ_CHECK(parts.extension.empty() || parts.extension.front() == '.');
  for (const char c : parts.name + parts.extension) FUZZ_CHECK(!EndsComponent(c));

  const std::size_t last = spec.find_last_of("\\/:");
  const std::string lastComponent = last == std::string::npos ? spec : spec.substr(last + 1);
  const bool driveTyped = spec.size() >= 2 && spec[1] == ':';
  // A last "." or ".." (with the blanks and NULs that the listing drops) names a directory: it
  // stays in the directory, which a separator closes.
  const std::string dots = lastComponent.substr(0, lastComponent.find_last_not_of(" \0"s) + 1);
  if (dots == "." || dots == "..") {
    FUZZ_CHECK(parts.name.empty() && parts.extension.empty());
    const std::string typed = spec.substr(0, spec.size() - lastComponent.size() + dots.size());
    FUZZ_CHECK(parts.directory.back() != ':');
    FUZZ_CHECK(parts.drive + parts.directory ==
               (driveTyped ? typed : parts.drive + typed) + parts.directory.back());
    return 0;
  }
  FUZZ_CHECK(parts.name + parts.extension == lastComponent);
  const std::size_t directoryTyped =
      last == std::string::npos ? 0 : last + 1 - (driveTyped ? 2 : 0);
  if (driveTyped) FUZZ_CHECK(parts.drive == spec.substr(0, 2));
  if (directoryTyped > 0) {
    // The directory as typed, unchanged.
    FUZZ_CHECK(parts.drive + parts.directory + parts.name + parts.extension ==
               (driveTyped ? spec : parts.drive + spec));
  } else {
    // The drive's current directory, absolute.
    FUZZ_CHECK(parts.directory.front() == '\\' && parts.directory.back() == '\\');
  }
  return 0;
}
