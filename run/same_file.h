#pragma once
// Whether two full paths name one file, however they were written: by short or long names,
// with '/' or '\', relative or absolute, with '.' and '..', or through a symbolic link.

#include <string_view>

namespace tarvek {

// Whether two full paths of files the run has just read, as the pass writes them, reach one host
// file: dos::SameFile of the two normalised. Asked only for a pair that would otherwise be a
// finding.
bool SameFileAsWritten(std::string_view fullPath, std::string_view otherFullPath);

}  // namespace tarvek
