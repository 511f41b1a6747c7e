#include "tools/scan_pairs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "tools/header_scan.h"

namespace tarvek {
namespace {

// What is compared of two files at a time after their headers.
constexpr std::size_t kChunkLength = 64 * 1024;

// A file of the group as its second read found it.
struct Member {
  FileRef ref;
  uint64_t size = 0;
  std::size_t header = 0;  // which of the group's headers it has
  std::size_t body = 0;    // which of the group's bodies it has
  std::size_t whole = 0;   // which of the group's whole contents after the title it has
};

// A header that the group holds, and which of its bodies it has.
struct DistinctHeader {
  ModuleHeader bytes;
  std::size_t body = 0;
};

// A content after the title that the group holds, and the member that first had it.
struct WholeContent {
  std::size_t body = 0;
  uint64_t size = 0;
  std::size_t member = 0;
};

// A file open for reading, closed when it goes.
class OpenFile {
 public:
  OpenFile(const std::string& path, ScanOpening& opening)
      : file_(OpenScanFile(AT_FDCWD, path.c_str(), opening)) {}
  ~OpenFile() {
    if (file_.fd >= 0) ::close(file_.fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  const dos::HostFile& file() const { return file_; }

 private:
  dos::HostFile file_;
};

// Whether two files of one size go on alike after their headers to their ends; errno is set
// when it is false for a failed read.
bool TailsAlike(int one, int other, uint64_t size) {
  errno = 0;
  std::vector<uint8_t> chunkOne(kChunkLength);
  std::vector<uint8_t> chunkOther(kChunkLength);
  for (uint64_t offset = kHeaderLength; offset < size; offset += kChunkLength) {
    const ssize_t gotOne = ReadAt(one, chunkOne.data(), kChunkLength, static_cast<off_t>(offset));
    const ssize_t gotOther =
        ReadAt(other, chunkOther.data(), kChunkLength, static_cast<off_t>(offset));
    if (gotOne < 0 || gotOther < 0) return false;
    if (gotOne != gotOther ||
        std::memcmp(chunkOne.data(), chunkOther.data(), static_cast<std::size_t>(gotOne)) != 0) {
      return false;
    }
    if (gotOne == 0) break;
  }
  errno = 0;
  return true;
}

class GroupConfirmation {
 public:
  explicit GroupConfirmation(bool follow) { opening_.follow = follow; }

  void Take(const FileRef& ref, GroupPairs& out);
  void PairUp(GroupPairs& out) const;

 private:
  void Classify(const ModuleHeader& header, Member& member);
  std::optional<std::size_t> WholeOf(const Member& member, int fd, GroupPairs& out);

  ScanOpening opening_;
  std::vector<DistinctHeader> headers_;
  std::size_t bodies_ = 0;
  std::vector<WholeContent> wholes_;
  std::vector<Member> members_;
};

// Finds the member's header and body among those of the group by the relation of tarvek's pass,
// byte for byte: the same header, or another with the same body, or neither.
void GroupConfirmation::Classify(const ModuleHeader& header, Member& member) {
  std::optional<std::size_t> body;
  for (std::size_t h = 0; h < headers_.size(); ++h) {
    const std::optional<FindingKind> relation = HeaderRelation(headers_[h].bytes, header);
    if (relation == FindingKind::Duplicate) {
      member.header = h;
      member.body = headers_[h].body;
      return;
    }
    if (relation == FindingKind::PossibleDuplicate) body = headers_[h].body;
  }
  member.header = headers_.size();
  member.body = body ? *body : bodies_++;
  headers_.push_back({header, member.body});
}

// The whole content after the title that a member shares with an earlier one, or a new one;
// none when the earlier one could not be read again.
std::optional<std::size_t> GroupConfirmation::WholeOf(const Member& member, int fd,
                                                      GroupPairs& out) {
  for (std::size_t w = 0; w < wholes_.size(); ++w) {
    const WholeContent& whole = wholes_[w];
    if (whole.body != member.body || whole.size != member.size) continue;
    // Equal bodies and sizes within the header are equal files after their titles.
    if (member.size <= kHeaderLength) return w;
    const FileRef& first = members_[whole.member].ref;
    OpenFile other(first.Path(), opening_);
    if (other.file().fd < 0) {
      out.troubles.push_back({first, other.file().error});
      return std::nullopt;
    }
    if (TailsAlike(fd, other.file().fd, member.size)) return w;
    if (errno != 0) {
      out.troubles.push_back({member.ref, errno});
      return std::nullopt;
    }
  }
  wholes_.push_back({member.body, member.size, members_.size()});
  return wholes_.size() - 1;
}

void GroupConfirmation::Take(const FileRef& ref, GroupPairs& out) {
  const OpenFile opened(ref.Path(), opening_);
  const dos::HostFile& file = opened.file();
  if (file.fd < 0) {
    // No regular file any more: left out, as the walk would have left it.
    if (!file.notRegular) out.troubles.push_back({ref, file.error});
    return;
  }
  ModuleHeader header;
  if (!ReadHeaderOf(file.fd, header)) {
    out.troubles.push_back({ref, errno});
    return;
  }
  Member member;
  member.ref = ref;
  member.size = file.size;
  Classify(header, member);
  const std::optional<std::size_t> whole = WholeOf(member, file.fd, out);
  if (!whole) return;
  member.whole = *whole;
  members_.push_back(member);
}

void GroupConfirmation::PairUp(GroupPairs& out) const {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    for (std::size_t j = i + 1; j < members_.size(); ++j) {
      const Member& a = members_[i];
      const Member& b = members_[j];
      if (a.body != b.body) continue;
      ScanPair pair;
      pair.a = a.ref;
      pair.b = b.ref;
      pair.kind = a.header == b.header ? FindingKind::Duplicate : FindingKind::PossibleDuplicate;
      if (a.whole != b.whole) {
        pair.verdict = Verdict::HeaderOnly;
      } else {
        pair.verdict =
            pair.kind == FindingKind::Duplicate ? Verdict::Identical : Verdict::IdenticalButTitle;
      }
      out.pairs.push_back(pair);
    }
  }
}

}  // namespace

GroupPairs PairsOfGroup(const std::vector<FileRef>& group, bool follow) {
  GroupPairs out;
  GroupConfirmation confirmation(follow);
  for (const FileRef& ref : group) confirmation.Take(ref, out);
  confirmation.PairUp(out);
  return out;
}

}  // namespace tarvek
