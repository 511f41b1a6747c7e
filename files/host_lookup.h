#pragma once
// The two lookups between a program path and the host that the companions make on top of the
// program's own rules, as cores that return what failed: the host entry a program path names
// (normalised as tarvek normalises it, found as tarvek's open finds it), and the program path,
// in short names, of a host file.

#include <string>
#include <string_view>

#include "files/failure.h"
#include "files/layer/dos_types.h"

namespace tarvek {

// What a program path names on the host.
struct HostLookup {
  std::string normalized;  // the path normalised; empty when normalisation refused it
  dos::HostEntry entry;    // the regular file or directory it names; empty after a failure
};

// Normalises a program path as tarvek does (a relative one against the current directory) and
// finds the regular file or directory it names. A refusal of the path itself is the failure of
// TryNormalizePath, found.normalized then empty; a path that names nothing is error 53 (no
// entry, or a link that leads nowhere) or 76 (a directory of it is missing), an entry that is
// neither a regular file nor a directory, and a device name, 75.
Failure LookUpHostEntry(std::string_view programPath, HostLookup& found);

// The program path of an existing host entry, given by its absolute host path without "." or
// ".." components: "/home/ann/mods/Acid Jazz.mod" is "C:\HOME\ANN\MODS\ACIDJ~RK.MOD". A
// directory of it that cannot be found or read is error 76, a last component that names no
// entry 53, each with the host path as the subject.
Failure ProgramPathOf(std::string_view hostPath, std::string& programPath);

}  // namespace tarvek
