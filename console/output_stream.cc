#include "console/output_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "console/signals.h"
#include "console/utf8_glyphs.h"

namespace tarvek {
namespace {

constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr int kTabWidth = 8;
// The column bytes: tab and 0Ah to 0Dh, which set the stream column instead of adding one to
// it. Every other byte is written as it is and moves the column by one.
constexpr std::array<bool, 256> kColumnBytes = [] {
  std::array<bool, 256> column{};
  column[kTab] = true;
  for (unsigned char byte = kLineFeed; byte <= kCarriageReturn; ++byte) column[byte] = true;
  return column;
}();
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;
// How long a full output may keep the program waiting before its bytes are dropped.
constexpr int kFullWaitMilliseconds = 5000;
// The same at an end by signal.
constexpr int kEndWaitMilliseconds = 200;

bool Writable(int fd, int milliseconds) {
  pollfd output{fd, POLLOUT, 0};
  return poll(&output, 1, milliseconds) > 0 && (output.revents & POLLOUT) != 0;
}

// The descriptor of one WriteFully made non-blocking once an end signal has come, and its file
// status flags (shared with the shell) given back when the write is done.
class EndWrite {
 public:
  explicit EndWrite(int fd) : fd_(fd) {}
  EndWrite(const EndWrite&) = delete;
  EndWrite& operator=(const EndWrite&) = delete;
  ~EndWrite() {
    if (savedFlags_ != -1) fcntl(fd_, F_SETFL, savedFlags_);
  }
  // Turns the descriptor non-blocking when an end signal has come since the write began.
  void Notice() {
    if (active_ || PendingEndSignal() == 0) return;
    active_ = true;
    savedFlags_ = fcntl(fd_, F_GETFL);
    if (savedFlags_ != -1) fcntl(fd_, F_SETFL, savedFlags_ | O_NONBLOCK);
  }
  bool active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
  int savedFlags_ = -1;
};

// The position of the first column byte, or the size when there is none.
std::size_t FirstColumnByte(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && !kColumnBytes[static_cast<unsigned char>(bytes[i])]) ++i;
  return i;
}

// The position of the first byte outside printable ASCII, or the size when there is none.
std::size_t FirstUnprintable(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= kFirstPrintable &&
         static_cast<unsigned char>(bytes[i]) <= kLastPrintable) {
    ++i;
  }
  return i;
}

// The program's standard output stream: filled by the screen's text on the stream route and by
// direct output, emptied by every Flush. Constant-initialised, so that the console's state
// (initialised in another file) can hold it from the start.
constinit OutputStream standardOutput;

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

void OutputStream::Append(std::string_view bytes) {
  if (bytes.size() > buffer_.size() - size_) {
    Flush();
    if (bytes.size() > buffer_.size()) {
      WriteNow(bytes);
      return;
    }
  }
  std::memcpy(buffer_.data() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

// Runs of bytes that move the column by one each are appended whole, and only the column bytes
// are taken one by one.
void OutputStream::Write(std::string_view bytes) {
  if (glyphs_) {
    WriteAsGlyphs(bytes);
    return;
  }
  while (!bytes.empty()) {
    const std::size_t run = FirstColumnByte(bytes);
    Append(bytes.substr(0, run));
    column_ = static_cast<uint8_t>(column_ - 1 + run) + 1;
    if (run == bytes.size()) break;
    const auto byte = static_cast<unsigned char>(bytes[run]);
    Append(byte == kCarriageReturn || byte == kLineFeed ? std::string_view("\r\n")
                                                        : bytes.substr(run, 1));
    Advance(byte);
    bytes.remove_prefix(run + 1);
  }
}

// Runs of printable ASCII are appended whole; CR and LF end the line as CR LF, and every other
// byte is its glyph, one column wide.
void OutputStream::WriteAsGlyphs(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t run = FirstUnprintable(bytes);
    Append(bytes.substr(0, run));
    column_ = static_cast<uint8_t>(column_ - 1 + run) + 1;
    if (run == bytes.size()) break;
    const auto byte = static_cast<unsigned char>(bytes[run]);
    if (byte == kCarriageReturn || byte == kLineFeed) {
      EndLine();
    } else {
      Append(Utf8Glyph(byte));
      column_ = static_cast<uint8_t>(column_) + 1;
    }
    bytes.remove_prefix(run + 1);
  }
}

void OutputStream::EndLine() {
  Append("\r\n");
  column_ = 1;
}

void OutputStream::WriteRaw(std::string_view bytes) {
  Append(bytes);
  for (char c : bytes) Advance(static_cast<unsigned char>(c));
}

int WriteFully(int fd, std::string_view bytes) {
  // Once SIGTERM or SIGHUP came, no write may wait long for an output that takes nothing more
  // (a terminal nobody reads): from then on the descriptor is written without blocking, and
  // what a short wait cannot place is dropped, so the program ends.
  EndWrite endWrite(fd);
  while (!bytes.empty()) {
    endWrite.Notice();
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Another program left the shared descriptor non-blocking, or the end made it so: wait
      // until it takes more.
      if (!Writable(fd, endWrite.active() ? kEndWaitMilliseconds : kFullWaitMilliseconds)) {
        return 0;
      }
    } else {
      // A write that takes nothing and reports nothing cannot be made to take more.
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

void OutputStream::Flush() {
  WriteNow(std::string_view(buffer_.data(), size_));
  size_ = 0;
}

void OutputStream::WriteNow(std::string_view bytes) {
  if (failure_ != 0 || bytes.empty()) return;
  failure_ = WriteFully(STDOUT_FILENO, bytes);
}

void OutputStream::Refused(int hostError) {
  if (failure_ == 0) failure_ = hostError;
}

OutputStream& StandardOutputStream() {
  return standardOutput;
}

int StreamPrintTarget::Width() const {
  return kScreenWidth;
}

}  // namespace tarvek
