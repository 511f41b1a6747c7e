#pragma once
// From a program path ("C:\DIR\NAME.EXT", '/' also a separator) to the host. Every host
// directory the layer has read is kept with its latest reading, which is read again whenever a
// lookup in it misses. The program directories resolved most recently lead straight to their
// host directory and to a descriptor of it, so that a file there is found without walking the
// path and opened by its host name alone. The descriptor names the directory the reading came
// from: every new reading opens it again by its host path, and a lookup that misses or an open
// that the host refuses makes a new reading.

#include <memory>
#include <string>
#include <string_view>

#include "files/device_names.h"
#include "files/dos.h"
#include "files/host_directory.h"

namespace tarvek::dos {

// A host directory as the layer knows it. It stays in place for the rest of the run.
struct KnownDirectory {
  std::string hostPath;                               // "/" for the root
  std::shared_ptr<const DirectorySnapshot> snapshot;  // its latest reading
  bool current = false;  // the latest reading succeeded and is still taken as the directory
  // The entry that the last lookup of a file found here. A pass opens the names of a listing,
  // which come in directory order, so the entry after it is tried first: the pass then walks
  // the entries in order instead of landing on a new place in the index and the entries each
  // time.
  std::size_t lastFound = 0;
};

// The directory that holds a path's last component, and that component.
struct HostLocation {
  KnownDirectory* directory = nullptr;
  // A descriptor of the directory for openat, or -1 when the layer holds none (then the file is
  // opened by its host path). Good until the next Locate or Reread.
  int directoryFd = -1;
  std::string lastComponent;             // upper-cased, as the path gives it; may be empty
  DeviceName device = DeviceName::None;  // the layer device the last component names
  bool wildcard = false;                 // the last component holds '*' or '?'
  bool fresh = false;  // the reading was made by this call, not taken from the cache
};

enum class Freshness : uint8_t { Cached, ReadNow };

// Finds the directory of a path's last component. PathNotFound for another drive, a missing
// directory, a component that is not a directory or holds a wildcard; the host's answer when a
// directory cannot be read. With ReadNow the last directory is read again whatever the cache
// holds.
ExtendedError Locate(std::string_view path, Freshness freshness, HostLocation& location);

// The entry of the last component, reading the directory again when the cached snapshot does
// not hold a regular file of that name. Null when there is none.
const DirectoryEntry* FindLastComponent(HostLocation& location);

// Reads the directory of the last component again, whatever the cache holds.
ExtendedError Reread(HostLocation& location);

// Puts a newly created file into the cached snapshot of its directory.
void AddCreatedFile(HostLocation& location, std::string hostName, std::string shortName,
                    FileIdentity identity);

// The short name form of a host directory path, such as "HOME\ANN" for "/home/ann"; false when
// a component cannot be found or its directory cannot be read.
bool ShortPathOf(std::string_view hostPath, std::string& shortPath);

// The host path of a name in a host directory.
std::string JoinHostPath(std::string_view directoryPath, std::string_view name);

}  // namespace tarvek::dos
