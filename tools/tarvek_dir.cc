#include "tools/tarvek_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "console/fatal_error.h"
#include "files/error_numbers.h"
#include "files/fatal_error.h"
#include "files/host_lookup.h"
#include "files/layer/dos.h"
#include "files/layer/eight_three.h"
#include "files/listing.h"
#include "files/normalize_path.h"
#include "run/command_tail.h"
#include "tools/entry_line.h"
#include "tools/tool_arguments.h"
#include "tools/tool_messages.h"

namespace tarvek {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr std::string_view kCurrentDirectory = ".";

constexpr std::string_view kUsage =
    R"(Usage: tarvek-dir [DIRECTORY] [PATTERN]
List the files and directories of DIRECTORY (the current directory by default)
as tarvek sees them: every entry of tarvek's listing there, in its order, with
its short name, its size in bytes (<DIR> for a directory), the date and time of
its last change and its host name.

DIRECTORY is a host path, or a tarvek path with short names such as MEINE~HY or
'C:\MODS\MEINE~HY', taken as tarvek takes it; a host directory of the name
comes first.

PATTERN is a tarvek specification, such as '*.MOD' or ACIDJ~RK.MOD, taken as
tarvek takes it: upper-cased and from DIRECTORY. Only the entries that it
matches are listed. Quote it, so that the shell does not expand it.

In a host name a backslash is shown as \\, and a control character, a
bidirectional control or a byte that is not UTF-8 as \xHH; printf '%b' gives
the name's bytes back.

  -h, --help     show this help and exit
      --version  show the version and exit

Exit status: 0 when the entries were listed (also when none matches), 1 after
an error.
)";

constexpr std::string_view kVersion =
    "tarvek-dir " TARVEK_VERSION "\n(c) 1994 by Quillmoor Software\n";

constexpr std::string_view kProgram = "tarvek-dir";

int Complain(std::string_view subject, std::string_view message) {
  tarvek::Complain(kProgram, subject, message);
  return kFailure;
}

int Print(std::string_view text) {
  return PrintOut(kProgram, text) ? kSuccess : kFailure;
}

// An argument (PATTERN, or DIRECTORY read as a program path) as the command tail gives tarvek
// a specification: carried into code page 850 and trimmed of blanks, its letters as typed, which
// the file services upper-case as the tail does.
std::string SpecificationOf(const std::string& argument) {
  const char* const arguments[] = {argument.c_str()};
  return ReadCommandTail(arguments).typed;
}

// Whether tarvek would cut an argument at a blank of it: one that no file or directory, named
// whole or as the argument's directory, explains.
bool CutAtABlank(const std::string& argument) {
  const char* const arguments[] = {argument.c_str()};
  const CommandTail tail = ReadCommandTail(arguments);
  for (std::size_t at = tail.text.find(' '); at != std::string::npos;
       at = tail.text.find(' ', at + 1)) {
    if (tail.Cuts(at)) return true;
  }
  return false;
}

// What follows the drive of a specification, when it names one.
std::string_view AfterDrive(std::string_view spec) {
  return spec.size() >= 2 && spec[1] == ':' ? spec.substr(2) : spec;
}

// The listing to be made: what its messages name.
struct Listing {
  std::string directory;  // as given
  std::string pattern;    // as given
  std::string spec;       // as tarvek takes it, its letters as typed
};

int ComplainOfRefusal(const Listing& listing, int number) {
  return Complain(listing.pattern.empty() ? listing.directory : listing.pattern, ErrorText(number));
}

// A listing that the file services refused, told with its error's text. A bad name that the
// current directory makes too long is told as such: when the same specification, written from
// the root, is taken, the directory is too deep for tarvek; when that is refused too, the name
// is bad.
int ComplainOfRefusedListing(const Listing& listing, int number) {
  if (number == kOutOfMemory) return Complain({}, ErrorText(number));
  if (!UsesCurrentDirectory(listing.spec)) return ComplainOfRefusal(listing, number);
  std::string current;
  if (dos::GetCurrentDirectory(dos::GetCurrentDrive(), current) != dos::Error::None) {
    return Complain(listing.directory,
                    "tarvek cannot name this directory: one above it cannot be read");
  }
  NormalizedPath fromRoot;
  if (number != kBadFileName ||
      TryNormalizePath("\\" + std::string(AfterDrive(listing.spec)), fromRoot)) {
    return ComplainOfRefusal(listing, number);
  }
  const std::string path = current.empty() ? "C:\\" : "C:\\" + current + "\\";
  return Complain(listing.directory, "too deep for tarvek: its path " + path + " has " +
                                         std::to_string(path.size()) +
                                         " characters, and a path from the root holds at most " +
                                         std::to_string(kMaxPathLength));
}

// Memory that cannot be had ends tarvek-dir with the error's text.
[[noreturn]] void EndWithFailure(const Failure& failure, std::source_location) {
  Complain({}, ErrorText(failure.number));
  std::exit(kFailure);
}

[[noreturn]] void OutOfMemory() {
  FatalError(kOutOfMemory);
}

// The host directory that DIRECTORY names as a program path (short names, a drive, '\\'), as
// tarvek resolves a specification; empty when it names none, or when tarvek refuses the path.
std::string ProgramDirectoryNamed(const std::string& directory) {
  const std::string spec = SpecificationOf(directory);
  // A name that tarvek would cut, or take for its help pages, is no program path.
  if (spec.empty() || spec.find('?') != std::string::npos || CutAtABlank(directory)) return {};
  HostLookup found;
  // A wildcard finds no entry.
  if (LookUpHostEntry(spec, found) || !found.entry.directory) return {};
  return found.entry.path;
}

// Enters DIRECTORY: the host directory of that path, else the one it names as a program path.
bool EnterDirectory(const std::string& directory) {
  if (::chdir(directory.c_str()) == 0) return true;
  const int hostRefusal = errno;
  const std::string programDirectory = ProgramDirectoryNamed(directory);
  if (!programDirectory.empty() && ::chdir(programDirectory.c_str()) == 0) return true;
  Complain(directory, std::strerror(hostRefusal));
  return false;
}

// "." and ".." name the directory itself and the one above it: no entries to act on.
bool IsDotEntry(const dos::SearchRecord& found) {
  return found.hostName == "." || found.hostName == "..";
}

int ListDirectory(const std::string& directory, const std::string& pattern) {
  if (!EnterDirectory(directory)) return kFailure;
  const Listing listing{directory, pattern, SpecificationOf(pattern)};
  const std::string& spec = listing.spec;
  if (spec.find('?') != std::string::npos) {
    return Complain(pattern, "'?' is no wildcard: tarvek shows its help pages for it; use '*'");
  }
  if (CutAtABlank(pattern)) {
    return Complain(pattern,
                    "tarvek cuts it at a blank: no file or directory has that name, blank and all");
  }
  std::string lines;
  std::string name;
  if (const Failure failure = TryFirstEntry(spec, dos::kDirectory, name)) {
    return ComplainOfRefusedListing(listing, failure.number);
  }
  // tarvek takes a missing directory as one without matching files; a listing of it is an
  // error.
  if (const dos::Error error = dos::GetExtendedError().code;
      name.empty() && error != dos::Error::None && error != dos::Error::NoMoreFiles) {
    return ComplainOfRefusal(listing, OpenFailureNumber(error));
  }
  while (!name.empty()) {
    if (!IsDotEntry(FoundEntry())) {
      lines += EntryLine(FoundEntry());
      lines += '\n';
    }
    if (const Failure failure = TryNextMatch(name)) {
      return ComplainOfRefusedListing(listing, failure.number);
    }
  }
  return Print(lines);
}

}  // namespace

int TarvekDir(int argc, const char* const* argv) {
  const ToolArguments arguments = ReadToolArguments(argc, argv);
  if (const std::optional<int> answered = AnswerCommonOptions(kProgram, arguments, kUsage, kVersion,
                                                              {kSuccess, kFailure, kFailure})) {
    return *answered;
  }
  const std::vector<std::string>& operands = arguments.operands;
  if (operands.size() > 2) {
    return Complain({},
                    "too many arguments: a directory and a pattern at most (quote the "
                    "pattern, or the shell expands it)");
  }
  SetFatalErrorHandler(EndWithFailure);
  std::set_new_handler(OutOfMemory);
  return ListDirectory(operands.empty() ? std::string(kCurrentDirectory) : operands[0],
                       operands.size() < 2 ? std::string() : operands[1]);
}

}  // namespace tarvek
