#include "run/pass_reads.h"

#include <algorithm>

namespace tarvek {

PassReads::PassReads(int sourceCount, int compareCount, bool sameDirectory)
    : sourceCount_(sourceCount),
      compareCount_(compareCount),
      sameDirectory_(sameDirectory),
      total_(FirstReadOf(sourceCount + 1)) {}

uint64_t PassReads::FirstReadOf(int row) const {
  const uint64_t rowsBefore = static_cast<uint64_t>(row - 1);
  const uint64_t compares = static_cast<uint64_t>(compareCount_);
  if (!sameDirectory_) return rowsBefore * (1 + compares);
  // Row k is compared with the compare files from k + 1 on: compares - k of them while k is
  // below compares, none after.
  const uint64_t comparing = std::min(rowsBefore, compares == 0 ? 0 : compares - 1);
  return rowsBefore + comparing * compares - comparing * (comparing + 1) / 2;
}

ReadPosition PassReads::PositionOf(uint64_t read) const {
  // The last row whose first read is not after `read`.
  int low = 1;
  int high = sourceCount_;
  while (low < high) {
    const int middle = low + (high - low + 1) / 2;
    if (FirstReadOf(middle) <= read) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return {low, read - FirstReadOf(low)};
}

}  // namespace tarvek
