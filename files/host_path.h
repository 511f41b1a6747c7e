#pragma once
// From a program path ("C:\DIR\NAME.EXT", '/' also a separator) to the host: each directory
// component found in its host directory, through a cache of directory snapshots that is read
// again whenever a lookup misses.

#include <memory>
#include <string>
#include <string_view>

#include "files/dos.h"
#include "files/host_directory.h"

namespace tarvek::dos {

// The directory that holds a path's last component, and that component.
struct HostLocation {
  std::string directoryPath;  // host path of the directory, "/" for the root
  std::string lastComponent;  // upper-cased, as the path gives it; may be empty
  std::shared_ptr<const DirectorySnapshot> directory;
  bool fresh = false;  // the snapshot was read by this call, not taken from the cache
};

enum class Freshness : uint8_t { Cached, ReadNow };

// Walks the directory components of a path. PathNotFound for another drive, a missing
// directory, a component that is not a directory or holds a wildcard; the host's answer when a
// directory cannot be read. With ReadNow the last directory is read again whatever the cache
// holds.
ExtendedError Locate(std::string_view path, Freshness freshness, HostLocation& location);

// The entry of the last component, reading the directory again when the cached snapshot does
// not hold a regular file or directory of that name. Null when there is none.
const DirectoryEntry* FindLastComponent(HostLocation& location);

// Reads the directory of the last component again, whatever the cache holds.
ExtendedError Reread(HostLocation& location);

// Puts a newly created file into the cached snapshot of its directory.
void AddCreatedFile(HostLocation& location, std::string hostName, std::string shortName);

// The short name form of a host directory path, such as "HOME\ANN" for "/home/ann"; false when
// a component cannot be found or its directory cannot be read.
bool ShortPathOf(std::string_view hostPath, std::string& shortPath);

// The host path of a name in a host directory.
std::string JoinHostPath(std::string_view directoryPath, std::string_view name);

}  // namespace tarvek::dos
