#pragma once
// One host directory as the old system sees it: its entries in directory order (host names
// sorted by bytes) with their short names, eleven-byte names, attributes and kinds, and the
// indexes by which a program path component finds its entry.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/layer/file_identity.h"
#include "files/layer/name_index.h"
#include "files/layer/wildcard.h"

namespace tarvek::dos {

// What the host holds under a name, following symbolic links: only regular files can be opened.
// Nowhere is a name that leads to nothing (a symbolic link whose target is gone): a file that no
// longer exists.
enum class EntryKind : uint8_t { Regular, Directory, Other, Nowhere };

struct DirectoryEntry {
  std::string hostName;
  std::string shortName;
  ElevenBytes elevenBytes{};
  uint8_t attributes = 0;
  EntryKind kind = EntryKind::Other;
  FileIdentity identity;  // as the directory reading found it; zero when the name leads nowhere
  // Size and time of the last change (seconds since the epoch) of what the name leads to, as
  // the directory reading found them; zero when it leads nowhere.
  uint64_t size = 0;
  int64_t modified = 0;
};

// An entry that a path reaches by its host name typed in full: the host name's typed form
// (TypedHostName) and the entry's position.
struct TypedName {
  std::string typed;
  std::size_t position = 0;
};

// An immutable reading of one directory; a search keeps the one it started on.
struct DirectorySnapshot {
  // "." and ".." first in a directory below the root, then every host entry in directory order.
  std::vector<DirectoryEntry> entries;
  NameIndex byShortName;
  // The eight-three shapes of long host names; a shape that several entries share stands for
  // none of them.
  NameIndex byShape;
  // The entries whose typed form is not their short name, sorted by the typed form; entries with
  // one form (names that differ in case alone) in directory order.
  std::vector<TypedName> byTypedName;

  // The entry an upper-case program name component names: as FindTyped finds it, then by the
  // eight-three shape of a long host name that no other entry shares. Null when none does.
  const DirectoryEntry* Find(std::string_view upperName) const;

  // The entry a component stands for as the user typed it (code page 850 as the command tail
  // carries it, letters in any case): by its short name when it upper-cases to a valid short
  // name that names an entry; else as a host name typed in full ("V2.0.3", "A+B",
  // "mods.20242"): the entry whose host name is those bytes, else the one entry whose host name
  // equals it without regard to case. Null when none does, and when several do and none is
  // those bytes; then several, when given, is set.
  const DirectoryEntry* FindTyped(std::string_view typed, bool* several = nullptr) const;

  // The entry with exactly this host name, or null.
  const DirectoryEntry* FindHostName(std::string_view hostName) const;
};

// Reads a host directory (for example "/" or "/home/ann"): lists it, stats every entry (never
// opening one) and names it. Returns 0 or the host errno of the failure.
int ReadDirectory(const std::string& hostPath, std::shared_ptr<const DirectorySnapshot>& result);

// A copy of a snapshot with a newly created regular file added in its place in directory order;
// the file keeps the short name it was created with.
std::shared_ptr<const DirectorySnapshot> WithCreatedFile(const DirectorySnapshot& snapshot,
                                                         std::string hostName,
                                                         std::string shortName,
                                                         FileIdentity identity);

}  // namespace tarvek::dos
