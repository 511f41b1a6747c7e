#pragma once
// The keyboard route: the terminal of standard input in raw mode, its bytes decoded into the
// platform's keys. A key test reads nothing while no input has arrived: SIGIO tells when it
// does. Keys are read through a descriptor of the program's own, the terminal opened again
// without blocking, so that nothing another process sharing the terminal does (a pager that
// sets VMIN 1 and takes the keys) makes a key test wait.

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>

#include "console/key_decoder.h"

namespace tarvek {

class Keyboard {
 public:
  // Opens the terminal of standard input again, non-blocking. A terminal that cannot be opened
  // so (one of another user, reached through the descriptor inherited) is read through standard
  // input, made non-blocking for each read alone.
  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Puts the terminal in raw mode (no echo, no line editing, no signal keys, no flow control,
  // reads that never block) and asks for SIGIO on input. The settings to restore were saved
  // by SaveTerminalSettings. Again after a stop, too. Returns false when a signal interrupted
  // the change (a background process is stopped by SIGTTOU there, until continued): the
  // keyboard then reads nothing until a Start succeeds.
  bool Start();

  // Takes raw mode again when another process sharing the terminal changed its settings (a
  // pager that quit gave back the settings it found: keys would echo and wait for Enter).
  // The count and time of a read (VMIN, VTIME) stay as that process left them: the keyboard's
  // reads never block whatever they are, and a pager's would spin with a count of 0. Settings
  // given back in line mode become those restored at the end. Called before every wait, and
  // by Poll every kSettingsCheckInterval while it finds no key.
  void TakeRawModeAgain();

  // The oldest key, or the empty text when none is waiting. Costs no system call unless input
  // arrived since the last read; an Esc alone becomes a key once kEscapeWait has passed.
  std::string Poll();

  // Whether Poll would give a key now; the key stays for it.
  bool KeyWaiting();

  // Sleeps until input may be waiting, a watched signal arrived, a lone Esc is due or standard
  // output, when it is no terminal, can take nothing more (a pager that quit: kept as the
  // stream's failure). While the terminal is not taken, input is not watched: the SIGCONT that
  // interrupted the Start asks the next console operation for another.
  void Wait();

  // Drops every key typed and not yet taken.
  void Flush();

 private:
  void ReadArrivedInput();
  void ReadChunks();
  // Sets the settings; false, and the terminal not held, when a signal interrupted the change.
  bool SetRawMode(const termios& raw);

  // The descriptor keys are read from: the program's own, or standard input, whose file status
  // flags are shared with the shell.
  int fd_;
  bool ownDescriptor_;
  bool watchOutput_;  // standard output is no terminal: a wait watches it for a closed pipe
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  // Set by a Start that put the terminal in raw mode, cleared by one that a signal
  // interrupted: a read of a terminal not taken would stop the process in the background
  // (SIGTTIN) or block in line mode.
  bool holdsTerminal_ = false;
  bool signalled_ = false;  // SIGIO is armed; otherwise every poll reads
  int64_t escapeDue_ = 0;   // when a pending Esc stands alone (coarse monotonic ns)
  // When Poll looks at the terminal's settings next (coarse monotonic ns); moved on by every
  // look.
  int64_t settingsCheckDue_ = 0;
};

}  // namespace tarvek
