/*
 * Starts a program on a pseudo-terminal and feeds what it writes to a libvterm screen, which the
 * text and cursor queries then read. Nothing runs in the background: output moves only when one of
 * the waiting calls pumps it, so the screen, counters and raw output are as old as the last wait.
 * The emulator's callbacks update the session during that pumping. The parent keeps its own slave
 * descriptor open throughout, which lets settings and late output outlive the program.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/layer/code_page.h"

namespace tarvek::test {
namespace {

using Clock = std::chrono::steady_clock;
// The longest single wait for output, so a predicate or the program's end is looked at again
// within about 10 ms even when the terminal is silent.
constexpr Timeout kPollStep{10};

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

// An entry without "=" counts as all name, since find then gives npos and substr takes the whole
// string.
std::string NameOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// Builds the environment from nothing instead of copying the test's own, so other variables of the
// test run cannot change the program's behaviour. A variable that is unset here stays absent. Each
// extra entry first removes those of its name: with "TERM=dumb" the default TERM goes and a single
// TERM remains; of two extras with one name, the later wins.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment = {"TERM=xterm-256color"};
  for (const char* name :
       {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& entry : extra) {
    std::erase_if(environment, [&](const std::string& e) { return NameOf(e) == NameOf(entry); });
    environment.push_back(entry);
  }
  return environment;
}

// The pointers lead into the strings' own buffers, so the vector passed in must outlive them and
// stay unchanged. The closing null is the end mark that execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// libvterm's screen callbacks, with the session as their user data.
struct PtySessionCallbacks {
  // libvterm counts rows and columns from 0, the session from 1: its position (0, 0) is stored as
  // row 1, column 1.
  static int MoveCursor(VTermPos pos, VTermPos, int, void* user) {
    auto* session = static_cast<PtySession*>(user);
    session->cursorRow_ = pos.row + 1;
    session->cursorColumn_ = pos.col + 1;
    return 1;
  }
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<PtySession*>(user)->cursorVisible_ = value->boolean != 0;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
  }
  static int PushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<PtySession*>(user)->scrolledLines_;
    return 1;
  }
  // Answers to the program's terminal queries, such as one for the cursor position, go back
  // through the master as if typed. This happens inside Pump, while the emulator takes in the
  // query.
  static void Reply(const char* bytes, size_t length, void* user) {
    auto* session = static_cast<PtySession*>(user);
    session->SendKeys(std::string_view(bytes, length));
  }
  static constexpr VTermScreenCallbacks kCallbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = MoveCursor,
      .settermprop = SetTermProp,
      .bell = Bell,
      .resize = nullptr,
      .sb_pushline = PushLine,
      .sb_popline = nullptr,
  };
};

PtySession::PtySession(const PtyOptions& options) : rows_(options.rows), columns_(options.columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) Fail("openpty");
  // Neither end leaks into other children; the program gets the terminal through a dup.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Must come before the fork: once the program runs it may change the settings, and ModesRestored
  // would compare against those.
  tcgetattr(slave_, &modesAtStart_);

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, PtySessionCallbacks::Reply, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &PtySessionCallbacks::kCallbacks, this);
  vterm_screen_reset(screen_, 1);

  std::vector<std::string> argv = options.argv;
  std::vector<std::string> environment = ChildEnvironment(options.environment);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> environmentPointers = Pointers(environment);
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // The duplicate lacks the close-on-exec flag set on slave_. login_tty starts a new session,
    // makes the terminal its controlling one and puts it on descriptors 0 to 2. A failure in the
    // child before the program starts shows up as exit code 126, a failed execve as 127.
    const int slave = dup(slave_);
    close(master_);
    if (login_tty(slave) != 0) _exit(126);
    close(slave_);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
      _exit(126);
    }
    // The test run may have signals ignored or blocked; the program starts with a clean set.
    sigset_t none;
    // A blocked mask and ignored signals both survive execve, so each has to be undone here.
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s :
         {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGIO, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU}) {
      signal(s, SIG_DFL);
    }
    execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
    _exit(127);
  }
  running_ = true;
}

PtySession::~PtySession() {
  if (running_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  vterm_free(vterm_);
  close(master_);
  close(slave_);
}

// A write may take only part of the bytes, so the rest is sent in further rounds. An error other
// than EINTR ends the call and drops what is left.
void PtySession::SendKeys(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Once the program is reaped its process id may belong to another process, hence the check.
void PtySession::Signal(int signal) {
  if (running_) kill(pid_, signal);
}

void PtySession::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the program
}

// Reads what output is there, waiting up to `wait` for the first piece. Returns whether any
// came.
bool PtySession::Pump(Timeout wait) {
  pollfd readable{master_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(n));
  vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
  vterm_screen_flush_damage(screen_);
  return true;
}

// Records how the program ended and clears running_, so later calls neither signal nor wait for
// that id again. Returns false while the program still runs, which only the non-blocking form can
// meet.
bool PtySession::Reap(bool block) {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  running_ = false;
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) endSignal_ = WTERMSIG(status);
  return true;
}

// The predicate is tried before the deadline, so a timeout of 0 still gets one look, and output
// from the last short wait is judged before giving up.
bool PtySession::WaitUntil(const std::function<bool()>& predicate, Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (predicate()) return true;
    if (Clock::now() >= deadline) return false;
    // Drain what is there before looking again, then wait a little for more.
    while (Pump(Timeout{0})) {
    }
    if (predicate()) return true;
    Pump(kPollStep);
  }
}

bool PtySession::WaitForText(std::string_view text, Timeout timeout) {
  // Whole rows, trailing blanks kept, so a text that ends in blanks is found too.
  return WaitUntil(
      [&] {
        for (int row = 1; row <= rows_; ++row) {
          if (RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

void PtySession::Settle(Timeout duration) {
  // A predicate that never holds makes the wait last the full duration while output is still taken
  // in.
  WaitUntil([] { return false; }, duration);
}

// Cells past the right edge end the loop: from column 79 of 80, a length of 5 gives the cells 79
// and 80.
std::string PtySession::TextAt(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length && c <= columns_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
    if (cell.width == 0 && cell.chars[0] == 0) continue;  // the right half of a wide character
    tarvek::AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  }
  return text;
}

std::string PtySession::RowText(int row) const {
  return TextAt(row, 1, columns_);
}

std::string PtySession::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = RowText(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

// Pumps while waiting, because a program whose output nobody reads would block once the terminal's
// buffer is full and never end. After a timeout the result is -1 even if the program ended by
// itself just before the kill. A call after the end returns the recorded result.
int PtySession::WaitForExit(Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  while (running_) {
    if (Reap(false)) break;
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      Reap(true);
      return -1;
    }
    Pump(kPollStep);
  }
  // What the program wrote just before it ended may still be in the terminal, so it is drained
  // before the screen is judged.
  while (Pump(Timeout{0})) {
  }
  return endSignal_ != 0 ? -1 : exitCode_;
}

termios PtySession::ModesNow() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

void PtySession::SetModes(const termios& modes) {
  tcsetattr(slave_, TCSANOW, &modes);
}

// Compares only the flags named here plus VMIN and VTIME; a change to any other setting goes
// unnoticed.
bool PtySession::ModesRestored() const {
  const termios now = ModesNow();
  constexpr tcflag_t kLocalFlags = ECHO | ICANON | ISIG | IEXTEN;
  constexpr tcflag_t kInputFlags = IXON | ICRNL;
  return (now.c_lflag & kLocalFlags) == (modesAtStart_.c_lflag & kLocalFlags) &&
         (now.c_iflag & kInputFlags) == (modesAtStart_.c_iflag & kInputFlags) &&
         now.c_cc[VMIN] == modesAtStart_.c_cc[VMIN] && now.c_cc[VTIME] == modesAtStart_.c_cc[VTIME];
}

}  // namespace tarvek::test

namespace tarvek::test {

// Status flags belong to the open file, which dup and fork share, so O_NONBLOCK set by the program
// on its standard input is visible through slave_.
int PtySession::FileStatusFlags() const {
  return fcntl(slave_, F_GETFL);
}

}  // namespace tarvek::test
