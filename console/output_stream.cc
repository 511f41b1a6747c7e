#include "console/output_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "console/console.h"

namespace tarvek {
namespace {

constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr int kTabWidth = 8;
// Written out once this much is held, so a long run never grows the buffer without bound.
constexpr std::size_t kFlushThreshold = 16384;

}  // namespace

void OutputStream::Advance(unsigned char byte) {
  if (byte >= kLineFeed && byte <= kCarriageReturn) {
    column_ = 1;
  } else if (byte == kTab) {
    column_ = ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1;
  } else {
    ++column_;
  }
  // The column is held in 8 bits, as the old console held it.
  column_ = static_cast<uint8_t>(column_);
}

void OutputStream::Write(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == kCarriageReturn || byte == kLineFeed) {
      buffer_ += "\r\n";
    } else {
      buffer_ += c;
    }
    Advance(byte);
  }
  if (buffer_.size() >= kFlushThreshold) Flush();
}

void OutputStream::WriteRaw(std::string_view bytes) {
  buffer_ += bytes;
  for (char c : bytes) Advance(static_cast<unsigned char>(c));
  if (buffer_.size() >= kFlushThreshold) Flush();
}

void OutputStream::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // what cannot be written is dropped
    }
  }
  buffer_.clear();
}

OutputStream& StandardOutputStream() {
  static OutputStream stream;
  return stream;
}

int StreamPrintTarget::Width() const {
  return kScreenWidth;
}

}  // namespace tarvek
