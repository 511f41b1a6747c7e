#include "tools/tarvek_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "console/fatal_error.h"
#include "files/fatal_error.h"
#include "files/layer/code_page.h"
#include "files/layer/retry_interrupted.h"
#include "files/normalize_path.h"
#include "tools/finding_check.h"
#include "tools/finding_lines.h"
#include "tools/group_lines.h"
#include "tools/host_text.h"
#include "tools/identical_groups.h"
#include "tools/log_findings.h"
#include "tools/report_form.h"
#include "tools/tool_arguments.h"
#include "tools/tool_messages.h"
#include "tools/two_views.h"

namespace tarvek {
namespace {

constexpr std::string_view kProgram = "tarvek-log";

enum ExitCode : int {
  kAllHold = 0,
  kSomeNoLongerHold = 1,
  kTrouble = 2,
};

constexpr std::string_view kUsage =
    R"(Usage: tarvek-log [-C DIR] [--json] [--groups] [-0] LOG
Check every finding of a tarvek log against the files as they are now: both of
its paths are resolved as tarvek resolves them, from DIR, the directory the run
was made in (the current directory by default), and both files are read again,
whole. Each finding gets a verdict:

  identical            a duplicate whose files are equal, byte for byte
  identical-but-title  a possible duplicate whose files are equal but for the
                       20 bytes of the song title
  header-only          the first 4096 bytes still relate as logged, but the
                       files differ after them or in size: no copies
  no-longer            both files are there, but they no longer relate as
                       logged (or both names now lead to one file)
  gone                 a path names no file

It prints one line a finding: the verdict, the kind (duplicate or possible) and
the host paths of both files (a path that names no file as the log has it).

  -C DIR         resolve the log's paths from DIR; LOG itself is named from
                 the current directory. Without -C, the directory that the
                 relative paths are resolved from is told on standard error
      --json     one JSON object a line instead, with the keys kind, verdict,
                 a, b (host paths, null for none), a_program and b_program
      --groups   the groups of files that are identical as whole files
                 instead, one path a line and an empty line after each group;
                 with --json one {"identical": [...]} a line
  -0, --null     the groups instead as the paths' own bytes, each ended by a
                 NUL and each group by one more NUL, for xargs -0
  -h, --help     show this help and exit
      --version  show the version and exit

The table and the text of --groups are for reading: in a host path a backslash
is shown as \\, a control character, a bidirectional control or a byte that is
not UTF-8 as \xHH, and in the table a blank beside another or at either end of
a path as \x20; printf '%b' gives the bytes back. JSON is for names in UTF-8:
a byte that is not UTF-8 is the escape \udcHH, which Python's os.fsencode turns
back into it and jq does not. To act on the files from a script, use -0.

It only reads: nothing is deleted, moved, linked or written.

A log that ends inside a line, left by a run that did not finish, is checked
up to that line.

Exit status: 0 when every finding still holds, 1 when any is no-longer or gone,
2 after an error: a wrong command line, a log that cannot be read or is no
tarvek log; also, once the rest is printed, a finding with a path that tarvek
refuses or a file that cannot be read (told on standard error and left out) and
a log that ends inside a line.
)";

constexpr std::string_view kVersion =
    "tarvek-log " TARVEK_VERSION "\n(c) 1994 by Quillmoor Software\n";

constexpr std::string_view kDirectoryOption = "-C";
constexpr std::size_t kReadLength = 64 * 1024;

struct Arguments {
  ToolArguments common;
  ReportForm form;
  std::optional<std::string> directory;  // -C; none for the current directory
  std::string usageError;                // a fault of the command line but an unknown option
};

Arguments ReadArguments(int argc, const char* const* argv) {
  Arguments arguments;
  arguments.common = ReadToolArguments(argc, argv, [&](std::string_view option, int& index) {
    if (ReadReportOption(option, arguments.form)) return true;
    if (option == kDirectoryOption) {
      if (index + 1 < argc) {
        arguments.directory = argv[++index];
      } else if (arguments.usageError.empty()) {
        arguments.usageError = "option '-C' needs a directory: the one the run was made in";
      }
    } else if (option.starts_with(kDirectoryOption)) {
      arguments.directory = option.substr(kDirectoryOption.size());
    } else {
      return false;
    }
    return true;
  });
  const std::vector<std::string>& operands = arguments.common.operands;
  if (!arguments.usageError.empty()) return arguments;
  arguments.usageError = SettleReportForm(arguments.form);
  if (!arguments.usageError.empty()) return arguments;
  if (operands.empty()) {
    arguments.usageError = "no log named: give the log file that tarvek wrote";
  } else if (operands.size() > 1) {
    arguments.usageError = "too many arguments: one log at most";
  }
  return arguments;
}

// A path of a finding that tarvek refuses, told with the log's line, the error's text and the
// rule that refused it.
void ComplainOfRefusedPath(const std::string& logName, std::size_t line,
                           const std::string& programPath, const Failure& failure) {
  std::string message = "line " + std::to_string(line) + ": " +
                        EscapedHostText(Utf8FromCp850(programPath)) + ": " +
                        std::string(ErrorText(failure.number));
  if (!failure.reason.empty()) message += ": " + EscapedHostText(failure.reason);
  Complain(kProgram, logName, message);
}

// Memory that cannot be had ends the check with the error's text.
[[noreturn]] void EndWithFailure(const Failure& failure, std::source_location) {
  Complain(kProgram, {}, ErrorText(failure.number));
  std::exit(kTrouble);
}

[[noreturn]] void OutOfMemory() {
  FatalError(kOutOfMemory);
}

// Reads the log given by its host path; 0 or the host's errno. A file that does not begin as a
// log is not read beyond its front.
int ReadLogFile(const std::string& path, std::string& bytes) {
  const int fd =
      dos::RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) return errno;
  std::array<char, kReadLength> buffer;
  int error = 0;
  for (;;) {
    const ssize_t got =
        dos::RetryInterrupted([&] { return ::read(fd, buffer.data(), buffer.size()); });
    if (got < 0) error = errno;
    if (got <= 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
    if (!MayBeginLog(bytes)) break;
  }
  ::close(fd);
  return error;
}

// One finding with what its names reach now and its verdict.
struct Checked {
  const LoggedFinding* finding = nullptr;
  NamedFile a;
  NamedFile b;
  Verdict verdict = Verdict::Gone;
};

// How a finding is printed: its files by their host paths, or where one names no file by the
// log's path.
ShownFinding ShownFindingOf(const Checked& c) {
  ShownFinding shown;
  shown.kind = c.finding->kind;
  shown.verdict = c.verdict;
  if (c.a.file) shown.a = c.a.file->path;
  if (c.b.file) shown.b = c.b.file->path;
  shown.aProgram = Utf8FromCp850(c.finding->source);
  shown.bProgram = Utf8FromCp850(c.finding->compare);
  return shown;
}

// The findings, each pair of identical files whose files may be two views of one file warned
// of first.
std::string FindingOutput(const Arguments& arguments, const std::string& logName,
                          const std::vector<Checked>& checked) {
  ViewCheck views;
  std::vector<ShownFinding> shown;
  shown.reserve(checked.size());
  for (const Checked& c : checked) {
    shown.push_back(ShownFindingOf(c));
    if (c.verdict != Verdict::Identical) continue;
    if (const std::optional<std::string> warning = views.PairWarning(*c.a.file, *c.b.file)) {
      Complain(kProgram, logName, "line " + std::to_string(c.finding->line) + ": " + *warning);
    }
  }
  return arguments.form.json ? FindingJsonLines(shown) : FindingTable(shown);
}

// The groups of identical files, each group that may hold two views of one file warned of
// first.
std::string GroupOutput(GroupForm form, const std::string& logName,
                        const std::vector<Checked>& checked) {
  IdenticalGroups groups;
  for (const Checked& c : checked) {
    if (c.verdict == Verdict::Identical) groups.Join(*c.a.file, *c.b.file);
  }
  const std::vector<std::vector<dos::HostEntry>> identical = groups.Groups();
  ViewCheck views;
  for (const std::vector<dos::HostEntry>& group : identical) {
    if (const std::optional<std::string> warning = views.GroupWarning(group)) {
      Complain(kProgram, logName, *warning);
    }
  }
  return GroupLines(identical, form);
}

// The log of the command line, read and split into its findings; none after a refusal, which
// is told.
std::optional<LogReading> ReadLog(const std::string& logName) {
  std::string bytes;
  if (const int error = ReadLogFile(logName, bytes); error != 0) {
    Complain(kProgram, logName, std::strerror(error));
    return std::nullopt;
  }
  LogReading reading = ReadLogFindings(bytes);
  if (reading.error) {
    const LogReadingError& error = *reading.error;
    Complain(kProgram, logName,
             (error.line == 0 ? "" : "line " + std::to_string(error.line) + ": ") + error.reason);
    return std::nullopt;
  }
  return reading;
}

// The directory that relative paths resolve from, as the notes name it.
std::string WorkingDirectoryText() {
  const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  if (!path) return "the current directory";
  return EscapedHostText(path.get()) + ", the current directory";
}

// Tells once, where -C does not name the run's directory, which directory the log's relative
// paths are resolved from; true when the log holds one.
bool NoteRelativePaths(const Arguments& arguments, const std::string& logName,
                       const std::vector<LoggedFinding>& findings) {
  if (arguments.directory) return false;
  const bool relative = std::any_of(findings.begin(), findings.end(), [](const auto& finding) {
    return UsesCurrentDirectory(finding.source) || UsesCurrentDirectory(finding.compare);
  });
  if (relative) {
    Complain(kProgram, logName,
             "its relative paths are resolved from " + WorkingDirectoryText() +
                 " (-C names the directory the run was made in)");
  }
  return relative;
}

// The findings of a log, checked in its order.
struct CheckedLog {
  std::vector<Checked> checked;  // each finding whose check could be made
  bool allHold = true;           // each of them still holds
  bool trouble = false;          // a finding could not be checked, which was told
  // Of every finding, those left out as well: some relative path was looked up, not refused,
  // and some relative path looked up names a file.
  bool relativePathLookedUp = false;
  bool relativePathNamesAFile = false;
};

// Checks every finding: a finding with a path that tarvek refuses, or a file that cannot be
// read, is told on its line and left out, and the others are checked all the same.
CheckedLog CheckFindings(const std::string& logName, const std::vector<LoggedFinding>& findings) {
  CheckedLog log;
  log.checked.reserve(findings.size());
  for (const LoggedFinding& finding : findings) {
    Checked c;
    c.finding = &finding;
    const auto named = [&](const std::string& path, NamedFile& file) {
      const Failure failure = NameFile(path, file);
      if (failure) {
        ComplainOfRefusedPath(logName, finding.line, path, failure);
      } else if (UsesCurrentDirectory(path)) {
        log.relativePathLookedUp = true;
        log.relativePathNamesAFile = log.relativePathNamesAFile || file.file.has_value();
      }
      return !failure;
    };
    if (!named(finding.source, c.a) || !named(finding.compare, c.b)) {
      log.trouble = true;
      continue;
    }
    const FindingCheck check = CheckFinding(finding.kind, c.a, c.b);
    if (check.troubleNumber != 0) {
      Complain(kProgram, logName,
               "line " + std::to_string(finding.line) + ": " + EscapedHostText(check.troublePath) +
                   ": " + std::string(ErrorText(check.troubleNumber)));
      log.trouble = true;
      continue;
    }
    c.verdict = check.verdict;
    log.allHold = log.allHold && c.verdict != Verdict::NoLonger && c.verdict != Verdict::Gone;
    log.checked.push_back(std::move(c));
  }
  return log;
}

int CheckLog(const Arguments& arguments) {
  const std::string& logName = arguments.common.operands.front();
  const std::optional<LogReading> reading = ReadLog(logName);
  if (!reading) return kTrouble;
  if (arguments.directory && ::chdir(arguments.directory->c_str()) != 0) {
    Complain(kProgram, *arguments.directory, std::strerror(errno));
    return kTrouble;
  }
  const bool relative = NoteRelativePaths(arguments, logName, reading->findings);
  const CheckedLog log = CheckFindings(logName, reading->findings);
  // Only what was looked up can tell that the directory is the wrong one: a refusal is told on
  // its line, and a file that cannot be read is still a file named.
  if (relative && log.relativePathLookedUp && !log.relativePathNamesAFile) {
    Complain(kProgram, logName,
             "none of its relative paths names a file from " + WorkingDirectoryText() +
                 ": give -C the directory the run was made in");
  }
  const std::string out = arguments.form.groupForm
                              ? GroupOutput(*arguments.form.groupForm, logName, log.checked)
                              : FindingOutput(arguments, logName, log.checked);
  if (!PrintOut(kProgram, out)) return kTrouble;
  if (reading->cutInside != 0) {
    Complain(kProgram, logName,
             "the log ends inside line " + std::to_string(reading->cutInside) +
                 ": the run that wrote it did not finish, or is still under way; the whole "
                 "lines before it were checked");
    return kTrouble;
  }
  if (log.trouble) return kTrouble;
  return log.allHold ? kAllHold : kSomeNoLongerHold;
}

}  // namespace

int TarvekLog(int argc, const char* const* argv) {
  const Arguments arguments = ReadArguments(argc, argv);
  if (const std::optional<int> answered = AnswerCommonOptions(
          kProgram, arguments.common, kUsage, kVersion, {kAllHold, kTrouble, kTrouble})) {
    return *answered;
  }
  if (!arguments.usageError.empty()) {
    ComplainOfUsage(kProgram, arguments.usageError);
    return kTrouble;
  }
  SetFatalErrorHandler(EndWithFailure);
  std::set_new_handler(OutOfMemory);
  return CheckLog(arguments);
}

}  // namespace tarvek
