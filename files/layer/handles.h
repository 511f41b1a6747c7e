#pragma once
// The layer's handle table: what each handle it gave out stands for on the host.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "files/layer/dos_types.h"
#include "files/layer/host_directory.h"

namespace tarvek::dos {

// What a handle reads from and writes to.
enum class Target : uint8_t {
  File,             // a host file, read and written at the position
  Nul,              // takes every write, reads as empty
  Console,          // reads as empty, writes go to standard output
  CharacterDevice,  // a host character device, read and written in sequence
};

struct OpenFile {
  Target target = Target::File;
  int fd = -1;
  Access access = Access::Read;
  FileIdentity identity;  // of a host file: which one it is, however its path was written
  uint64_t position = 0;
  // Opened for writing on a read-only file system: the host fd only reads, and the first write
  // or cut is the write-protection failure.
  bool writeProtected = false;
};

// The table keeps its room from one open to the next, so a handle costs no allocation.
class HandleTable {
 public:
  // The old system kept handles 0 to 4 for its standard devices; files start after them.
  static constexpr Handle kFirstFileHandle = 5;

  // Gives the file the lowest free handle number.
  Handle Add(const OpenFile& file);
  // The open file of a handle, or null for a handle that is not open. Asked at every seek,
  // read, write and close, so defined here.
  OpenFile* Find(Handle handle) {
    if (handle < kFirstFileHandle) return nullptr;
    const auto slot = static_cast<std::size_t>(handle - kFirstFileHandle);
    if (slot >= slots_.size() || !slots_[slot].has_value()) return nullptr;
    return &*slots_[slot];
  }
  // Takes a handle out of the table; nullopt when it was not open.
  std::optional<OpenFile> Remove(Handle handle);
  // How many open handles may write; while none does, nothing is open for writing.
  int WritersOpen() const { return writersOpen_; }
  const std::vector<std::optional<OpenFile>>& Slots() const { return slots_; }
  // Whether a handle with write access is open on this target: on this host file when identity
  // is given, on any of the target's kind otherwise.
  bool WriterOpenOn(Target target, const std::optional<FileIdentity>& identity) const;
  void Clear();

 private:
  std::vector<std::optional<OpenFile>> slots_;
  int writersOpen_ = 0;
};

}  // namespace tarvek::dos
