#pragma once
// A working directory for the fuzz targets that the file-system layer can name, some levels
// below the root, so that a relative specification gets a current directory in front of it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tarvek::fuzz {

inline constexpr const char* kFuzzDirectory = "/tmp/TARVEKFZ/WORKDIR1/LEVEL2";
// The same directory as the program names it.
inline constexpr const char* kFuzzDirectoryDos = "C:\\TMP\\TARVEKFZ\\WORKDIR1\\LEVEL2";

inline void EnterFuzzDirectory() {
  std::string path;
  for (const std::string part : {"/tmp", "/TARVEKFZ", "/WORKDIR1", "/LEVEL2"}) {
    path += part;
    mkdir(path.c_str(), 0777);
  }
  if (chdir(kFuzzDirectory) != 0) std::abort();
}

}  // namespace tarvek::fuzz
