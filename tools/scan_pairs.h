#pragma once
// The pairs of tarvek-scan: files whose headers relate as tarvek's pass judges them, confirmed
// byte for byte on headers read again, each pair with the whole-file verdict of tarvek-log.

#include <string>
#include <vector>

#include "files/header_relation.h"
#include "tools/tree_walk.h"
#include "tools/verdict.h"

namespace tarvek {

// Two files whose headers relate, the one that comes first as `a`.
struct ScanPair {
  FileRef a;
  FileRef b;
  FindingKind kind = FindingKind::Duplicate;
  Verdict verdict = Verdict::HeaderOnly;
};

// A file of a group that could not be read again, with the host's errno; ENOENT when it is
// gone.
struct GroupTrouble {
  FileRef file;
  int error = 0;
};

struct GroupPairs {
  std::vector<ScanPair> pairs;
  std::vector<GroupTrouble> troubles;
};

// The pairs of one group of candidates: files whose header bodies have one digest, in order,
// each file once. Each header is read again and compared byte for byte, so that neither a digest
// that two bodies share nor a file changed since its first read makes a pair; the whole files
// of a pair whose headers relate are then compared for its verdict: identical (a duplicate whose
// files are equal), identical-but-title (a possible duplicate equal after the title) or
// header-only. Only reads.
GroupPairs PairsOfGroup(const std::vector<FileRef>& group, bool follow);

}  // namespace tarvek
