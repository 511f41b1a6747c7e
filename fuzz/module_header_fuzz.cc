// The module header of files of arbitrary contents and lengths: always 4096 bytes, the file's
// first bytes and zero bytes after its end.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/module_header.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_directory.h"

namespace {

std::string hostPath;
std::string dosPath;

}  // namespace

static_assert(sizeof(tarvek::ModuleHeader) == tarvek::kHeaderLength);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvek::fuzz::EnterFuzzDirectory();
  // One file per process, so that parallel fuzzers do not share it.
  const std::string name = "H" + std::to_string(getpid() % 10000000) + ".MOD";
  hostPath = std::string(tarvek::fuzz::kFuzzDirectory) + "/" + name;
  dosPath = std::string(tarvek::fuzz::kFuzzDirectoryDos) + "\\" + name;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::abort();
  }
  tarvek::ModuleHeader header;
  FUZZ_CHECK(!tarvek::TryReadModuleHeader(dosPath, header));
  const std::size_t kept = std::min(size, tarvek::kHeaderLength);
  FUZZ_CHECK(std::equal(data, data + kept, header.begin()));
  FUZZ_CHECK(std::all_of(header.begin() + kept, header.end(), [](uint8_t b) { return b == 0; }));
  return 0;
}
