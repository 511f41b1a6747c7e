#pragma once
// The header reads of a comparison pass, in the order the pass makes them: for each source file
// its own header, then the headers of the compare files from the first one it is compared with
// to the last. The one home of that order: the pass loops over it, the read-ahead workers find
// the file of any read in it by counting, and every header handed to the pass is checked
// against it.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvek {

// The file a read is of: a source file's own header, or a compare file's, by its list number.
struct FileKey {
  bool source = true;
  int number = 0;
  bool operator==(const FileKey&) const = default;
};

// The listed files of a pass: directories normalised, names as listed (slots 1 to count).
struct PassFiles {
  std::string sourceDirectory;
  std::vector<std::string> sourceNames;
  std::string compareDirectory;
  std::vector<std::string> compareNames;
  bool sameDirectory = false;

  // The path a file is read by through the layer: its directory, then its listed name. Written
  // into `path`, whose room serves the next read too.
  void PathOf(const FileKey& file, std::string& path) const {
    path = file.source ? sourceDirectory : compareDirectory;
    path += (file.source ? sourceNames : compareNames)[static_cast<std::size_t>(file.number)];
  }
};

// A place in the order: the read of row `row` (the source file's number) at `indexInRow`, 0
// being the source file's own header and k the k-th compare file of the row.
struct ReadPosition {
  int row = 1;
  uint64_t indexInRow = 0;
};

class PassReads {
 public:
  // In same-directory mode source file i is compared from compare file i + 1 on, else from the
  // first.
  PassReads(int sourceCount, int compareCount, bool sameDirectory);

  // How many headers the whole pass reads.
  uint64_t Total() const { return total_; }

  // Moves a position count reads on.
  void Advance(ReadPosition& position, uint64_t count) const {
    for (;;) {
      const uint64_t left = RowLength(position.row) - position.indexInRow;
      if (count < left) {
        position.indexInRow += count;
        return;
      }
      count -= left;
      ++position.row;
      position.indexInRow = 0;
    }
  }

  // The position of the pass's read number `read` (counted from 0), found without counting
  // through the reads before it.
  ReadPosition PositionOf(uint64_t read) const;

  // The file read at a position.
  FileKey KeyAt(const ReadPosition& position) const {
    if (position.indexInRow == 0) return {true, position.row};
    return {false, FirstCompare(position.row) + static_cast<int>(position.indexInRow) - 1};
  }

  // Whether the read at a position is the last of its row: the source file's header when it is
  // compared with nothing, else its last comparison.
  bool EndsRow(const ReadPosition& position) const {
    return position.indexInRow + 1 == RowLength(position.row);
  }

 private:
  int FirstCompare(int row) const { return sameDirectory_ ? row + 1 : 1; }
  uint64_t RowLength(int row) const {
    const int first = FirstCompare(row);
    return 1 + static_cast<uint64_t>(first <= compareCount_ ? compareCount_ - first + 1 : 0);
  }
  // The number of the first read of a row: the reads of the rows before it.
  uint64_t FirstReadOf(int row) const;

  int sourceCount_;
  int compareCount_;
  bool sameDirectory_;
  uint64_t total_ = 0;
};

}  // namespace tarvek
