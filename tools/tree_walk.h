#pragma once
// The files of tarvek-scan: every regular file under the PATHs it is given, found by a walk
// that follows the finders' conventions (hidden entries and symbolic links left out unless asked
// for, a directory met twice walked once), each with the record its header read leaves.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/layer/file_identity.h"

namespace tarvek {

// XXH3-128 of the bytes after a header's title: files whose digests differ have different
// bodies; files whose digests agree are only candidates until their bytes are compared.
struct BodyDigest {
  uint64_t low = 0;
  uint64_t high = 0;
  auto operator<=>(const BodyDigest&) const = default;
};

enum class ReadState : uint8_t {
  Unread,
  Read,        // the record holds the file's header
  Vanished,    // gone between the listing and its read
  NotRegular,  // no regular file by the time it was opened: left out
  Failed,      // could not be read: error holds the host's reason
};

// A listed file and what its header read found. No header is kept: the digest of its bytes
// after the title, and the file's identity and size.
struct ScanFile {
  uint32_t name = 0;  // where its NUL-ended host name begins in its directory's names
  ReadState state = ReadState::Unread;
  int error = 0;  // the host's errno when Failed
  dos::FileIdentity identity;
  uint64_t size = 0;
  BodyDigest body;
};

// A directory walked, with its files; a PATH that is a file stands in a directory of its own.
// Its names and files are complete before anyone reads them, and never change after.
struct ScanDirectory {
  std::string path;   // absolute host path, without a trailing '/' but for the root
  uint32_t root = 0;  // the PATH it lies under, counted from 0
  std::string names;  // the NUL-ended host names of its files, in the order listed
  std::vector<ScanFile> files;

  const char* NameOf(const ScanFile& file) const { return names.data() + file.name; }
  // The host path of one of its files.
  std::string PathOf(const ScanFile& file) const;
};

// A file of a directory, for what follows the walk.
struct FileRef {
  const ScanDirectory* directory = nullptr;
  const ScanFile* file = nullptr;

  std::string Path() const { return directory->PathOf(*file); }
};

// The order that "keep the first" relies on: a file under an earlier PATH comes first, and
// under one PATH the path whose bytes come first.
bool ComesBefore(const FileRef& one, const FileRef& other);

struct WalkOptions {
  bool hidden = false;             // take names beginning with '.'
  bool follow = false;             // follow symbolic links met in the walk
  std::vector<std::string> names;  // shell patterns; a file must match one, case aside
};

// A PATH or an entry below it that could not be walked, and why: the host's reason.
struct WalkTrouble {
  std::string path;
  std::string reason;
};

// The walk of the PATHs: each directory listed once, in the order of its path, its files handed
// on as soon as it is listed, so that their reads overlap the rest of the walk.
class TreeWalk {
 public:
  using Listed = std::function<void(ScanDirectory&)>;
  using Troubled = std::function<void(const WalkTrouble&)>;

  TreeWalk() = default;
  explicit TreeWalk(WalkOptions options) : options_(std::move(options)) {}

  // Walks every PATH (relative ones from the working directory). `listed` is called once for
  // each directory that holds files, `troubled` for each PATH or entry that could not be
  // listed. A PATH that is a symbolic link is followed, as the shell's glob would name it.
  void Walk(const std::vector<std::string>& paths, const Listed& listed, const Troubled& troubled);

  // Every directory with files, in the order they were listed; they outlive the walk.
  const std::deque<ScanDirectory>& directories() const { return directories_; }
  std::size_t filesListed() const { return filesListed_; }

 private:
  struct Pending;
  // Lists the directory open on fd (and closes it): its files to `listed`, its directories
  // into `below`.
  void List(int fd, const Pending& pending, std::vector<Pending>& below, const Listed& listed,
            const Troubled& troubled);
  bool NameWanted(std::string_view name) const;

  WalkOptions options_;
  std::deque<ScanDirectory> directories_;
  std::size_t filesListed_ = 0;
};

}  // namespace tarvek
