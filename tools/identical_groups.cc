#include "tools/identical_groups.h"

#include <algorithm>

namespace tarvek {

std::size_t IdenticalGroups::IndexOf(const dos::HostEntry& file) {
  const auto [found, added] = indexes_.try_emplace(file.identity, files_.size());
  if (added) {
    files_.push_back(file);
    parents_.push_back(found->second);
  }
  return found->second;
}

std::size_t IdenticalGroups::Root(std::size_t index) {
  // Each step halves the way to the root for the next call.
  while (parents_[index] != index) {
    parents_[index] = parents_[parents_[index]];
    index = parents_[index];
  }
  return index;
}

void IdenticalGroups::Join(const dos::HostEntry& a, const dos::HostEntry& b) {
  const std::size_t rootA = Root(IndexOf(a));
  const std::size_t rootB = Root(IndexOf(b));
  // The root stays the file met first, so a group's order is that of its first file.
  if (rootA != rootB) parents_[std::max(rootA, rootB)] = std::min(rootA, rootB);
}

std::vector<std::vector<dos::HostEntry>> IdenticalGroups::Groups() {
  std::vector<std::vector<dos::HostEntry>> groups;
  std::vector<std::size_t> groupOfRoot(files_.size(), 0);
  for (std::size_t index = 0; index < files_.size(); ++index) {
    const std::size_t root = Root(index);
    if (root == index) {
      groupOfRoot[root] = groups.size();
      groups.emplace_back();
    }
    groups[groupOfRoot[root]].push_back(files_[index]);
  }
  return groups;
}

}  // namespace tarvek
