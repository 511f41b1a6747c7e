#pragma once
// The groups of files that are identical as whole files, joined across the findings that say so:
// each file once, however many findings and names lead to it.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "files/layer/dos_types.h"

namespace tarvek {

class IdenticalGroups {
 public:
  // Two files found identical as whole files: their groups become one.
  void Join(const dos::HostEntry& a, const dos::HostEntry& b);

  // The groups, each a list of files: in the order in which their first files were met, each
  // file under the first path that led to it. A file reached by several paths (a link, a
  // directory written two ways) stands once, so that no group offers one file as two copies.
  std::vector<std::vector<dos::HostEntry>> Groups();

 private:
  std::size_t IndexOf(const dos::HostEntry& file);
  std::size_t Root(std::size_t index);

  std::map<dos::FileIdentity, std::size_t> indexes_;  // by file, however many names lead to it
  std::vector<dos::HostEntry> files_;                 // by index
  std::vector<std::size_t> parents_;                  // by index; a root is its own parent
};

}  // namespace tarvek
