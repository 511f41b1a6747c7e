#include "run/pass_reads.h"

namespace tarvek {

PassReads::PassReads(int sourceCount, int compareCount, bool sameDirectory)
    : compareCount_(compareCount), sameDirectory_(sameDirectory) {
  for (int row = 1; row <= sourceCount; ++row) total_ += RowLength(row);
}

}  // namespace tarvek
