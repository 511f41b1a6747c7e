#include "files/module_header.h"

#include <algorithm>

#include "files/error_numbers.h"
#include "files/fatal_error.h"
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
dos::Handle OpenModule(const std::string& path, const std::source_location& where) {
  if (dos::IsOpenForWriting(path)) FatalError(kFileAlreadyOpen, where);
  dos::Handle handle = 0;
  Error error = Error::None;
  for (const dos::Access access : kHeaderAccesses) {
    error = dos::Open(path, access, handle);
    if (!IsOpenRefusal(error)) break;
  }
  if (error == Error::FileNotFound) FatalError(kFileNotFound, where);
  if (error != Error::None) FatalError(OpenFailureNumber(error), where);
  return handle;
}

// Ends the run for a failed transfer; the module file is let go first, its own close unchecked.
[[noreturn]] void FailTransfer(dos::Handle handle, Error error, const std::source_location& where) {
  int number = TransferFailureNumber(error);
  dos::Close(handle);
  FatalError(number, where);
}

}  // namespace

ModuleHeader ReadModuleHeader(std::string_view path, std::source_location where) {
  // Every byte is set: by the read, or by the zero fill after a short one.
  ModuleHeader header;
  ReadModuleHeader(path, header, where);
  return header;
}

void ReadModuleHeader(std::string_view path, ModuleHeader& header, std::source_location where) {
  // The path's room is kept for the next read.
  NormalizedPath& normalized = readerMemory.lastPath;
  NormalizePathInto(path, normalized, where);
  if (normalized.wildcard) FatalError(kBadFileName, where);

  dos::Handle handle = OpenModule(normalized.path, where);
  Error error = dos::Seek(handle, 0);
  if (error != Error::None) FailTransfer(handle, error, where);
  std::size_t bytesRead = 0;
  error = dos::Read(handle, header, bytesRead);
  if (error != Error::None) FailTransfer(handle, error, where);
  std::fill(header.begin() + static_cast<std::ptrdiff_t>(std::min(bytesRead, kHeaderLength)),
            header.end(), uint8_t{0});
  error = dos::Close(handle);
  if (error != Error::None) FatalError(TransferFailureNumber(error), where);
}

}  // namespace tarvek
