#include "files/module_header.h"

#include <algorithm>

#include "files/error_numbers.h"
#include "files/fatal_error.h"
#include "files/layer/code_page.h"
#include "files/layer/dos.h"
#include "files/normalize_path.h"

namespace tarvek {
namespace {

using dos::Error;

// What the header reader remembers between calls: its last normalised path, of which the part
// up to the last separator is a directory known to be in normal form, so that the next path in
// that directory is checked from there on. Refreshed by every header read; the program's one
// flow reads one header at a time.
struct ReaderMemory {
  NormalizedPath lastPath;
};
ReaderMemory readerMemory;

// Whether the reader takes an open's failure as a refusal, after which it asks for the next
// access.
bool IsOpenRefusal(Error error) {
  return error == Error::AccessDenied || IsSharingOrLock(error);
}

// Opens the file with the first of the reader's accesses that it grants. A file that a handle
// with write access holds open is not opened at all, and a file that is not there (removed since
// it was listed, a link that leads nowhere) is never created: a header read changes nothing on
// the disk.
Failure OpenModule(const std::string& path, dos::Handle& handle) {
  if (dos::IsOpenForWriting(path)) {
    return Failure(kFileAlreadyOpen, dos::HostPathOf(path), "the log is open on it");
  }
  Error error = Error::None;
  for (const dos::Access access : kHeaderAccesses) {
    error = dos::Open(path, access, handle);
    if (!IsOpenRefusal(error)) break;
  }
  if (error == Error::None) return {};
  return LayerFailure(error == Error::FileNotFound ? kFileNotFound : OpenFailureNumber(error),
                      path);
}

// The failure of a transfer; the module file is let go first, its own close unchecked.
Failure FailedTransfer(dos::Handle handle, Error error, const std::string& path) {
  Failure failure = LayerFailure(TransferFailureNumber(error), path);
  dos::Close(handle);
  return failure;
}

}  // namespace

Failure TryReadModuleHeader(std::string_view path, ModuleHeader& header) {
  // The path's room is kept for the next read.
  NormalizedPath& normalized = readerMemory.lastPath;
  if (Failure failure = TryNormalizePath(path, normalized)) return failure;
  if (normalized.wildcard) {
    return Failure(kBadFileName, Utf8FromCp850(path), "a pattern names no one file");
  }
  dos::Handle handle = 0;
  if (Failure failure = OpenModule(normalized.path, handle)) return failure;
  Error error = dos::Seek(handle, 0);
  if (error != Error::None) return FailedTransfer(handle, error, normalized.path);
  std::size_t bytesRead = 0;
  error = dos::Read(handle, header, bytesRead);
  if (error != Error::None) return FailedTransfer(handle, error, normalized.path);
  std::fill(header.begin() + static_cast<std::ptrdiff_t>(std::min(bytesRead, kHeaderLength)),
            header.end(), uint8_t{0});
  error = dos::Close(handle);
  if (error != Error::None) return LayerFailure(TransferFailureNumber(error), normalized.path);
  return {};
}

ModuleHeader ReadModuleHeader(std::string_view path, std::source_location where) {
  // Every byte is set: by the read, or by the zero fill after a short one.
  ModuleHeader header;
  ReadModuleHeader(path, header, where);
  return header;
}

void ReadModuleHeader(std::string_view path, ModuleHeader& header, std::source_location where) {
  if (Failure failure = TryReadModuleHeader(path, header)) FatalError(failure, where);
}

}  // namespace tarvek
