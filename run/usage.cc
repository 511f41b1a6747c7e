/*
 * Writes one constant text to standard output and ends the program. Run calls it while it handles
 * the options, before StartConsole and before the command tail is read, so nothing here may count
 * on a started console. The text restates behaviour that is decided elsewhere, such as the exit
 * codes, so a change there must be carried into it by hand.
 */
#include "run/usage.h"

#include <string_view>

#include "console/output_stream.h"
#include "run/end_run.h"

namespace tarvek {
namespace {

// A raw literal: line breaks and the backslash in C:\A*.MOD print as they stand. The text starts
// right after the opening parenthesis, so no blank line comes first, and its last line break
// leaves the shell's prompt on a line of its own. A closing parenthesis directly before a double
// quote would end the literal early.
constexpr std::string_view kUsage =
    R"(Usage: tarvek 'SOURCESPEC' ['COMPARESPEC' [LOGFILE]]
       tarvek ['?']                 the two help pages on the screen
       tarvek -h | --help | --version

Find duplicate MOD music modules: read the first 4096 bytes of every file that
matches SOURCESPEC and COMPARESPEC, a file name or a pattern with '*' in one
directory each, and report each pair that is identical (DUPLICATES) or
identical but for the 20-byte song title (POSSIBLE DUPLICATES). Without
COMPARESPEC the files of SOURCESPEC are compared with each other. The files
are only read; the one file written is LOGFILE.

Quote every specification. Unquoted, the shell expands '*' before tarvek
starts, and drops a backslash: C:\A*.MOD reaches tarvek as C:A*.MOD. '?' is
no wildcard: anywhere in the arguments it asks for the help pages.

Examples:
  tarvek '*.mod'                           one folder, each file with the rest
  tarvek 'new/*.mod' '/srv/archive/*.mod'  two folders, every pair
  tarvek '*.mod' '*.mod' ../dups.log       one folder, findings logged, no waits
  tarvek 'new/*.mod' 'old/*.mod' ../dups.log </dev/null >/dev/null
                                           unattended (cron, ssh): no keys

At a finding, "Press any key . . ." waits, and any key goes on. A key pressed
while the files are compared ends the run ("Key Press Detected ... Program
Ended"), so a second key typed before the next finding ends it there.

Findings name files by their short names, such as ACIDJ~RK.MOD:
  tarvek-dir DIRECTORY [PATTERN]   shows each short name beside its host name.
Before you act on findings, check them against the files:
  tarvek-log LOGFILE               reads both files of every logged finding
                                   again, whole; with --groups, the copies;
  tarvek-scan                      finds the same pairs across a whole tree.

Exit status: 0 a run that compared, also one a key ended; 1 nothing compared
(no file matched); 141 standard output was a pipe whose reader went away;
255 a fatal error, or standard output could not be written; 128+N ended by
signal N (143 SIGTERM, 129 SIGHUP).

See tarvek(1), tarvek-dir(1), tarvek-log(1), tarvek-scan(1).
)";

}  // namespace

void ShowUsage() {
  // Text for a terminal or a pager, with Linux line ends, not screen lines.
  StandardOutputStream().WriteRaw(kUsage);
  // Must not return: the function is declared [[noreturn]], and Run has no other exit on this
  // branch.
  EndRun();
}

}  // namespace tarvek
