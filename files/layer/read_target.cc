/*
 * Turns a path into a direct open by passing it through checks against the layer's cached state
 * alone.
 */
#include "files/layer/read_target.h"

#include "files/layer/host_path.h"

namespace tarvek::dos {

bool FindReadTarget(std::string_view path, ReadTarget& target) {
  HostLocation location;
  if (!LocateKnown(path, location)) return false;
  if (location.device != DeviceName::None || location.lastComponent.empty() || location.wildcard) {
    return false;
  }
  const DirectoryEntry* entry = location.directory->snapshot->Find(location.lastComponent);
  if (entry == nullptr || entry->kind != EntryKind::Regular) return false;
  // Writers are looked up by the entry's identity, not by its name.
  if (Layer().handles.WriterOpenOn(Target::File, entry->identity)) return false;
  // Filled only after every check, so a false return leaves target untouched.
  target.directory = location.directory;
  target.directoryFd = location.directoryFd;
  target.hostName = entry->hostName;
  return true;
}

}  // namespace tarvek::dos
