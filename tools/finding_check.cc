#include "tools/finding_check.h"

#include <algorithm>
#include <span>
#include <vector>

#include "files/error_numbers.h"
#include "files/header_relation.h"
#include "files/host_lookup.h"
#include "files/layer/dos.h"
#include "files/module_header.h"

namespace tarvek {
namespace {

// What is read of both files at a time after their headers.
constexpr std::size_t kChunkLength = 64 * 1024;

// A file open for reading through the file services, closed when it goes.
class ReadFile {
 public:
  explicit ReadFile(const NamedFile& named) : hostPath_(named.file->path) {
    error_ = dos::Open(named.normalized, dos::Access::Read, handle_);
    open_ = error_ == dos::Error::None;
  }
  ~ReadFile() {
    if (open_) dos::Close(handle_);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  // The failure of the open, or of the last read.
  dos::Error error() const { return error_; }
  const std::string& hostPath() const { return hostPath_; }

  // Fills the buffer from the position on, short only where the file ends; false after a
  // failed read.
  bool Fill(std::span<uint8_t> buffer, std::size_t& count) {
    count = 0;
    while (count < buffer.size()) {
      std::size_t got = 0;
      error_ = dos::Read(handle_, buffer.subspan(count), got);
      if (error_ != dos::Error::None) return false;
      if (got == 0) break;
      count += got;
    }
    return true;
  }

 private:
  std::string hostPath_;
  dos::Handle handle_ = 0;
  dos::Error error_ = dos::Error::None;
  bool open_ = false;
};

FindingCheck Trouble(int number, const std::string& hostPath) {
  FindingCheck check;
  check.troubleNumber = number;
  check.troublePath = hostPath;
  return check;
}

FindingCheck Decided(Verdict verdict) {
  FindingCheck check;
  check.verdict = verdict;
  return check;
}

FindingCheck ReadFailure(const ReadFile& file) {
  return Trouble(TransferFailureNumber(file.error()), file.hostPath());
}

// Whether the files go on alike after their headers up to their ends, which they reach
// together; sets `check` when a read fails.
bool RestAlike(ReadFile& a, ReadFile& b, std::optional<FindingCheck>& check) {
  std::vector<uint8_t> chunkA(kChunkLength);
  std::vector<uint8_t> chunkB(kChunkLength);
  for (;;) {
    std::size_t countA = 0;
    std::size_t countB = 0;
    if (!a.Fill(chunkA, countA)) {
      check = ReadFailure(a);
      return false;
    }
    if (!b.Fill(chunkB, countB)) {
      check = ReadFailure(b);
      return false;
    }
    if (countA != countB || !std::equal(chunkA.begin(), chunkA.begin() + countA, chunkB.begin())) {
      return false;
    }
    if (countA < kChunkLength) return true;
  }
}

}  // namespace

Failure NameFile(std::string_view programPath, NamedFile& named) {
  named = NamedFile{};
  HostLookup found;
  Failure failure = LookUpHostEntry(programPath, found);
  named.normalized = std::move(found.normalized);
  if (named.normalized.empty()) return failure;
  if (!failure && !found.entry.directory) named.file = std::move(found.entry);
  return {};
}

FindingCheck CheckFinding(FindingKind kind, const NamedFile& a, const NamedFile& b) {
  if (!a.file || !b.file) return Decided(Verdict::Gone);
  if (a.file->identity == b.file->identity) return Decided(Verdict::NoLonger);
  ReadFile fileA(a);
  ReadFile fileB(b);
  for (const ReadFile* file : {&fileA, &fileB}) {
    const dos::Error error = file->error();
    // Removed since it was found: gone as well.
    if (error == dos::Error::FileNotFound || error == dos::Error::PathNotFound) {
      return Decided(Verdict::Gone);
    }
    if (error != dos::Error::None) return Trouble(OpenFailureNumber(error), file->hostPath());
  }
  // The headers as tarvek reads them: zero bytes where a file ends earlier.
  ModuleHeader headerA{};
  ModuleHeader headerB{};
  std::size_t countA = 0;
  std::size_t countB = 0;
  if (!fileA.Fill(headerA, countA)) return ReadFailure(fileA);
  if (!fileB.Fill(headerB, countB)) return ReadFailure(fileB);
  if (HeaderRelation(headerA, headerB) != kind) return Decided(Verdict::NoLonger);
  std::optional<FindingCheck> failure;
  const bool whole =
      countA == countB && (countA < kHeaderLength || RestAlike(fileA, fileB, failure));
  if (failure) return *failure;
  if (!whole) return Decided(Verdict::HeaderOnly);
  return Decided(kind == FindingKind::Duplicate ? Verdict::Identical : Verdict::IdenticalButTitle);
}

}  // namespace tarvek
