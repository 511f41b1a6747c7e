#pragma once
// The rule by which a file specification as typed becomes a full, upper-case path: drive,
// colon, separated eight-three components, each a host name typed in full written as its
// entry's short name. The listing, the header reader and the log name every file through it.

#include <source_location>
#include <string>
#include <string_view>

#include "files/failure.h"

namespace tarvek {

inline constexpr std::size_t kMaxPathLength = 129;

struct NormalizedPath {
  std::string path;
  bool wildcard = false;  // the last component holds '*' or '?'
  // How much of path is a directory, up to and with its last separator, known to normalise to
  // itself: a next full path in that directory is checked from there on. 0 when none is known.
  std::size_t normalDirectoryLength = 0;
};

// Normalises spec into `normalized`, reusing the room its path already has (spec must not lie
// inside normalized.path), and returns what refused it: the core, for a caller that reports a
// refusal and goes on. spec is taken as typed: upper-cased as the command tail upper-cases it,
// while its letters as typed tell which entry a name stands for. A component whose shape is not
// the component as typed (characters cut, such as "mods.20242", or letters in lower case) is
// written as the short name of the entry its directory's layer finds for it as typed
// (dos::ShortNameOfTyped: by short name, else the host name of those bytes, else the one equal
// without regard to case), and in its shape where there is none; where that shape would stand
// for an entry that the name as typed does not (case twins of which neither is typed so), it is
// refused with error 64. A component that the rules refuse for its form (a bad character, bad
// dots) is written as the short name of the entry it stands for as typed; with no such entry,
// and always for a C0 byte (below 20h), ':' or a wildcard in it, it is refused with error 64,
// as are a component beginning with a blank, a ".." above the root and a result over 129
// characters. An unknown drive or an unknown current directory are error 68. The failure's
// subject is spec as typed; its reason names the rule. `normalized` is unspecified after one.
Failure TryNormalizePath(std::string_view spec, NormalizedPath& normalized);

// TryNormalizePath for tarvek's flow: a refusal ends the run through FatalError, made at
// `where`.
NormalizedPath NormalizePath(std::string_view spec,
                             std::source_location where = std::source_location::current());

// Whether spec is a full path of the host drive already in normal form: normalising it gives it
// back unchanged, without a wildcard, and cannot fail. Asks the system nothing.
bool IsNormalFullPath(std::string_view spec);

// Whether normalising spec puts the current directory of its drive in front of it: after its
// drive, where it names one, it does not begin at the root. Asks the system nothing.
bool UsesCurrentDirectory(std::string_view spec);

}  // namespace tarvek
