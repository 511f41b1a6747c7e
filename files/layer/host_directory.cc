#include "files/layer/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

#include "files/layer/code_page.h"
#include "files/layer/dos.h"
#include "files/layer/host_open.h"
#include "files/layer/short_names.h"

namespace tarvek::dos {
namespace {

bool IsDotEntry(std::string_view name) {
  return name == "." || name == "..";
}

void BuildIndexes(DirectorySnapshot& snapshot) {
  snapshot.byShortName = NameIndex();
  snapshot.byShape = NameIndex();
  snapshot.byTypedName.clear();
  for (std::size_t i = 0; i < snapshot.entries.size(); ++i) {
    const DirectoryEntry& entry = snapshot.entries[i];
    if (IsDotEntry(entry.hostName)) continue;
    snapshot.byShortName.Add(entry.shortName, i);
  }
  // A host name typed in full comes second, a shape last; a shape that two long names share
  // stands for neither of them.
  for (std::size_t i = 0; i < snapshot.entries.size(); ++i) {
    const DirectoryEntry& entry = snapshot.entries[i];
    if (IsDotEntry(entry.hostName)) continue;
    const std::string shape = NormalizedShape(entry.hostName);
    if (!shape.empty() && shape != entry.shortName) snapshot.byShape.AddUnique(shape, i);
    std::string typed = TypedHostName(entry.hostName);
    if (!typed.empty() && typed != entry.shortName) {
      snapshot.byTypedName.push_back({std::move(typed), i});
    }
  }
  std::stable_sort(snapshot.byTypedName.begin(), snapshot.byTypedName.end(),
                   [](const TypedName& a, const TypedName& b) { return a.typed < b.typed; });
}

// The kind and attributes of one entry, from the entry the name leads to. A name that leads
// nowhere (a dangling link) is a system entry like any other non-file.
void Classify(int directoryFd, DirectoryEntry& entry) {
  struct stat info {};
  if (::fstatat(directoryFd, entry.hostName.c_str(), &info, 0) != 0) {
    // Only a missing target makes a name lead nowhere; a target the user may not reach is there.
    entry.kind = errno == ENOENT || errno == ENOTDIR ? EntryKind::Nowhere : EntryKind::Other;
  } else {
    entry.kind = S_ISREG(info.st_mode)   ? EntryKind::Regular
                 : S_ISDIR(info.st_mode) ? EntryKind::Directory
                                         : EntryKind::Other;
    entry.identity = IdentityOf(info);
    entry.size = static_cast<uint64_t>(info.st_size);
    entry.modified = static_cast<int64_t>(info.st_mtime);
  }
  entry.attributes = 0;
  if (entry.hostName.front() == '.') entry.attributes |= kHidden;
  switch (entry.kind) {
    case EntryKind::Directory:
      entry.attributes |= kDirectory;
      break;
    case EntryKind::Other:
    case EntryKind::Nowhere:
      entry.attributes |= kSystem;
      break;
    case EntryKind::Regular:
      // Whether this user may write it, as the kernel would decide (a read-only mount counts).
      if (::faccessat(directoryFd, entry.hostName.c_str(), W_OK, AT_EACCESS) != 0) {
        entry.attributes |= kReadOnly;
      }
      break;
  }
}

DirectoryEntry DotEntry(std::string name) {
  DirectoryEntry entry;
  entry.hostName = name;
  entry.shortName = name;
  entry.elevenBytes = ElevenByteName(name);
  entry.attributes = kDirectory;
  entry.kind = EntryKind::Directory;
  return entry;
}

}  // namespace

const DirectoryEntry* DirectorySnapshot::Find(std::string_view upperName) const {
  if (const DirectoryEntry* typed = FindTyped(upperName)) return typed;
  const std::size_t found = byShape.Find(upperName);
  return found == NameIndex::kNone ? nullptr : &entries[found];
}

const DirectoryEntry* DirectorySnapshot::FindTyped(std::string_view typed, bool* several) const {
  if (several != nullptr) *several = false;
  // A short name fits in a short buffer: the lookup of a name makes no string.
  if (typed.size() <= kLongestShortName) {
    std::array<char, kLongestShortName> buffer{};
    for (std::size_t i = 0; i < typed.size(); ++i) {
      buffer[i] = static_cast<char>(UpperCaseByte(static_cast<uint8_t>(typed[i])));
    }
    const std::string_view upper(buffer.data(), typed.size());
    if (const std::size_t found = byShortName.Find(upper); found != NameIndex::kNone) {
      return &entries[found];
    }
  }
  if (byTypedName.empty()) return nullptr;
  const std::string upper = UpperCase(typed);
  const auto [first, last] =
      std::equal_range(byTypedName.begin(), byTypedName.end(), TypedName{upper, 0},
                       [](const TypedName& a, const TypedName& b) { return a.typed < b.typed; });
  if (first == last) return nullptr;
  // The same bytes: the host name carried into the code page as the command tail carries it.
  for (auto it = first; it != last; ++it) {
    const DirectoryEntry& entry = entries[it->position];
    if (Cp850FromUtf8(entry.hostName, std::nullopt) == typed) return &entry;
  }
  if (last - first == 1) return &entries[first->position];
  if (several != nullptr) *several = true;
  return nullptr;
}

const DirectoryEntry* DirectorySnapshot::FindHostName(std::string_view hostName) const {
  const auto first = std::find_if(entries.begin(), entries.end(),
                                  [](const DirectoryEntry& e) { return !IsDotEntry(e.hostName); });
  const auto found = std::lower_bound(
      first, entries.end(), hostName,
      [](const DirectoryEntry& e, std::string_view name) { return e.hostName < name; });
  return found != entries.end() && found->hostName == hostName ? &*found : nullptr;
}

int ReadDirectory(const std::string& hostPath, std::shared_ptr<const DirectorySnapshot>& result) {
  const int directoryFd = OpenAt(AT_FDCWD, hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd < 0) return errno;
  // Names that can be read but lead nowhere the user may reach (no search permission) are no
  // reading: the files are there, so the directory is refused, not empty.
  if (::faccessat(directoryFd, ".", X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    ::close(directoryFd);
    return error;
  }
  DIR* directory = ::fdopendir(directoryFd);
  if (directory == nullptr) {
    const int error = errno;
    ::close(directoryFd);
    return error;
  }
  std::vector<std::string> hostNames;
  errno = 0;
  while (const dirent* item = ::readdir(directory)) {
    if (!IsDotEntry(item->d_name)) hostNames.emplace_back(item->d_name);
  }
  const int readError = errno;
  if (readError != 0) {
    ::closedir(directory);
    return readError;
  }
  // Byte order, the same on every machine (std::string compares as unsigned bytes).
  std::sort(hostNames.begin(), hostNames.end());
  const std::vector<std::string> shortNames = MakeShortNames(hostNames);

  auto snapshot = std::make_shared<DirectorySnapshot>();
  if (hostPath != "/") {
    snapshot->entries.push_back(DotEntry("."));
    snapshot->entries.push_back(DotEntry(".."));
  }
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    DirectoryEntry entry;
    entry.hostName = std::move(hostNames[i]);
    entry.shortName = shortNames[i];
    entry.elevenBytes = ElevenByteName(entry.shortName);
    Classify(directoryFd, entry);
    snapshot->entries.push_back(std::move(entry));
  }
  ::closedir(directory);
  BuildIndexes(*snapshot);
  result = std::move(snapshot);
  return 0;
}

std::shared_ptr<const DirectorySnapshot> WithCreatedFile(const DirectorySnapshot& snapshot,
                                                         std::string hostName,
                                                         std::string shortName,
                                                         FileIdentity identity) {
  auto copy = std::make_shared<DirectorySnapshot>();
  copy->entries = snapshot.entries;
  DirectoryEntry entry;
  entry.hostName = std::move(hostName);
  entry.shortName = std::move(shortName);
  entry.elevenBytes = ElevenByteName(entry.shortName);
  entry.kind = EntryKind::Regular;
  entry.identity = identity;
  entry.modified = static_cast<int64_t>(std::time(nullptr));  // created empty, just now
  const auto place =
      std::find_if(copy->entries.begin(), copy->entries.end(), [&entry](const DirectoryEntry& e) {
        return !IsDotEntry(e.hostName) && entry.hostName < e.hostName;
      });
  copy->entries.insert(place, std::move(entry));
  BuildIndexes(*copy);
  return copy;
}

}  // namespace tarvek::dos
