#include "console/output_stream.h"

#include <poll.h>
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
// How long a full output may keep the program waiting before its bytes are dropped.
constexpr int kFullWaitMilliseconds = 5000;

}  // namespace

void OutputStream::Advance(unsigned char byte) {
  if (byte >= kLineFeed && byte <= kCarriageReturn) {
    column_ = 1;
  } else if (byte == kTab) {
    column_ = ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1;
  } else {
    ++column_;
  }
  // The column is counted in 8 bits, as the old console counted it: after 256 bytes without a
  // line end it starts again at 1 (never 0, which the print rules could not use).
  column_ = static_cast<uint8_t>(column_ - 1) + 1;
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

void WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Another program left the shared descriptor non-blocking: wait until it takes more.
      pollfd writable{fd, POLLOUT, 0};
      if (poll(&writable, 1, kFullWaitMilliseconds) <= 0) return;
    } else {
      return;
    }
  }
}

void OutputStream::Flush() {
  WriteFully(STDOUT_FILENO, buffer_);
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
