#pragma once
// The signals the console answers. Their handlers only set flags, which the console reads at
// its next operation and in every wait; the crash handler alone acts at once: it restores the
// terminal and lets the program die by the signal.

#include <csignal>

namespace tarvek {

// The flags the handlers set. They are read after every comparison, so the reads are inline.
namespace signal_flags {
extern volatile sig_atomic_t breakRequested;  // SIGINT
extern volatile sig_atomic_t resized;         // SIGWINCH
extern volatile sig_atomic_t inputArrived;    // SIGIO
extern volatile sig_atomic_t endSignal;       // SIGTERM or SIGHUP: its number
extern volatile sig_atomic_t stopRequested;   // SIGTSTP
extern volatile sig_atomic_t continued;       // SIGCONT
// Set with each of resized, endSignal, stopRequested and continued, so that the console's
// operations look at one flag while none of them is set.
extern volatile sig_atomic_t attention;
}  // namespace signal_flags

// Installs the handlers (without SA_RESTART, so a blocked read or poll returns EINTR and the
// flags are looked at) and ignores SIGPIPE, so a broken pipe shows as a failed write.
// crashRestore is called from the crash handler and must be async-signal-safe.
void InstallSignalHandlers(void (*crashRestore)());

namespace signal_flags {
inline bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}
}  // namespace signal_flags

// SIGINT since the last call: the Ctrl+Break key.
inline bool TakeBreakRequest() {
  return signal_flags::Take(signal_flags::breakRequested);
}
// SIGIO since the last call: input arrived on the keyboard.
inline bool TakeInputArrived() {
  return signal_flags::Take(signal_flags::inputArrived);
}
// Marks input as possibly waiting, for input that may have come before the flag was armed.
inline void MarkInputArrived() {
  signal_flags::inputArrived = 1;
}

// Whether SIGWINCH, SIGTERM, SIGHUP, SIGTSTP or SIGCONT came since the last call. Taken before
// the flags below are looked at, so a signal that comes while they are is seen at the next call.
inline bool TakeAttention() {
  return signal_flags::Take(signal_flags::attention);
}
// SIGWINCH since the last call: the terminal changed its size.
inline bool TakeResize() {
  return signal_flags::Take(signal_flags::resized);
}
// SIGTSTP since the last call: the program is asked to stop.
inline bool TakeStopRequest() {
  return signal_flags::Take(signal_flags::stopRequested);
}
// SIGCONT since the last call: the program was stopped and goes on.
inline bool TakeContinued() {
  return signal_flags::Take(signal_flags::continued);
}

// SIGTERM or SIGHUP, once received: the signal number, else 0. It stays set to the end, so
// that no write of the end waits for a terminal that takes nothing more.
inline int PendingEndSignal() {
  return signal_flags::endSignal;
}

// Whether any flag is set that a wait must return for.
inline bool AnySignalFlag() {
  using namespace signal_flags;
  return breakRequested != 0 || inputArrived != 0 || attention != 0;
}

// The signals whose flags the waits watch, blocked; a wait unblocks them atomically (ppoll).
sigset_t WatchedSignals();

// Every signal but the faults of a thread's own instructions (SIGSEGV, SIGBUS, SIGFPE, SIGILL):
// the mask of a helper process or a worker thread, which leaves every other signal to the
// program's one thread, where the console answers it.
sigset_t AllButOwnFaults();

// Stops the process as SIGTSTP does by default, and returns once it is continued (at once when
// the system discards the stop, as for an orphaned process group). The terminal must already
// be handed back.
void StopAsSuspended();

}  // namespace tarvek
