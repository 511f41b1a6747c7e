#pragma once
// The text console: the 80x25 screen and the keyboard, and the print statements shared by the
// screen and the output files. Everything the run shows goes through these operations; which
// route (the terminal, or standard input and output as byte streams) is decided once, at start.

#include <chrono>
#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace tarvek {

inline constexpr int kScreenWidth = 80;  // W
inline constexpr int kScreenRows = 25;   // R; the text area is rows 1 to R - 1
inline constexpr int kPrintZoneWidth = 14;

// Channels: the screen, or the number of an open output file (1 to 255).
using Channel = int;
inline constexpr Channel kScreenChannel = -1;
inline constexpr Channel kLogChannel = 2;

enum class Separator { EndLine, Join, NextZone };

// Takes the console: decides the output and input routes, saves the terminal's settings, puts
// the keyboard in raw mode and installs the signal handling. Called once, first thing.
void StartConsole();

// Hands the console back: draws the last frame, shows the cursor at the print position, writes
// out the output stream, restores the terminal's settings. Safe to call more than once.
void ReleaseConsole();

// What the run does before the user may act on its files, such as dropping the headers it read
// ahead of its pass: called before a wait for a key that waits, once the program is continued
// after a stop, and at every end of the program. Empty for nothing.
using BeforeUserActs = std::function<void()>;

// Installs the action for the rest of the run, or until the next call, and returns the one
// installed before, so that whoever installs one can give the old one back.
BeforeUserActs SetBeforeUserActs(BeforeUserActs action);

// Calls the installed action, if any: for the program's ends, and the console's own waits.
void BeforeUserMayAct();

// Blanks the whole screen and puts the print position at row 1, column 1.
void ClearScreen();

// Sets the print position; a row outside 1 to 25 or a column outside 1 to 80 is error 5.
void MoveCursor(int row, int column, std::source_location where = std::source_location::current());

// One item of a print statement on a channel, followed by its separator. A channel that names
// no open output file is error 52; a file not open for output is error 54.
void PrintItem(Channel channel, std::string_view text, Separator separator,
               std::source_location where = std::source_location::current());
void PrintItem(Channel channel, int16_t number, Separator separator,
               std::source_location where = std::source_location::current());

// The oldest key, consumed: empty when none is waiting (never waits on the keyboard), one byte
// for a key with a character code, 00h and the scan code for one without, 00h 00h for
// Ctrl+Break. On the stream route one byte of standard input, read as blocking as the input
// is; an input at its end holds no key, and later polls read nothing.
std::string PollKey();

// Polls until a key comes; the key is consumed and discarded. Returns at once, as if a key had
// come, when redirected standard input is at its end. Everything logged is committed to the
// disk first; a key that comes while that commit stays out past kPatienceForKeys is not the
// wait's: WaitForKey returns false, nothing shown, and the key is left for the next PollKey, so
// that the run ends as at a key between comparisons.
[[nodiscard]] bool WaitForKey();

// How long a wait of the run on something outside the console (a header read, the log's
// commit) goes before a key the user typed meanwhile counts as one typed between comparisons:
// long past what a read or a commit takes when the host answers.
inline constexpr std::chrono::milliseconds kPatienceForKeys{250};
// How often such a wait looks at the user: as often as frames are drawn.
inline constexpr std::chrono::milliseconds kAttendInterval{20};

// One look at the user while the run waits on something outside the console that may never
// come back (a header read): draws a frame when one is due, answers a stop, a continue (with
// the action before the user may act) and a resize, ends the program for SIGTERM, SIGHUP or a
// standard output that failed. Returns whether a key is waiting; it is not taken.
bool AttendWhileWaiting();

// Sounds the console bell: the byte 07h through direct console output.
void SoundBell();

// Direct console output of bytes, as the fatal error report writes them: at the print position
// on the display, into standard output on the stream route.
void WriteDirect(std::string_view bytes);

// A warning for the user, who may not see the screen's text: "tarvek: ", the text and a line
// feed on standard error, at once; where standard error is the terminal that the display route
// draws on, once the terminal is given back at the end, so that the screen does not cover it.
void WarnOnStandardError(std::string_view text);

// Whether both standard input and standard output are the console (display and keyboard routes).
bool AtConsole();

// Empties the keyboard buffer.
void FlushKeyboard();

}  // namespace tarvek
