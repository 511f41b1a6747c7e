// Short names of an arbitrary directory: every entry gets a valid eight-three name, no two
// alike and none a device name; without one of the entries, no short name passes from one of the
// others to another; the eight-three shape of a host name is eight-three too, and its typed form
// upper case.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/layer/eight_three.h"
#include "files/layer/short_names.h"
#include "fuzz/check.h"

namespace {

constexpr std::size_t kMaxNames = 400;
constexpr std::size_t kMaxNameLength = 255;

bool IsDeviceName(std::string_view shortName) {
  const std::string_view base = shortName.substr(0, shortName.find('.'));
  static const std::set<std::string_view> kDevices = {
      "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  return kDevices.count(base) > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Host names hold neither NUL nor '/', so either ends a name in the input.
  std::vector<std::string> hostNames;
  std::string current;
  for (std::size_t k = 0; k <= size; ++k) {
    if (k == size || data[k] == 0 || data[k] == '/') {
      if (!current.empty() && current != "." && current != ".." &&
          current.size() <= kMaxNameLength) {
        hostNames.push_back(current);
      }
      current.clear();
    } else {
      current += static_cast<char>(data[k]);
    }
  }
  std::sort(hostNames.begin(), hostNames.end());
  hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
  if (hostNames.size() > kMaxNames) hostNames.resize(kMaxNames);

  const std::vector<std::string> shortNames = tarvek::dos::MakeShortNames(hostNames);
  FUZZ_CHECK(shortNames.size() == hostNames.size());
  std::set<std::string> seen;
  for (const std::string& shortName : shortNames) {
    FUZZ_CHECK(shortName.size() <= 12 && tarvek::IsValidShortName(shortName));
    for (const char c : shortName) FUZZ_CHECK(c < 'a' || c > 'z');
    FUZZ_CHECK(!IsDeviceName(shortName));
    FUZZ_CHECK(seen.insert(shortName).second);
  }
  if (!hostNames.empty()) {
    // The directory without its first entry: each other entry keeps its name, or takes one that
    // no other entry had.
    const std::vector<std::string> others(hostNames.begin() + 1, hostNames.end());
    const std::vector<std::string> otherNames = tarvek::dos::MakeShortNames(others);
    std::map<std::string, std::size_t> before;
    for (std::size_t i = 1; i < shortNames.size(); ++i) before[shortNames[i]] = i - 1;
    for (std::size_t i = 0; i < otherNames.size(); ++i) {
      const auto found = before.find(otherNames[i]);
      FUZZ_CHECK(found == before.end() || found->second == i);
    }
  }
  for (const std::string& hostName : hostNames) {
    const std::string shape = tarvek::dos::NormalizedShape(hostName);
    FUZZ_CHECK(shape.size() <= 12);
    for (const char c : tarvek::dos::TypedHostName(hostName)) FUZZ_CHECK(c < 'a' || c > 'z');
    tarvek::dos::CarryHostName(hostName);
  }
  return 0;
}
