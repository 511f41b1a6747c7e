#include "files/layer/device_names.h"

#include <array>
#include <string_view>

namespace tarvek::dos {

namespace {

// The letters that device names begin with.
constexpr std::array<bool, 256> kFirstLetters = [] {
  std::array<bool, 256> first{};
  for (const unsigned char letter : std::string_view("ACLNP")) first[letter] = true;
  return first;
}();

}  // namespace

DeviceName DeviceNameOf(std::string_view upperCaseName) {
  // Every device name begins with one of these letters and has three, four or six characters:
  // every file is opened through here, and most names are passed at once.
  if (upperCaseName.empty() || !kFirstLetters[static_cast<unsigned char>(upperCaseName[0])]) {
    return DeviceName::None;
  }
  const std::string_view namePart = upperCaseName.substr(0, upperCaseName.find('.'));
  if (namePart.size() != 3 && namePart.size() != 4 && namePart.size() != 6) return DeviceName::None;
  if (namePart == "NUL") return DeviceName::Nul;
  if (namePart == "CON") return DeviceName::Con;
  constexpr std::array<std::string_view, 10> kRefused = {"PRN",  "AUX",  "COM1", "COM2", "COM3",
                                                         "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (const std::string_view device : kRefused) {
    if (namePart == device) return DeviceName::Refused;
  }
  return DeviceName::None;
}

}  // namespace tarvek::dos
