#pragma once
// Whether two full paths name one file, however they were written: by short or long names,
// with '/' or '\', relative or absolute, with '.' and '..', or through a symbolic link.

#include <string>
#include <string_view>

namespace tarvek {

// The host path that the full path of an existing file reaches: the normalised path resolved
// by the file-system layer, component by component. A path the layer cannot resolve gives its
// normalised form.
std::string HostPathOf(std::string_view fullPath);

// Whether two host paths from HostPathOf name one file: the same text, or one file of the host
// reached through links.
bool SameHostFile(const std::string& hostPath, const std::string& otherHostPath);

}  // namespace tarvek
