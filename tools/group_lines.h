#pragma once
// The groups of identical files as the companions print them: text for reading, JSON for a
// script.

#include <string>
#include <vector>

namespace tarvek {

enum class GroupForm {
  Text,  // each path as EscapedHostText shows it on a line, and an empty line after each group
  Json,  // each group one line {"identical": ["/a", "/b"]}, each path a JsonText string
};

// The groups, each a list of host paths, in the form asked for.
std::string GroupLines(const std::vector<std::vector<std::string>>& groups, GroupForm form);

}  // namespace tarvek
