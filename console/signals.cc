/*
 * Turns signals into flags that ordinary code polls, so a handler for them does no more than store
 * values. InstallSignalHandlers connects the handlers, and the inline functions of the header read
 * and mostly reset what they leave. Crashes are the exception: OnCrash calls the stored restore
 * function and raises the signal again. StopAsSuspended swaps the SIGTSTP handler for the default
 * action and then puts OnStop back.
 */
#include "console/signals.h"

#include <cstring>
#include <initializer_list>

namespace tarvek {

namespace signal_flags {
volatile sig_atomic_t breakRequested = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t inputArrived = 0;
volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t attention = 0;
}  // namespace signal_flags

namespace {

void (*restoreOnCrash)() = nullptr;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Leaves attention alone, as OnInput does: AnySignalFlag tests these two flags separately.
void OnBreak(int) {
  signal_flags::breakRequested = 1;
}
void OnResize(int) {
  signal_flags::resized = 1;
  signal_flags::attention = 1;
}
void OnInput(int) {
  signal_flags::inputArrived = 1;
}
void OnEnd(int signal) {
  // A later SIGTERM or SIGHUP overwrites the number, so the last one decides the exit code:
  // SIGTERM (15) gives 128 + 15 = 143.
  signal_flags::endSignal = signal;
  signal_flags::attention = 1;
}
void OnStop(int) {
  signal_flags::stopRequested = 1;
  signal_flags::attention = 1;
}
void OnContinue(int) {
  signal_flags::continued = 1;
  signal_flags::attention = 1;
}

// The handler was installed with SA_RESETHAND: the raised signal stays blocked until the
// handler returns and then ends the program with the default action.
void OnCrash(int signal) {
  if (restoreOnCrash != nullptr) restoreOnCrash();
  raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // never SA_RESTART
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers(void (*crashRestore)()) {
  // Set before the handlers go in, so that a crash during the installation already finds it.
  restoreOnCrash = crashRestore;
  Install(SIGINT, OnBreak, 0);
  Install(SIGWINCH, OnResize, 0);
  Install(SIGIO, OnInput, 0);
  Install(SIGTERM, OnEnd, 0);
  Install(SIGHUP, OnEnd, 0);
  Install(SIGTSTP, OnStop, 0);
  Install(SIGCONT, OnContinue, 0);
  Install(SIGPIPE, SIG_IGN, 0);
  for (int signal : kCrashSignals) Install(signal, OnCrash, SA_RESETHAND);
}

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGWINCH, SIGIO, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) {
    sigaddset(&set, signal);
  }
  return set;
}

sigset_t AllButOwnFaults() {
  sigset_t set;
  sigfillset(&set);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&set, fault);
  return set;
}

void StopAsSuspended() {
  // The default action stops the process inside raise; a SIGTSTP that comes in between does
  // the same.
  Install(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t before;
  // Were SIGTSTP still blocked here, the raise would only leave it pending and the process would
  // run on.
  sigprocmask(SIG_UNBLOCK, &stop, &before);
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  Install(SIGTSTP, OnStop, 0);
}

}  // namespace tarvek
