/*
 * Normalises each path on its own, then leaves the verdict to the file-system layer's comparison.
 */
#include "run/same_file.h"

#include "files/layer/dos.h"
#include "files/normalize_path.h"

namespace tarvek {

bool SameFileAsWritten(std::string_view fullPath, std::string_view otherFullPath) {
  return dos::SameFile(NormalizePath(fullPath).path, NormalizePath(otherFullPath).path);
}

}  // namespace tarvek
