#pragma once
// An output file channel as a print target: its bytes go on to the file's writer, and the
// channel keeps the column that the print zones are counted from.

#include <cstdint>
#include <string_view>

#include "console/print_rules.h"

namespace tarvek {

// Takes the bytes of an output file in the order they are printed.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Put(std::string_view bytes) = 0;
};

inline constexpr int kFileLineWidth = 255;  // means unlimited: a file line is never broken

// Prints into a ByteSink. The column is the count of bytes of 20h or more since the last
// carriage return, held in 8 bits as the channel always held it, so it wraps at 256.
class FilePrintTarget : public PrintTarget {
 public:
  explicit FilePrintTarget(ByteSink& sink) : sink_(sink) {}

  bool IsScreen() const override { return false; }
  int Column() const override { return column_; }
  int Width() const override { return kFileLineWidth; }
  void Write(std::string_view bytes) override;
  // Writes CR LF.
  void EndLine() override;

 private:
  ByteSink& sink_;
  uint8_t column_ = 0;
};

}  // namespace tarvek
