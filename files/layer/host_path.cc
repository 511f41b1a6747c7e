#include "files/layer/host_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "files/layer/code_page.h"
#include "files/layer/eight_three.h"
#include "files/layer/host_errors.h"
#include "files/layer/host_open.h"
#include "files/layer/wildcard.h"

namespace tarvek::dos {
namespace {

constexpr std::size_t kDrivePrefix = 2;  // "C:"

int OpenDirectory(const std::string& hostPath) {
  return OpenAt(AT_FDCWD, hostPath.c_str(), kDirectoryFlags);
}

void Release(ResolvedDirectory& slot) {
  ++Layer().lookupGeneration;
  if (slot.fd >= 0) ::close(slot.fd);
  slot.fd = -1;
  slot.directory = nullptr;
  slot.lastUse = 0;
}

// Whether a path's directory text is the one a slot holds, '/' standing for '\\'.
bool SameProgramPath(std::string_view text, const std::string& programPath) {
  if (text.size() != programPath.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] == '/' ? '\\' : text[i];
    if (c != programPath[i]) return false;
  }
  return true;
}

// Where the last component of a path with a drive prefix begins: after its last separator, or
// after the drive.
std::size_t LastComponentStart(std::string_view path) {
  std::size_t start = path.size();
  while (start > kDrivePrefix && !IsSeparator(path[start - 1])) --start;
  return start;
}

// Whether a slot holds a program directory written byte for byte as it holds it.
bool HoldsExactly(const ResolvedDirectory& slot, std::string_view programPath) {
  return slot.directory != nullptr && slot.programPath.size() == programPath.size() &&
         std::memcmp(slot.programPath.data(), programPath.data(), programPath.size()) == 0;
}

// The slot that holds a program directory, or null; sets exactIndex to its index when it holds
// it byte for byte. Moves no hint.
ResolvedDirectory* MatchResolved(std::string_view programPath, std::size_t& exactIndex) {
  ResolvedDirectories& resolved = Layer().resolvedDirectories;
  exactIndex = resolved.lastFound;
  if (HoldsExactly(resolved.slots[exactIndex], programPath)) return &resolved.slots[exactIndex];
  // Byte for byte first: a normalised path is mostly written with '\\' alone.
  for (exactIndex = 0; exactIndex < resolved.slots.size(); ++exactIndex) {
    if (HoldsExactly(resolved.slots[exactIndex], programPath)) return &resolved.slots[exactIndex];
  }
  ResolvedDirectory* found = nullptr;
  if (programPath.find('/') != std::string_view::npos) {
    for (ResolvedDirectory& slot : resolved.slots) {
      if (slot.directory != nullptr && SameProgramPath(programPath, slot.programPath)) {
        found = &slot;
      }
    }
  }
  return found;
}

ResolvedDirectory* FindResolved(std::string_view programPath) {
  ResolvedDirectories& resolved = Layer().resolvedDirectories;
  std::size_t exactIndex = 0;
  ResolvedDirectory* found = MatchResolved(programPath, exactIndex);
  if (found == nullptr) return nullptr;
  if (exactIndex < resolved.slots.size()) resolved.lastFound = exactIndex;
  found->lastUse = ++resolved.clock;
  return found;
}

ResolvedDirectory& LeastRecentlyUsed() {
  std::array<ResolvedDirectory, kResolvedDirectories>& slots = Layer().resolvedDirectories.slots;
  return *std::min_element(slots.begin(), slots.end(),
                           [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
}

// The descriptor of a program directory, resolved to this host directory just now; the least
// recently used slot makes room. -1 when the host gives no descriptor.
int Remember(std::string_view programPath, KnownDirectory& directory) {
  ResolvedDirectory* slot = FindResolved(programPath);
  if (slot != nullptr && slot->directory == &directory) return slot->fd;
  if (slot == nullptr) slot = &LeastRecentlyUsed();
  Release(*slot);
  const int fd = OpenDirectory(directory.hostPath);
  if (fd < 0) return -1;
  slot->programPath.assign(programPath);
  std::replace(slot->programPath.begin(), slot->programPath.end(), '/', '\\');
  slot->directory = &directory;
  slot->fd = fd;
  slot->lastUse = ++Layer().resolvedDirectories.clock;
  ++Layer().lookupGeneration;
  return fd;
}

// After a new reading of a directory the descriptors held for it are opened again, so that
// they name what its host path names now, as the reading does.
void Reopen(const KnownDirectory& directory) {
  for (ResolvedDirectory& slot : Layer().resolvedDirectories.slots) {
    if (slot.directory != &directory) continue;
    ::close(slot.fd);
    slot.fd = OpenDirectory(directory.hostPath);
    if (slot.fd < 0) Release(slot);
  }
}

// Reads the directory again and takes the new reading as its latest.
ExtendedError TakeNewReading(KnownDirectory& directory) {
  ++Layer().lookupGeneration;
  std::shared_ptr<const DirectorySnapshot> snapshot;
  const int error = ReadDirectory(directory.hostPath, snapshot);
  // A directory that cannot be read keeps its last reading for the callers that hold it, but
  // no lookup is answered from it any more.
  directory.current = error == 0;
  if (error != 0) return FromErrno(error, HostCall::ReadDirectory);
  directory.snapshot = std::move(snapshot);
  Reopen(directory);
  return PlainError(Error::None);
}

KnownDirectory& KnownDirectoryOf(std::string_view hostPath) {
  KnownDirectories& known = Layer().knownDirectories;
  auto found = known.find(hostPath);
  if (found == known.end()) {
    auto directory = std::make_unique<KnownDirectory>();
    directory->hostPath.assign(hostPath);
    found = known.emplace(std::string(hostPath), std::move(directory)).first;
  }
  return *found->second;
}

// The known directory of a host path, read first when it has no current reading; fresh tells
// whether this call read it.
ExtendedError LookUpDirectory(std::string_view hostPath, KnownDirectory*& directory, bool& fresh) {
  directory = &KnownDirectoryOf(hostPath);
  fresh = !directory->current;
  return fresh ? TakeNewReading(*directory) : PlainError(Error::None);
}

// The program's upper-case form of a name, into the room `upper` already has: a short name
// fits in a string's own room, so this allocates nothing on the way to a file. Returns whether
// the name holds '*' or '?'.
bool UpperCaseInto(std::string_view name, std::string& upper) {
  upper.resize(name.size());
  bool wildcard = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    wildcard = wildcard || IsWildcard(c);
    upper[i] = static_cast<char>(UpperCaseByte(static_cast<uint8_t>(c)));
  }
  return wildcard;
}

// "NAME." is NAME with an empty extension, as the old system parsed names.
bool SetLastComponent(std::string_view name, std::string& last) {
  if (name.size() > 1 && name.back() == '.' && name != "..") name.remove_suffix(1);
  return UpperCaseInto(name, last);
}

// The snapshot's answer for an upper-case name, the entry after the last one found tried first.
// Short names are unique in a directory, so an entry of that short name is the one the index
// would give.
const DirectoryEntry* FindInOrder(KnownDirectory& directory, std::string_view upperName) {
  const std::vector<DirectoryEntry>& entries = directory.snapshot->entries;
  const std::size_t next = directory.lastFound + 1;
  if (next < entries.size() && entries[next].shortName == upperName) {
    directory.lastFound = next;
    return &entries[next];
  }
  const DirectoryEntry* entry = directory.snapshot->Find(upperName);
  if (entry != nullptr) directory.lastFound = static_cast<std::size_t>(entry - entries.data());
  return entry;
}

bool IsDirectoryEntry(const DirectoryEntry* entry) {
  return entry != nullptr && entry->kind == EntryKind::Directory;
}

// Walks a path from the root one directory at a time through the cached readings, reading a
// directory again where a component is not found in it as a directory. `isSeparator` ends a
// component, `find` finds one in a reading, and `step` is told each entry walked into. Sets
// hostPath to the host path of the last directory; PathNotFound where a component names none.
template <typename Find, typename Step>
ExtendedError WalkFromRoot(std::string_view path, bool (*isSeparator)(char), Find find, Step step,
                           std::string& hostPath) {
  hostPath.assign(1, '/');
  while (!path.empty()) {
    std::size_t end = 0;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::string_view component = path.substr(0, end);
    path.remove_prefix(end == path.size() ? end : end + 1);
    if (component.empty()) continue;  // doubled separators name nothing

    KnownDirectory* directory = nullptr;
    bool fresh = false;
    ExtendedError answer = LookUpDirectory(hostPath, directory, fresh);
    if (answer.code != Error::None) return answer;
    const DirectoryEntry* entry = find(*directory->snapshot, component);
    if (!IsDirectoryEntry(entry) && !fresh) {
      answer = TakeNewReading(*directory);
      if (answer.code != Error::None) return answer;
      entry = find(*directory->snapshot, component);
    }
    if (!IsDirectoryEntry(entry)) return PlainError(Error::PathNotFound);
    step(*entry);
    if (hostPath.back() != '/') hostPath += '/';
    hostPath += entry->hostName;
  }
  return PlainError(Error::None);
}

bool IsHostSeparator(char c) {
  return c == '/';
}

// Walks the directory components of a program path, each found as Find finds it (short name,
// host name typed in full, shape), to the known directory they lead to.
ExtendedError Walk(std::string_view directories, KnownDirectory*& directory, bool& fresh) {
  // No directory component holds a wildcard.
  if (HasWildcard(directories)) return PlainError(Error::PathNotFound);
  std::string upper;
  const auto find = [&upper](const DirectorySnapshot& snapshot, std::string_view component) {
    UpperCaseInto(component, upper);
    return snapshot.Find(upper);
  };
  std::string hostPath;
  const ExtendedError answer = WalkFromRoot(
      directories, IsSeparator, find, [](const DirectoryEntry&) {}, hostPath);
  if (answer.code != Error::None) return answer;
  return LookUpDirectory(hostPath, directory, fresh);
}

// Sets the last component of a path and its marks; returns the program directory that holds
// it, or false for a path without the host drive.
bool SplitLocation(std::string_view path, HostLocation& location,
                   std::string_view& programDirectory, std::size_t& lastSeparator) {
  if (path.size() < kDrivePrefix || path[1] != ':' || (path[0] != 'C' && path[0] != 'c')) {
    return false;
  }
  lastSeparator = LastComponentStart(path);
  location.wildcard = SetLastComponent(path.substr(lastSeparator), location.lastComponent);
  location.device = DeviceNameOf(location.lastComponent);
  // "C:NAME" and "C:\NAME" both name a file in the root.
  programDirectory =
      path.substr(0, lastSeparator == kDrivePrefix ? kDrivePrefix : lastSeparator - 1);
  return true;
}

}  // namespace

std::string JoinHostPath(std::string_view directoryPath, std::string_view name) {
  std::string joined(directoryPath);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

uint64_t LookupGeneration() {
  return Layer().lookupGeneration;
}

ExtendedError Locate(std::string_view path, Freshness freshness, HostLocation& location) {
  std::string_view programDirectory;
  std::size_t lastSeparator = 0;
  if (!SplitLocation(path, location, programDirectory, lastSeparator)) {
    return PlainError(Error::PathNotFound);
  }

  if (freshness == Freshness::Cached) {
    const ResolvedDirectory* slot = FindResolved(programDirectory);
    if (slot != nullptr && slot->directory->current) {
      location.directory = slot->directory;
      location.directoryFd = slot->fd;
      location.fresh = false;
      return PlainError(Error::None);
    }
  }
  ExtendedError answer = Walk(path.substr(kDrivePrefix, lastSeparator - kDrivePrefix),
                              location.directory, location.fresh);
  if (answer.code == Error::None && freshness == Freshness::ReadNow && !location.fresh) {
    answer = Reread(location);
  }
  if (answer.code != Error::None) return answer;
  location.directoryFd = Remember(programDirectory, *location.directory);
  return answer;
}

bool LocateKnown(std::string_view path, HostLocation& location) {
  std::string_view programDirectory;
  std::size_t lastSeparator = 0;
  if (!SplitLocation(path, location, programDirectory, lastSeparator)) return false;
  std::size_t exactIndex = 0;
  const ResolvedDirectory* slot = MatchResolved(programDirectory, exactIndex);
  if (slot == nullptr || !slot->directory->current) return false;
  location.directory = slot->directory;
  location.directoryFd = slot->fd;
  location.fresh = false;
  return true;
}

const DirectoryEntry* FindLastComponent(HostLocation& location) {
  const DirectoryEntry* entry = FindInOrder(*location.directory, location.lastComponent);
  if (location.fresh || (entry != nullptr && entry->kind == EntryKind::Regular)) return entry;
  // The cache may be older than the directory: look again before answering from it.
  if (Reread(location).code != Error::None) return nullptr;
  return FindInOrder(*location.directory, location.lastComponent);
}

ExtendedError Reread(HostLocation& location) {
  location.fresh = true;
  const ExtendedError answer = TakeNewReading(*location.directory);
  location.directoryFd = -1;
  for (const ResolvedDirectory& slot : Layer().resolvedDirectories.slots) {
    if (slot.directory == location.directory) location.directoryFd = slot.fd;
  }
  return answer;
}

void AddCreatedFile(HostLocation& location, std::string hostName, std::string shortName,
                    FileIdentity identity) {
  KnownDirectory& directory = *location.directory;
  ++Layer().lookupGeneration;
  directory.snapshot =
      WithCreatedFile(*directory.snapshot, std::move(hostName), std::move(shortName), identity);
}

bool ShortNameOfHostName(std::string_view directoryHostPath, std::string_view hostName,
                         std::string& shortName) {
  KnownDirectory* directory = nullptr;
  bool fresh = false;
  if (LookUpDirectory(directoryHostPath, directory, fresh).code != Error::None) return false;
  const DirectoryEntry* entry = directory->snapshot->FindHostName(hostName);
  if (entry == nullptr && !fresh) {
    if (TakeNewReading(*directory).code != Error::None) return false;
    entry = directory->snapshot->FindHostName(hostName);
  }
  if (entry == nullptr) return false;
  shortName = entry->shortName;
  return true;
}

bool ShortPathOf(std::string_view hostPath, std::string& shortPath) {
  shortPath.clear();
  const auto find = [](const DirectorySnapshot& snapshot, std::string_view component) {
    return snapshot.FindHostName(component);
  };
  const auto step = [&shortPath](const DirectoryEntry& entry) {
    if (!shortPath.empty()) shortPath += '\\';
    shortPath += entry.shortName;
  };
  std::string directoryPath;
  return WalkFromRoot(hostPath, IsHostSeparator, find, step, directoryPath).code == Error::None;
}

}  // namespace tarvek::dos
