/*
 * A handle is its slot's index plus kFirstFileHandle, so entries never move to another slot while
 * open. Add and Remove keep writersOpen_ in step with the slots. No method here closes a
 * descriptor; Remove returns the entry, fd included.
 */
#include "files/layer/handles.h"

namespace tarvek::dos {
namespace {

bool Writes(const OpenFile& file) {
  return file.access != Access::Read;
}

}  // namespace

Handle HandleTable::Add(const OpenFile& file) {
  std::size_t slot = 0;
  while (slot < slots_.size() && slots_[slot].has_value()) ++slot;
  // Growing the vector may move its elements, so a pointer from Find must not be used after an
  // Add.
  if (slot == slots_.size()) slots_.emplace_back();
  slots_[slot] = file;
  if (Writes(file)) ++writersOpen_;
  return static_cast<Handle>(slot) + kFirstFileHandle;
}

std::optional<OpenFile> HandleTable::Remove(Handle handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return std::nullopt;
  // Copied before the reset, since file points into the slot being emptied.
  std::optional<OpenFile> removed = *file;
  slots_[static_cast<std::size_t>(handle - kFirstFileHandle)].reset();
  if (Writes(*removed)) --writersOpen_;
  return removed;
}

bool HandleTable::WriterOpenOn(Target target, const std::optional<FileIdentity>& identity) const {
  for (const std::optional<OpenFile>& file : slots_) {
    if (file.has_value() && Writes(*file) && file->target == target &&
        (!identity.has_value() || file->identity == *identity)) {
      return true;
    }
  }
  return false;
}

void HandleTable::Clear() {
  slots_.clear();
  writersOpen_ = 0;
}

}  // namespace tarvek::dos
