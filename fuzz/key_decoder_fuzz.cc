// The key decoder on arbitrary terminal input: every key has the keyboard's form (one non-zero
// byte, or 00h and a scan code), nothing is left pending after the silence, and the keys do not
// depend on how the bytes were cut into reads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "fuzz/check.h"

namespace {

std::deque<std::string> Decode(std::string_view input, std::size_t readLength) {
  tarvek::KeyDecoder decoder;
  std::deque<std::string> keys;
  for (std::size_t k = 0; k < input.size(); k += readLength) {
    decoder.Feed(input.substr(k, readLength), keys);
  }
  decoder.Timeout(keys);
  FUZZ_CHECK(!decoder.Pending());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is cut into reads.
  const std::size_t readLength = 1 + data[0] % 8;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::deque<std::string> whole = Decode(input, input.size() + 1);
  for (const std::string& key : whole) {
    FUZZ_CHECK(key.size() == 1 || key.size() == 2);
    FUZZ_CHECK(key.size() == 2 ? key[0] == '\0' : key[0] != '\0');
  }
  FUZZ_CHECK(Decode(input, readLength) == whole);
  return 0;
}
