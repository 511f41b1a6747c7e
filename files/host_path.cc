#include "files/host_path.h"

#include <unordered_map>

#include "files/code_page.h"
#include "files/host_errors.h"
#include "files/wildcard.h"

namespace tarvek::dos {
namespace {

using Snapshot = std::shared_ptr<const DirectorySnapshot>;

std::unordered_map<std::string, Snapshot>& Cache() {
  static std::unordered_map<std::string, Snapshot> cache;
  return cache;
}

ExtendedError ReadNow(const std::string& hostPath, Snapshot& snapshot) {
  const int error = ReadDirectory(hostPath, snapshot);
  if (error != 0) {
    Cache().erase(hostPath);
    return FromErrno(error, HostCall::ReadDirectory);
  }
  Cache()[hostPath] = snapshot;
  return PlainError(Error::None);
}

ExtendedError Cached(const std::string& hostPath, Snapshot& snapshot, bool& fresh) {
  if (auto found = Cache().find(hostPath); found != Cache().end()) {
    snapshot = found->second;
    fresh = false;
    return PlainError(Error::None);
  }
  fresh = true;
  return ReadNow(hostPath, snapshot);
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::string JoinHostPath(std::string_view directoryPath, std::string_view name) {
  std::string joined(directoryPath);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

ExtendedError Locate(std::string_view path, Freshness freshness, HostLocation& location) {
  if (path.size() < 2 || path[1] != ':' || UpperCaseByte(static_cast<uint8_t>(path[0])) != 'C') {
    return PlainError(Error::PathNotFound);
  }
  std::string_view rest = path.substr(2);
  std::size_t lastSeparator = rest.size();
  while (lastSeparator > 0 && !IsSeparator(rest[lastSeparator - 1])) --lastSeparator;
  location.directoryPath = "/";
  location.lastComponent = UpperCase(rest.substr(lastSeparator));
  // "NAME." is NAME with an empty extension, as the old system parsed names.
  std::string& last = location.lastComponent;
  if (last.size() > 1 && last.back() == '.' && last != "..") last.pop_back();
  rest = rest.substr(0, lastSeparator);

  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end == rest.size() ? end : end + 1);
    if (component.empty()) continue;  // doubled separators name nothing
    if (HasWildcard(component)) return PlainError(Error::PathNotFound);

    bool fresh = false;
    ExtendedError answer = Cached(location.directoryPath, location.directory, fresh);
    if (answer.code != Error::None) return answer;
    const std::string upper = UpperCase(component);
    const DirectoryEntry* entry = location.directory->Find(upper);
    if ((entry == nullptr || entry->kind != EntryKind::Directory) && !fresh) {
      answer = ReadNow(location.directoryPath, location.directory);
      if (answer.code != Error::None) return answer;
      entry = location.directory->Find(upper);
    }
    if (entry == nullptr || entry->kind != EntryKind::Directory) {
      return PlainError(Error::PathNotFound);
    }
    location.directoryPath = JoinHostPath(location.directoryPath, entry->hostName);
  }
  if (freshness == Freshness::ReadNow) return Reread(location);
  return Cached(location.directoryPath, location.directory, location.fresh);
}

const DirectoryEntry* FindLastComponent(HostLocation& location) {
  const DirectoryEntry* entry = location.directory->Find(location.lastComponent);
  if (location.fresh || (entry != nullptr && entry->kind == EntryKind::Regular)) return entry;
  // The cache may be older than the directory: look again before answering from it.
  if (Reread(location).code != Error::None) return nullptr;
  return location.directory->Find(location.lastComponent);
}

ExtendedError Reread(HostLocation& location) {
  location.fresh = true;
  return ReadNow(location.directoryPath, location.directory);
}

void AddCreatedFile(HostLocation& location, std::string hostName, std::string shortName) {
  location.directory =
      WithCreatedFile(*location.directory, std::move(hostName), std::move(shortName));
  Cache()[location.directoryPath] = location.directory;
}

bool ShortPathOf(std::string_view hostPath, std::string& shortPath) {
  shortPath.clear();
  std::string directoryPath = "/";
  while (!hostPath.empty()) {
    const std::size_t end = std::min(hostPath.find('/'), hostPath.size());
    const std::string_view component = hostPath.substr(0, end);
    hostPath.remove_prefix(end == hostPath.size() ? end : end + 1);
    if (component.empty()) continue;
    Snapshot snapshot;
    bool fresh = false;
    if (Cached(directoryPath, snapshot, fresh).code != Error::None) return false;
    const DirectoryEntry* entry = snapshot->FindHostName(component);
    if ((entry == nullptr || entry->kind != EntryKind::Directory) && !fresh) {
      if (ReadNow(directoryPath, snapshot).code != Error::None) return false;
      entry = snapshot->FindHostName(component);
    }
    if (entry == nullptr || entry->kind != EntryKind::Directory) return false;
    if (!shortPath.empty()) shortPath += '\\';
    shortPath += entry->shortName;
    directoryPath = JoinHostPath(directoryPath, entry->hostName);
  }
  return true;
}

}  // namespace tarvek::dos
