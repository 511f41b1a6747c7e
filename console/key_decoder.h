#pragma once
// Turns the bytes a terminal sends for keys into the codes the PC keyboard reports: one byte for
// a key with a character code, 00h and the scan code for one without.

#include <deque>
#include <string>
#include <string_view>

namespace tarvek {

// Decodes the input of xterm, VTE-based terminals, the Linux console, tmux and screen: plain
// bytes, UTF-8 characters, CSI and SS3 sequences with their modifier parameter, and Esc in front
// of a key for Alt. It reads no device and keeps no clock; the caller reports the silence after
// a lone Esc through Timeout.
class KeyDecoder {
 public:
  // Feeds bytes read from the terminal; each complete key is appended to keys as PollKey
  // returns it (one byte, or 00h and the scan code). Unknown sequences and characters without a
  // code page 850 form are dropped.
  void Feed(std::string_view bytes, std::deque<std::string>& keys);

  // Whether bytes wait for more (a lone Esc or an unfinished sequence).
  bool Pending() const { return !pending_.empty(); }

  // No further byte came within about 25 ms: the pending bytes are taken as they stand (a lone
  // Esc is Esc 1Bh, Esc and one byte an Alt key, a cut-off sequence is dropped).
  void Timeout(std::deque<std::string>& keys);

 private:
  void Decode(bool timedOut, std::deque<std::string>& keys);

  std::string pending_;
};

}  // namespace tarvek
