#pragma once
// Standard output as a byte stream (the stream route): the screen's text as bytes with CR LF
// line ends, buffered and written out in order, and the stream column that the print rules
// count from.

#include <array>
#include <string_view>

#include "console/print_rules.h"

namespace tarvek {

// Writes all of bytes to fd, waiting while a non-blocking descriptor is full. Returns 0, or the
// host's error when the descriptor refused a write (a closed pipe, a full disk, a terminal
// gone): the rest is not written. What an output full for too long does not take is dropped.
int WriteFully(int fd, std::string_view bytes);

// The buffered byte stream on standard output. A write that standard output refuses is kept
// as the stream's failure: from then on nothing more is written there, and the console ends
// the program at its next key test (console/program_end.h says with which exit code).
class OutputStream {
 public:
  // Screen text: CR and LF each become the pair CR LF; the stream column follows every byte.
  void Write(std::string_view bytes);
  // From now on every byte of screen text outside printable ASCII, but CR and LF, is written as
  // its glyph in UTF-8 and moves the column by one, as the terminal shows it: for a stream that
  // goes to a terminal, on which no byte of a name or title may act.
  void WriteGlyphs() { glyphs_ = true; }
  // The end of a screen line: CR LF, and the column back at 1.
  void EndLine();
  // Bytes as given (direct console output, the bell); the column still follows them.
  void WriteRaw(std::string_view bytes);
  // Hands everything buffered to standard output.
  void Flush();
  // Writes bytes to standard output at once, past the buffer (the display route's frames),
  // with the failure kept as Flush keeps it.
  void WriteNow(std::string_view bytes);
  // A standard output that can take nothing more, as a refused write would show it: a pipe
  // whose reader has gone, seen by a wait before any write is refused.
  void Refused(int hostError);

  // The host's error of the first write that standard output refused; 0 while none was.
  int failure() const { return failure_; }

  // 1-based: 1 after 0Ah to 0Dh, the next of 9, 17, 25, ... after 09h, +1 for any other byte.
  // It may pass 80, and it wraps as an 8-bit count (257 is 1 again).
  int column() const { return column_; }

 private:
  // Into the buffer, written out first when it has no room left: a long run holds at most
  // the buffer's size.
  void Append(std::string_view bytes);
  void Advance(unsigned char byte);
  void WriteAsGlyphs(std::string_view bytes);

  static constexpr std::size_t kBufferSize = 16384;
  std::array<char, kBufferSize> buffer_{};
  std::size_t size_ = 0;
  int column_ = 1;
  bool glyphs_ = false;
  int failure_ = 0;
};

// The one output stream of the program.
OutputStream& StandardOutputStream();

// The screen as a print target on the stream route: the fit rule counts from the stream column,
// which may stand past the line width, and a line ends with CR LF.
class StreamPrintTarget final : public PrintTarget {
 public:
  explicit StreamPrintTarget(OutputStream& stream) : stream_(stream) {}

  bool IsScreen() const override { return true; }
  int Column() const override { return stream_.column() - 1; }
  int Width() const override;
  bool Unbounded() const override { return true; }
  void Write(std::string_view bytes) override { stream_.Write(bytes); }
  void EndLine() override { stream_.EndLine(); }

 private:
  OutputStream& stream_;
};

}  // namespace tarvek
