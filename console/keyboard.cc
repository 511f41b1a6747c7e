#include "console/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <limits>
#include <string_view>

#include "console/coarse_clock.h"
#include "console/output_stream.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/terminal.h"
#include "files/layer/retry_interrupted.h"

namespace tarvek {
namespace {

// How long an Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr int64_t kEscapeWait = 25 * kNanosecondsPerMillisecond;
// How often the terminal's settings are looked at while no key comes: soon enough that a key
// typed after a pager quit is seldom echoed, seldom enough to cost nothing.
constexpr int64_t kSettingsCheckInterval = 100 * kNanosecondsPerMillisecond;

// What raw mode turns off: echo, line editing, signal keys, the extended keys of line editing;
// flow control, and every change of CR and NL on the way in, so that Enter is 0Dh.
constexpr tcflag_t kRawOffLocal = ECHO | ICANON | ISIG | IEXTEN;
constexpr tcflag_t kRawOffInput = IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP;

bool IsRaw(const termios& settings) {
  return (settings.c_lflag & kRawOffLocal) == 0 && (settings.c_iflag & kRawOffInput) == 0;
}

termios Raw(termios settings) {
  settings.c_lflag &= ~kRawOffLocal;
  settings.c_iflag &= ~kRawOffInput;
  return settings;
}
constexpr std::size_t kReadChunk = 256;

// A terminal that went away cannot give a key any more: the program ends as on SIGHUP.
[[noreturn]] void EndOnHangup() {
  EndProgram(kSignalExitBase + SIGHUP);
}

// The terminal of standard input opened again, for reading only and without blocking; -1 when
// it cannot be.
int OpenOwnTerminal() {
  char name[PATH_MAX];
  if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) return -1;
  return dos::RetryInterrupted(
      [&] { return ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
}

}  // namespace

Keyboard::Keyboard()
    : fd_(OpenOwnTerminal()), ownDescriptor_(fd_ >= 0), watchOutput_(!isatty(STDOUT_FILENO)) {
  if (ownDescriptor_) return;
  fd_ = STDIN_FILENO;
  // The flags of standard input are the shell's too: given back at every end.
  SaveInputFileFlags();
}

Keyboard::~Keyboard() {
  if (ownDescriptor_) ::close(fd_);
}

bool Keyboard::Start() {
  termios settings;
  if (tcgetattr(fd_, &settings) == 0) {
    termios raw = Raw(settings);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (!SetRawMode(raw)) return false;
  }
  holdsTerminal_ = true;
  // O_ASYNC first: the terminal driver may make its foreground process group the owner when it
  // is turned on, and a pager of the same pipeline is in that group. The owner set after it is
  // this process alone.
  const int flags = fcntl(fd_, F_GETFL);
  signalled_ = flags != -1 && fcntl(fd_, F_SETFL, flags | O_ASYNC) == 0 &&
               fcntl(fd_, F_SETOWN, getpid()) == 0;
  // Keys typed before the signal was armed raised no SIGIO.
  MarkInputArrived();
  return true;
}

void Keyboard::TakeRawModeAgain() {
  settingsCheckDue_ = CoarseNow() + kSettingsCheckInterval;
  termios settings;
  if (!holdsTerminal_ || tcgetattr(fd_, &settings) != 0 || IsRaw(settings)) return;
  if (InLineMode(settings)) AdoptTerminalSettings(settings);
  // The keys typed in line mode wait unread, and no SIGIO tells of them once they can be read.
  if (SetRawMode(Raw(settings))) MarkInputArrived();
}

bool Keyboard::SetRawMode(const termios& raw) {
  if (tcsetattr(fd_, TCSANOW, &raw) == 0 || errno != EINTR) return true;
  holdsTerminal_ = false;
  return false;
}

void Keyboard::ReadArrivedInput() {
  if (ownDescriptor_) {
    ReadChunks();
    return;
  }
  // Standard input is shared with the shell: non-blocking for these reads alone.
  const int flags = fcntl(fd_, F_GETFL);
  if (flags != -1) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  ReadChunks();
  if (flags != -1) fcntl(fd_, F_SETFL, flags);
}

void Keyboard::ReadChunks() {
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      decoder_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)), keys_);
      if (decoder_.Pending()) escapeDue_ = CoarseNow() + kEscapeWait;
      continue;
    }
    if (n < 0 && errno == EINTR && PendingEndSignal() == 0) continue;
    if (n < 0 && errno != EAGAIN && errno != EINTR) EndOnHangup();
    // Nothing more waiting: 0 in the program's raw mode (VMIN 0), EAGAIN in another's, or when
    // another process took the keys that SIGIO told of.
    return;
  }
}

bool Keyboard::KeyWaiting() {
  if (!keys_.empty()) return true;
  if (holdsTerminal_ && (TakeInputArrived() || !signalled_)) ReadArrivedInput();
  if (keys_.empty() && decoder_.Pending() && CoarseNow() >= escapeDue_) decoder_.Timeout(keys_);
  return !keys_.empty();
}

std::string Keyboard::Poll() {
  if (!KeyWaiting()) {
    if (CoarseNow() >= settingsCheckDue_) TakeRawModeAgain();
    return {};
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void Keyboard::Wait() {
  if (!keys_.empty()) return;
  // The watched signals stay blocked from the look at their flags to the wait, which unblocks
  // them atomically, so none is lost in between.
  const sigset_t watched = WatchedSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &watched, &before);
  if (!AnySignalFlag()) {
    // Woken for a lone Esc that is due, and for the next look at the terminal's settings.
    constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    int64_t due = holdsTerminal_ ? settingsCheckDue_ : kNever;
    if (decoder_.Pending()) due = std::min(due, escapeDue_);
    timespec timeout{};
    timespec* limit = nullptr;
    if (due != kNever) {
      const int64_t left = due - CoarseNow();
      if (left > 0) {
        timeout.tv_sec = left / kNanosecondsPerSecond;
        timeout.tv_nsec = left % kNanosecondsPerSecond;
      }
      limit = &timeout;
    }
    // Standard output that is no terminal is watched too: a pager that quits while the run
    // waits for a key leaves it nothing to show, and the wait ends for the end that follows.
    // Events 0: only an error or a hang-up is reported.
    pollfd watched[] = {{fd_, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    pollfd& input = watched[0];
    pollfd& output = watched[1];
    if (!holdsTerminal_) input.fd = -1;
    if (!watchOutput_) output.fd = -1;
    const int ready = ppoll(watched, 2, limit, &before);
    if (ready > 0 && (output.revents & (POLLERR | POLLHUP)) != 0) {
      StandardOutputStream().Refused(EPIPE);
    } else if (ready > 0) {
      if ((input.revents & POLLIN) == 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        EndOnHangup();
      }
      MarkInputArrived();
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void Keyboard::Flush() {
  if (holdsTerminal_) tcflush(fd_, TCIFLUSH);
  decoder_ = KeyDecoder();
  keys_.clear();
  TakeInputArrived();
}

}  // namespace tarvek
