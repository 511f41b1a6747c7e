// Path normalisation of arbitrary specifications through its core, in the fuzzer's own process:
// either a refusal with error 64 or 68 that names its rule, or a path of at most 129 characters
// in upper case, with eight-three components and the wildcard flag set exactly when the last
// component holds '*' or '?', that normalises to itself but for trailing blanks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/error_numbers.h"
#include "files/layer/code_page.h"
#include "files/normalize_path.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_directory.h"

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Each component: no '.' or '..' left, at most eight characters, a dot, at most three. A host
// name typed in full is written as its entry's short name.
void CheckComponents(std::string_view path, std::size_t from) {
  std::size_t start = from;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    const std::size_t dot = component.find('.');
    FUZZ_CHECK(component != "." && component != "..");
    if (dot == std::string_view::npos) {
      FUZZ_CHECK(component.size() <= 8);
    } else {
      FUZZ_CHECK(dot >= 1 && dot <= 8 && component.size() - dot - 1 <= 3);
      FUZZ_CHECK(component.find('.', dot + 1) == std::string_view::npos);
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvek::fuzz::EnterFuzzDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string spec(reinterpret_cast<const char*>(data), size);
  tarvek::NormalizedPath result;
  if (const tarvek::Failure refusal = tarvek::TryNormalizePath(spec, result)) {
    FUZZ_CHECK(refusal.number == tarvek::kBadFileName ||
               refusal.number == tarvek::kDeviceUnavailable);
    FUZZ_CHECK(!refusal.reason.empty());
    return 0;
  }
  const std::string& path = result.path;
  FUZZ_CHECK(path.size() <= tarvek::kMaxPathLength);
  FUZZ_CHECK(path == tarvek::UpperCase(path));
  // A specification that begins with two separators gets no drive.
  const bool noDrive = size >= 2 && IsSeparator(spec[0]) && IsSeparator(spec[1]);
  if (!noDrive) {
    FUZZ_CHECK(path.size() >= 2 && path[0] >= 'A' && path[0] <= 'Z' && path[1] == ':');
    FUZZ_CHECK(path.size() == 2 || IsSeparator(path[2]));
    if (path.size() > 3) CheckComponents(path, 3);
  }
  const std::size_t last = path.find_last_of("\\/");
  const std::string_view lastComponent =
      last == std::string::npos ? std::string_view(path) : std::string_view(path).substr(last + 1);
  FUZZ_CHECK(result.wildcard == (lastComponent.find_first_of("*?") != std::string_view::npos));
  if (!noDrive) {
    // Normalised again, the path stays as it is, but for blanks at its end (an extension cut
    // to three characters can end in them): a specification loses its trailing blanks.
    const std::string trimmed = path.substr(0, path.find_last_not_of(' ') + 1);
    tarvek::NormalizedPath again;
    FUZZ_CHECK(!tarvek::TryNormalizePath(path, again) && again.path == trimmed);
  }
  return 0;
}
