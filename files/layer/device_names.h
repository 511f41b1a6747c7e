#pragma once
// The old system's character device names. A name whose name part (before the first dot) is one
// of them names the device in every directory, whatever its extension.

#include <cstdint>
#include <string_view>

namespace tarvek::dos {

enum class DeviceName : uint8_t { None, Nul, Con, Refused };

// Which device an upper-case file name names: NUL and CON are served by the layer, PRN, AUX,
// COM1 to COM4, LPT1 to LPT3 and CLOCK$ are refused; None for an ordinary name.
DeviceName DeviceNameOf(std::string_view upperCaseName);

}  // namespace tarvek::dos
