#pragma once
// From a program path ("C:\DIR\NAME.EXT", '/' also a separator) to the host, through the
// directories and resolved program directories the layer keeps (files/layer/layer_state.h says
// when each is read again). The program directories resolved most recently lead straight to their
// host directory and to a descriptor of it, so that a file there is found without walking the
// path and opened by its host name alone.

#include <string>
#include <string_view>

#include "files/layer/dos_types.h"
#include "files/layer/host_directory.h"
#include "files/layer/layer_state.h"

namespace tarvek::dos {

enum class Freshness : uint8_t { Cached, ReadNow };

// Finds the directory of a path's last component. PathNotFound for another drive, a missing
// directory, a component that is not a directory or holds a wildcard; the host's answer when a
// directory cannot be read. With ReadNow the last directory is read again whatever the cache
// holds.
ExtendedError Locate(std::string_view path, Freshness freshness, HostLocation& location);

// Locate of a path with Cached, answered from the layer's memory alone: from a resolved
// program directory whose reading is current, without walking the path, reading or opening
// anything, and without moving a hint. False where Locate would have to do more.
bool LocateKnown(std::string_view path, HostLocation& location);

// Counts every change that can make a lookup answer differently: a new reading of a directory
// (or a failed one), a created file added to a reading, a resolved program directory taken or
// let go. What was resolved from the layer's memory holds while it stays the same.
uint64_t LookupGeneration();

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

// The short name of the entry with exactly this host name in a host directory, reading the
// directory again before a miss is answered; false when there is none or the directory cannot
// be read.
bool ShortNameOfHostName(std::string_view directoryHostPath, std::string_view hostName,
                         std::string& shortName);

// The host path of a name in a host directory.
std::string JoinHostPath(std::string_view directoryPath, std::string_view name);

}  // namespace tarvek::dos
