#pragma once
// The groups of identical files as the companions print them, in three forms: text for
// reading, JSON for a script that reads UTF-8 names, and raw bytes ended by NUL for xargs -0,
// which gives back every name whatever it holds.

#include <string>
#include <vector>

#include "files/layer/dos_types.h"

namespace tarvek {

enum class GroupForm {
  Text,  // each path as EscapedHostText shows it on a line, and an empty line after each group
  Json,  // each group one line {"identical": ["/a", "/b"]}, each path a JsonText string
  Null,  // each path's bytes ended by NUL, and one more NUL after each group, as find -print0
};

// The groups, each a list of files shown by their host paths, in the form asked for.
std::string GroupLines(const std::vector<std::vector<dos::HostEntry>>& groups, GroupForm form);

}  // namespace tarvek
