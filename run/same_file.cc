#include "run/same_file.h"

#include <filesystem>
#include <system_error>

#include "files/host_path.h"
#include "files/normalize_path.h"

namespace tarvek {

std::string HostPathOf(std::string_view fullPath) {
  std::string normalized = NormalizePath(fullPath).path;
  // The layer finds each component by its short name or by the shape of a long host name, so
  // its host location is the one spelling that every way of writing the path shares. The
  // directories are in the layer's cache: the file was read just before.
  dos::HostLocation location;
  if (dos::Locate(normalized, dos::Freshness::Cached, location).code != dos::Error::None) {
    return normalized;
  }
  const dos::DirectoryEntry* entry = dos::FindLastComponent(location);
  if (entry == nullptr) return normalized;
  return dos::JoinHostPath(location.directoryPath, entry->hostName);
}

bool SameHostFile(const std::string& hostPath, const std::string& otherHostPath) {
  if (hostPath == otherHostPath) return true;
  // A directory reached through a symbolic link has two host paths; only the host can tell that
  // they lead to one file. Asked only for a pair that would otherwise be reported.
  std::error_code error;
  return std::filesystem::equivalent(hostPath, otherHostPath, error) && !error;
}

}  // namespace tarvek
