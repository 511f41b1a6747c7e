#pragma once
// What the file-system layer remembers from one call to the next, in one object, with the rule
// by which each part is refreshed. It belongs to the program's one flow: only the main thread
// calls the layer. The read-ahead workers never touch it; what they need of it
// (where a listed file lies) is resolved on the main thread and handed to them as plain values.
//
// None of it is ever taken as the truth about the host: a lookup that misses, or an open that
// the host refuses as stale, reads the directory again before it answers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "files/layer/device_names.h"
#include "files/layer/dos_types.h"
#include "files/layer/handles.h"
#include "files/layer/host_directory.h"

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

// A program directory (the text of a path up to its last separator) resolved to its host
// directory, with a descriptor of that directory held open.
struct ResolvedDirectory {
  std::string programPath;              // '\' standing for either separator
  KnownDirectory* directory = nullptr;  // null for a free slot
  int fd = -1;
  uint64_t lastUse = 0;
};

// The comparison pass reads from two directories and writes its log into a third; a few more
// slots keep a listing of other directories from pushing those out.
inline constexpr std::size_t kResolvedDirectories = 8;

struct ResolvedDirectories {
  std::array<ResolvedDirectory, kResolvedDirectories> slots;
  uint64_t clock = 0;
  std::size_t lastFound = 0;  // the pass reads one directory many times in a row
};

// Looks host paths up by std::string_view, so that a lookup builds no string.
struct PathHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view path) const {
    return std::hash<std::string_view>{}(path);
  }
};

using KnownDirectories =
    std::unordered_map<std::string, std::unique_ptr<KnownDirectory>, PathHash, std::equal_to<>>;

// The working directory in short names, for the host path it was made from.
struct CurrentDirectoryMemo {
  std::string hostPath;
  std::string shortPath;
};

struct LayerState {
  // The answer of the last call that failed, for the extended-error query. Set by every failing
  // call; a call that succeeds leaves it as it was.
  ExtendedError lastError;

  // What each handle given out stands for, from its open or create to its close (or CloseAll).
  HandleTable handles;

  // Every host directory read so far, by host path; none is ever dropped. A directory's reading
  // is made again by a search that starts in it, by a lookup of a name that the reading does
  // not hold (as a directory, for a directory component; as a regular file, for a file), and by
  // an open that the host refuses as stale (the name gone, now a directory, a FIFO without a
  // reader). A reading that fails marks the directory not current: no lookup is answered from
  // it until a reading succeeds. A file the layer creates is added to the reading at once.
  KnownDirectories knownDirectories;

  // The program directories resolved most recently, least recently used making room, each with
  // a descriptor of its host directory. A slot's descriptor is opened again by the host path on
  // every new reading of its directory, so that it names the directory that reading came from;
  // a lookup by a directory text that no slot holds walks the path through the known
  // directories and takes a slot.
  ResolvedDirectories resolvedDirectories;

  // The working directory's short-name form, made again whenever the host answers with another
  // working directory than the one it was made from.
  CurrentDirectoryMemo currentDirectory;

  // Moved by every change that can make a lookup answer differently (host_path.h,
  // LookupGeneration).
  uint64_t lookupGeneration = 0;

  // SIGXFSZ is ignored from the first write to a file on, so that the file size limit shows as
  // a short write.
  bool fileSizeSignalIgnored = false;
};

// The one LayerState of the program.
extern LayerState layerState;

inline LayerState& Layer() {
  return layerState;
}

// Forgets everything the layer remembers, as at the program's start, and closes every handle
// and directory descriptor it holds. For tests that run the layer in one process, one test after
// another; the program itself never calls it.
void ResetLayer();

}  // namespace tarvek::dos
