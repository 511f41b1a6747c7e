#include "console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

#include "console/coarse_clock.h"
#include "console/fatal_error.h"
#include "console/file_channels.h"
#include "console/keyboard.h"
#include "console/log_file.h"
#include "console/output_stream.h"
#include "console/print_rules.h"
#include "console/program_end.h"
#include "console/screen.h"
#include "console/screen_target.h"
#include "console/signals.h"
#include "console/terminal.h"
#include "files/layer/file_identity.h"

namespace tarvek {
namespace {

const std::string kBreakKey(2, '\0');  // the empty keyboard entry that Ctrl+Break leaves

// The screen on the display route: the print rules of the model, drawn by the terminal.
class DisplayPrintTarget final : public ScreenPrintTarget {
 public:
  DisplayPrintTarget(Screen& screen, Terminal& terminal)
      : ScreenPrintTarget(screen), terminal_(terminal) {}
  void Write(std::string_view bytes) override { terminal_.Write(bytes); }
  void EndLine() override { terminal_.EndLine(); }

 private:
  Terminal& terminal_;
};

// Everything the console holds. Until StartConsole both routes are the stream route, so
// that tests and an early fatal error work without a started console.
struct ConsoleState {
  Screen screen;
  bool started = false;
  bool released = false;
  std::unique_ptr<Terminal> terminal;  // set on the display route
  std::unique_ptr<DisplayPrintTarget> display;
  std::unique_ptr<Keyboard> keyboard;  // set on the keyboard route
  // Redirected standard input reached its end (or cannot be read): it holds no key, and no
  // poll reads it again.
  bool inputEnded = false;
  // The end by SIGTERM or SIGHUP, or by a standard output that refused a write, has begun.
  bool ending = false;
  // Warnings for standard error held while the display route draws on the same terminal.
  std::string heldWarnings;
  BeforeUserActs beforeUserActs;  // set by the run
  // A key of redirected standard input read while the run waited on something else (a read, a
  // commit), for the next poll.
  std::string peekedKey;
  StreamPrintTarget stream{StandardOutputStream()};

  // A return from main without a program end still hands the console back.
  ~ConsoleState() { ReleaseConsole(); }
};

// At namespace scope, so that the many calls of a run pay no guard of a local static.
ConsoleState consoleState;

ConsoleState& State() {
  return consoleState;
}

// The screen's print target on the route taken.
PrintTarget& RouteTarget() {
  ConsoleState& state = State();
  if (state.display) return *state.display;
  return state.stream;
}

// One item on the screen, on the route taken; each call names the target's final type, so the
// print rules run without virtual calls.
void PrintOnScreen(std::string_view text, Separator separator) {
  ConsoleState& state = State();
  if (state.display) {
    PrintText(*state.display, text, separator);
  } else {
    PrintText(state.stream, text, separator);
  }
}

// The screen target handed out, whichever route is taken, so that a pointer to it stays good
// from before StartConsole to the end. It holds nothing: each call goes to the route's target.
class RoutedScreenTarget final : public PrintTarget {
 public:
  bool IsScreen() const override { return true; }
  int Column() const override { return Current().Column(); }
  int Width() const override { return Current().Width(); }
  bool Unbounded() const override { return Current().Unbounded(); }
  void Write(std::string_view bytes) override { Current().Write(bytes); }
  void EndLine() override { Current().EndLine(); }

 private:
  static PrintTarget& Current() { return RouteTarget(); }
};

constinit RoutedScreenTarget routedScreenTarget;

constexpr std::string_view kProgramName = "tarvek";

// Whether two descriptors lead to one file (one pipe, one file, /dev/null), as 2>&1 makes them.
bool LeadToOneFile(int fd, int otherFd) {
  struct stat info {};
  struct stat otherInfo {};
  return fstat(fd, &info) == 0 && fstat(otherFd, &otherInfo) == 0 &&
         dos::IdentityOf(info) == dos::IdentityOf(otherInfo);
}

// Takes the terminal again after a stop: raw mode, SIGIO armed again, the cursor hidden and
// the whole screen drawn from the model. The terminal's settings may have been changed by the
// shell meanwhile; the ones saved at start stay those given back at the end.
void TakeTerminalAgain() {
  ConsoleState& state = State();
  // An end that came with the SIGCONT needs no terminal: the next poll ends the program.
  if (PendingEndSignal() != 0) return;
  // Stopped again on the way (by SIGTTOU, in the background) and then continued, the program
  // takes the terminal at its next operation, which that SIGCONT asks for; nothing is drawn
  // meanwhile.
  if (state.keyboard && !state.keyboard->Start()) return;
  if (state.terminal) state.terminal->Resume();
}

// Hands the terminal back as every end does (the pending frame drawn, the cursor shown at the
// print position, the settings restored) and stops as SIGTSTP would, until continued.
void StopForJobControl() {
  ConsoleState& state = State();
  if (state.terminal) state.terminal->Release();
  StandardOutputStream().Flush();
  RestoreTerminalSettings();
  StopAsSuspended();
}

// The signals that act at every console operation: SIGTSTP stops the program, SIGCONT takes
// the terminal again, a resize redraws. Once SIGTERM or SIGHUP came none of them acts: the
// program is on its way to the end at its next poll. One flag tells whether any came, so the
// many calls of a run pay one load.
void NoticeSignals() {
  if (!TakeAttention()) return;
  if (PendingEndSignal() != 0) return;
  ConsoleState& state = State();
  const bool resized = TakeResize();
  // Continued after a stop from outside (SIGSTOP), or in the background.
  bool continued = TakeContinued();
  if (TakeStopRequest()) {
    StopForJobControl();
    // Taken again even when the system discarded the stop (an orphaned process group).
    TakeContinued();
    continued = true;
  }
  if (continued) {
    // Files may have changed while the program stood still: nothing read before is used.
    BeforeUserMayAct();
    TakeTerminalAgain();
  } else if (resized && state.terminal) {
    state.terminal->Redraw();
  }
}

// SIGTERM and SIGHUP end the program where it asks for a key, as the break key and a key press
// do: between two comparisons, never between a finding shown and the finding logged.
void EndOnSignal() {
  ConsoleState& state = State();
  const int signal = PendingEndSignal();
  // Once: a console operation on the way out (the exit prompt) does not end it again.
  if (signal == 0 || state.ending) return;
  state.ending = true;
  EndProgram(kSignalExitBase + signal);
}

// A standard output that refused a write ends the program where it asks for a key, as an end
// signal does: between two comparisons, never between a finding shown and the finding logged.
// What the run would show is lost, so it stops at once instead of comparing on.
void EndOnOutputFailure() {
  ConsoleState& state = State();
  const int failure = StandardOutputStream().failure();
  if (failure == 0 || state.ending) return;
  state.ending = true;
  EndProgram(OutputFailureExitCode(failure));
}

// One byte of redirected standard input, read as blocking as the input is; empty once the
// input is at its end. The watched signals stay blocked from the look at their flags to the
// wait, which unblocks them atomically, so a SIGTERM during the wait is never lost.
std::string ReadStreamKey() {
  for (;;) {
    NoticeSignals();
    EndOnSignal();
    EndOnOutputFailure();
    if (TakeBreakRequest()) return kBreakKey;
    const sigset_t watched = WatchedSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &watched, &before);
    if (AnySignalFlag()) {
      sigprocmask(SIG_SETMASK, &before, nullptr);
      continue;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ppoll(&input, 1, nullptr, &before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return std::string(1, byte);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // At its end (cron, ssh, /dev/null) the input holds no key, and so does an input that
    // cannot be read (a directory): an unattended run goes on to its end.
    State().inputEnded = true;
    return {};
  }
}

// Whether a key is waiting, without taking it. On the stream route a byte that standard input
// holds is read for it and kept for the next poll (the stream written out first, as before
// every read of it); one at the end of the input is no key.
bool KeyWaiting() {
  ConsoleState& state = State();
  if (signal_flags::breakRequested != 0) return true;
  if (state.keyboard) return state.keyboard->KeyWaiting();
  if (!state.peekedKey.empty()) return true;
  if (state.inputEnded) return false;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return false;
  StandardOutputStream().Flush();
  state.peekedKey = ReadStreamKey();
  return !state.peekedKey.empty();
}

// One look at the user and the signals while the run waits on something outside the console:
// stops, continues and resizes are answered, an end signal or a failed standard output ends
// the program. Whether a key is waiting.
bool LookWhileWaiting() {
  NoticeSignals();
  EndOnSignal();
  EndOnOutputFailure();
  return KeyWaiting();
}

// Waits until the log's commit is done (its descriptor readable), looking at the user all the
// while: false when a key came and the commit stayed out past the patience, and the run then
// ends at that key. Frames are not drawn meanwhile: the screen shows the wait only once the log
// holds what it shows.
bool AwaitCommit(int fd) {
  const int64_t late = CoarseNow() + kPatienceForKeys.count() * kNanosecondsPerMillisecond;
  for (;;) {
    pollfd done{fd, POLLIN, 0};
    if (poll(&done, 1, static_cast<int>(kAttendInterval.count())) > 0) return true;
    if (LookWhileWaiting() && CoarseNow() >= late) return false;
  }
}

// Everything printed so far reaches standard output, and everything logged the disk: before a
// wait for a key or a read of standard input, where the program may be killed while it waits.
// False when a key came while the log's commit stayed out: then nothing is shown.
bool WriteOut() {
  // The log first: once the screen shows the wait, the log holds what the screen shows.
  if (!WriteOutLog(AwaitCommit)) return false;
  ConsoleState& state = State();
  if (state.terminal) {
    state.terminal->Render();
  } else {
    StandardOutputStream().Flush();
  }
  return true;
}

// A standard stream that was closed before the start gets /dev/null, so that no file the
// program opens later takes its number and receives the screen's bytes.
void FillClosedStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

PrintTarget& ScreenTarget() {
  return routedScreenTarget;
}

void StartConsole() {
  ConsoleState& state = State();
  if (state.started) return;
  state.started = true;
  // From here on every failure the run does not test ends with the console's report.
  SetFatalErrorHandler(ReportFatalError);
  FillClosedStandardStreams();
  const char* term = std::getenv("TERM");
  const bool displayRoute =
      isatty(STDOUT_FILENO) && !(term != nullptr && std::string_view(term) == "dumb");
  const bool keyboardRoute = isatty(STDIN_FILENO);
  SaveTerminalSettings();
  InstallSignalHandlers(RestoreTerminalSettings);
  if (displayRoute) {
    // The cursor is taken to stand on the bottom row, so printing before the first clear
    // follows the rules of line output below the shell's prompt.
    state.screen.Start(kScreenRows, 1);
    state.terminal = std::make_unique<Terminal>(state.screen);
    state.display = std::make_unique<DisplayPrintTarget>(state.screen, *state.terminal);
  } else if (isatty(STDOUT_FILENO)) {
    // The stream route to a terminal (TERM=dumb): a byte of a name or a title must not act on
    // it (set its title, clear it, ask it questions whose answers come back as keys).
    StandardOutputStream().WriteGlyphs();
  }
  if (keyboardRoute) {
    state.keyboard = std::make_unique<Keyboard>();
    state.keyboard->Start();
  }
}

void ReleaseConsole() {
  ConsoleState& state = State();
  if (state.released) return;
  if (state.terminal) state.terminal->Release();
  StandardOutputStream().Flush();
  if (state.started) {
    RestoreTerminalSettings();
    state.released = true;
  }
  WriteFully(STDERR_FILENO, state.heldWarnings);
  state.heldWarnings.clear();
}

BeforeUserActs SetBeforeUserActs(BeforeUserActs action) {
  return std::exchange(State().beforeUserActs, std::move(action));
}

void BeforeUserMayAct() {
  const ConsoleState& state = State();
  if (state.beforeUserActs) state.beforeUserActs();
}

void ClearScreen() {
  ConsoleState& state = State();
  NoticeSignals();
  if (state.terminal) {
    state.terminal->Clear();
  } else {
    // The stream shows nothing of a clear; the model is still blanked.
    state.screen.Clear();
  }
}

void MoveCursor(int row, int column, std::source_location where) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenWidth) {
    FatalError(Failure(kIllegalFunctionCall, {},
                       "row " + std::to_string(row) + ", column " + std::to_string(column) +
                           " lies off the screen"),
               where);
  }
  ConsoleState& state = State();
  state.screen.SetPosition(row, column);
  NoticeSignals();
}

void PrintItem(Channel channel, std::string_view text, Separator separator,
               std::source_location where) {
  if (channel == kScreenChannel) {
    NoticeSignals();
    PrintOnScreen(text, separator);
    return;
  }
  PrintText(FileChannelTarget(channel, where), text, separator);
}

void PrintItem(Channel channel, int16_t number, Separator separator, std::source_location where) {
  PrintItem(channel, NumberText(number), separator, where);
}

std::string PollKey() {
  ConsoleState& state = State();
  NoticeSignals();
  EndOnSignal();
  EndOnOutputFailure();
  if (TakeBreakRequest()) return kBreakKey;
  if (state.keyboard) {
    if (state.terminal) state.terminal->Tick();
    return state.keyboard->Poll();
  }
  // A key read while the run waited on something else.
  if (!state.peekedKey.empty()) return std::exchange(state.peekedKey, {});
  if (state.inputEnded) {
    // No read and no flush: the pass polls after every comparison. Frames still come at
    // their pace.
    if (state.terminal) state.terminal->Tick();
    return {};
  }
  // A key that came while the log's commit stayed out is the one read.
  if (!WriteOut()) return TakeBreakRequest() ? kBreakKey : std::exchange(state.peekedKey, {});
  return ReadStreamKey();
}

bool AttendWhileWaiting() {
  const bool key = LookWhileWaiting();
  ConsoleState& state = State();
  if (state.terminal) state.terminal->Tick();
  return key;
}

bool WaitForKey() {
  ConsoleState& state = State();
  // An input at its end answers the wait at once, as a key would: there is nothing to show
  // before a wait that does not happen.
  if (state.inputEnded) return true;
  if (!WriteOut()) return false;
  // The user may act on the files while the program waits: nothing read ahead is used after.
  BeforeUserMayAct();
  // A pager may have given the terminal back in line mode, where no key would come unechoed.
  if (state.keyboard) state.keyboard->TakeRawModeAgain();
  for (;;) {
    if (!PollKey().empty()) return true;
    // The stream route comes back empty only at the end of its input; its read blocks.
    if (!state.keyboard) return true;
    state.keyboard->Wait();
  }
}

void SoundBell() {
  WriteDirect("\a");
}

void WriteDirect(std::string_view bytes) {
  ConsoleState& state = State();
  if (state.terminal) {
    state.terminal->WriteDirect(bytes);
    return;
  }
  OutputStream& stream = StandardOutputStream();
  stream.WriteRaw(bytes);
  stream.Flush();
}

void WarnOnStandardError(std::string_view text) {
  ConsoleState& state = State();
  std::string line(kProgramName);
  line += ": ";
  line += text;
  line += '\n';
  if (state.terminal && !state.released && LeadToOneFile(STDOUT_FILENO, STDERR_FILENO)) {
    state.heldWarnings += line;
    return;
  }
  // After what the stream holds so far, where standard error is the same file or pipe.
  StandardOutputStream().Flush();
  WriteFully(STDERR_FILENO, line);
}

bool AtConsole() {
  const ConsoleState& state = State();
  return state.terminal != nullptr && state.keyboard != nullptr;
}

void FlushKeyboard() {
  ConsoleState& state = State();
  TakeBreakRequest();
  if (state.keyboard) state.keyboard->Flush();
}

}  // namespace tarvek
