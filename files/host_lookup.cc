#include "files/host_lookup.h"

#include "files/error_numbers.h"
#include "files/layer/dos.h"
#include "files/normalize_path.h"

namespace tarvek {
namespace {

int LookupFailureNumber(dos::Error error) {
  if (error == dos::Error::FileNotFound) return kFileNotFound;
  return OpenFailureNumber(error);
}

}  // namespace

Failure LookUpHostEntry(std::string_view programPath, HostLookup& found) {
  found = HostLookup{};
  NormalizedPath normalized;
  if (Failure failure = TryNormalizePath(programPath, normalized)) return failure;
  found.normalized = std::move(normalized.path);
  const dos::Error error = dos::FindHostEntry(found.normalized, found.entry);
  if (error == dos::Error::None) return {};
  found.entry = dos::HostEntry{};
  return LayerFailure(LookupFailureNumber(error), found.normalized);
}

Failure ProgramPathOf(std::string_view hostPath, std::string& programPath) {
  const dos::Error error = dos::ProgramPathOfHost(hostPath, programPath);
  if (error == dos::Error::None) return {};
  return Failure(error == dos::Error::FileNotFound ? kFileNotFound : kPathNotFound,
                 std::string(hostPath));
}

}  // namespace tarvek
