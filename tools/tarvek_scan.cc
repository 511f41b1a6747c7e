/*
 * Takes a scan of whole trees from the command line to the exit code. TarvekScan reads argv into
 * one Arguments, lets the options common to the companion programs answer first, then reports a
 * usage error, and only after that installs the memory handler and calls Scan. Scan lends
 * ScanTrees two callbacks that share one progress line, then prints the warnings and the report
 * from the ScanResult it filled and derives the exit code from it.
 */
#include "tools/tarvek_scan.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scan_progress.h"
#include "tools/scan_report.h"
#include "tools/scan_workers.h"
#include "tools/tool_arguments.h"
#include "tools/tool_messages.h"
#include "tools/tree_scan.h"

namespace tarvek {
namespace {

constexpr std::string_view kProgram = "tarvek-scan";

// As grep's, and the usage error of sysexits.h.
enum ExitCode : int {
  kPairsFound = 0,
  kNoPairs = 1,
  kTrouble = 2,
  // Kept apart from kTrouble, so that a script can tell a mistyped command line from a scan that
  // met trouble.
  kUsage = 64,
};

constexpr std::string_view kUsageText =
    R"(Usage: tarvek-scan [--json] [--groups] [-0] [--name PATTERN]... [--hidden]
                   [--follow] [PATH]...
Find the pairs of files that tarvek reports, across whole trees in one run: every
regular file under each PATH (the current directory by default) is read once,
and each pair of files whose first 4096 bytes are equal (a duplicate) or equal
but for the 20-byte song title (a possible duplicate) is given the verdict of
tarvek-log on the whole files:

  identical            a duplicate whose files are equal, byte for byte
  identical-but-title  a possible duplicate whose files are equal but for the
                       20 bytes of the song title
  header-only          the first 4096 bytes relate, but the files differ after
                       them or in size: no copies

It prints one line a pair: the verdict, the kind (duplicate or possible) and
the host paths of both files. Files under an earlier PATH come first, and under
one PATH in the order of their paths' bytes; a pair names its earlier file
first, so that keeping the first file of a group keeps the one of the earliest
PATH: tarvek-scan ARCHIVE INCOMING --groups.

      --json          one JSON object a line instead, with the keys kind,
                      verdict, a, b (host paths), a_program and b_program (the
                      paths tarvek shows, null where there is none)
      --groups        the groups of files that are identical as whole files
                      instead, one path a line and an empty line after each
                      group; with --json one {"identical": [...]} a line
  -0, --null          the groups instead as the paths' own bytes, each ended by
                      a NUL and each group by one more NUL, for xargs -0
      --name PATTERN  only files whose name matches the shell PATTERN, letter
                      case aside (ASCII letters); may be given again
      --hidden        also names that begin with '.', files and directories
      --follow        follow symbolic links met in the walk (a link given as
                      a PATH is always followed)
  -h, --help          show this help and exit
      --version       show the version and exit

A file reached by several paths (a hard link, PATHs that overlap) is taken once,
under the first path; a directory met twice is walked once.

The table and the text of --groups are for reading: in a host path a backslash
is shown as \\, a control character, a bidirectional control or a byte that is
not UTF-8 as \xHH, and in the table a blank beside another or at either end of
a path as \x20; printf '%b' gives the bytes back. JSON is for names in UTF-8:
a byte that is not UTF-8 is the escape \udcHH, which Python's os.fsencode turns
back into it and jq does not. To act on the files from a script, use -0.

It only reads: nothing is created, changed or removed. On a terminal a progress
line stands on standard error while it runs.

Exit status: 0 when it found a pair, 1 when it found none, 2 when an entry
could not be listed or read (each named on standard error; the rest is still
scanned and reported), 64 for a wrong command line.
)";

constexpr std::string_view kVersion =
    "tarvek-scan " TARVEK_VERSION "\n(c) 1994 by Quillmoor Software\n";

constexpr std::string_view kNameOption = "--name";

struct Arguments {
  ToolArguments common;
  ReportForm form;
  WalkOptions walk;
  // The first fault found, from a --name without a value or from SettleReportForm; empty when
  // there is none. An unknown option goes to common.badOption instead.
  std::string usageError;
};

// Collects faults instead of printing them, so that --help can still be answered on a faulty
// command line.
Arguments ReadArguments(int argc, const char* const* argv) {
  Arguments arguments;
  arguments.common = ReadToolArguments(argc, argv, [&](std::string_view option, int& index) {
    if (ReadReportOption(option, arguments.form)) return true;
    if (option == "--hidden") {
      arguments.walk.hidden = true;
    } else if (option == "--follow") {
      arguments.walk.follow = true;
    } else if (option == kNameOption) {
      if (index + 1 < argc) {
        // The next argument is taken whatever it looks like: after --name, --hidden is a pattern.
        // Moving index on keeps the value from being read again as an operand.
        arguments.walk.names.emplace_back(argv[++index]);
      } else if (arguments.usageError.empty()) {
        arguments.usageError = "option '--name' needs a pattern, such as '*.mod'";
      }
    } else if (option.starts_with("--name=")) {
      // Skips the option and its '=', 6 + 1 characters: --name=*.mod leaves *.mod, and --name=
      // leaves an empty pattern.
      arguments.walk.names.emplace_back(option.substr(kNameOption.size() + 1));
    } else {
      return false;
    }
    return true;
  });
  // Settled only when no fault is known yet, since the assignment would overwrite the earlier
  // message.
  if (arguments.usageError.empty()) arguments.usageError = SettleReportForm(arguments.form);
  // Has to wait until all of argv is read: the current directory stands in only when no PATH was
  // given at all.
  if (arguments.common.operands.empty()) arguments.common.operands.emplace_back(".");
  return arguments;
}

// Memory that cannot be had ends the run with a line that says so.
[[noreturn]] void OutOfMemory() {
  Complain(kProgram, {}, "out of memory");
  // operator new calls its handler again for as long as the handler returns, so this one has to
  // end the process. The code is 2, as 1 would mean that no pairs were found.
  std::exit(kTrouble);
}

int Scan(const Arguments& arguments) {
  ProgressLine progress;
  ScanReporter reporter;
  reporter.progress = [&progress](std::size_t listed, std::size_t read, std::size_t pairs) {
    progress.Show(listed, read, pairs);
  };
  // Takes the progress line away first, so that the complaint does not run into it on a terminal.
  // The flag is ignored here because ScanTrees has already counted it in result.trouble.
  reporter.note = [&progress](std::string_view path, std::string_view reason, bool) {
    progress.Erase();
    Complain(kProgram, path, reason);
  };
  // Holds the walk as well as the pairs, and the pairs point at the walk's directories and files,
  // so it has to live until the report is made.
  ScanResult result;
  ScanTrees(arguments.common.operands, arguments.walk, ScanWorkerCount(), reporter, result);
  progress.Erase();
  for (const std::string& warning : ViewWarnings(result.pairs, arguments.form)) {
    Complain(kProgram, {}, warning);
  }
  // Printed even after trouble, so that the pairs that were found are not lost.
  if (!PrintOut(kProgram, Report(result.pairs, arguments.form))) return kTrouble;
  // Trouble outranks the pairs: a run that found 3 pairs but could not read one file returns 2,
  // not 0.
  if (result.trouble) return kTrouble;
  return result.pairs.empty() ? kNoPairs : kPairsFound;
}

}  // namespace

int TarvekScan(int argc, const char* const* argv) {
  const Arguments arguments = ReadArguments(argc, argv);
  // Comes before the usage error, so that --help beside a --name without a value still prints the
  // help.
  if (const std::optional<int> answered = AnswerCommonOptions(
          kProgram, arguments.common, kUsageText, kVersion, {kPairsFound, kTrouble, kUsage})) {
    return *answered;
  }
  if (!arguments.usageError.empty()) {
    ComplainOfUsage(kProgram, arguments.usageError);
    return kUsage;
  }
  std::set_new_handler(OutOfMemory);
  return Scan(arguments);
}

}  // namespace tarvek
