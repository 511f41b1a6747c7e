#pragma once
// The signals the console answers. Their handlers only set flags, which the console reads at
// its next operation; the crash handler alone acts at once: it restores the terminal and lets
// the program die by the signal.

#include <csignal>

namespace tarvek {

// Installs the handlers (without SA_RESTART, so a blocked read or poll returns EINTR and the
// flags are looked at) and ignores SIGPIPE, so a broken pipe shows as a failed write.
// crashRestore is called from the crash handler and must be async-signal-safe.
void InstallSignalHandlers(void (*crashRestore)());

// SIGINT since the last call: the Ctrl+Break key.
bool TakeBreakRequest();
// SIGWINCH since the last call: the terminal changed its size.
bool TakeResize();
// SIGIO since the last call: input arrived on the keyboard.
bool TakeInputArrived();
// Marks input as possibly waiting, for input that may have come before the flag was armed.
void MarkInputArrived();

// SIGTERM or SIGHUP, once received: the signal number, else 0. Cheap enough for every console
// operation.
int PendingEndSignal();
// Forgets the end signal once its end has begun.
void ClearEndSignal();

// Whether any flag is set that a wait must return for.
bool AnySignalFlag();

// The signals whose flags the waits watch, blocked; a wait unblocks them atomically (ppoll).
sigset_t WatchedSignals();

}  // namespace tarvek
