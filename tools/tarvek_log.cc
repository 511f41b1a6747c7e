#include "tools/tarvek_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "files/fatal_error.h"
#include "files/layer/code_page.h"
#include "files/layer/retry_interrupted.h"
#include "tools/finding_check.h"
#include "tools/host_text.h"
#include "tools/identical_groups.h"
#include "tools/log_findings.h"
#include "tools/tool_arguments.h"
#include "tools/tool_messages.h"

namespace tarvek {
namespace {

constexpr std::string_view kProgram = "tarvek-log";

enum ExitCode : int {
  kAllHold = 0,
  kSomeNoLongerHold = 1,
  kTrouble = 2,
};

constexpr std::string_view kUsage =
    R"(Usage: tarvek-log [-C DIR] [--json] [--groups] LOG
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
                 the current directory
      --json     one JSON object a line instead, with the keys kind, verdict,
                 a, b (host paths, null for none), a_program and b_program
      --groups   the groups of files that are identical as whole files
                 instead, one path a line and an empty line after each group;
                 with --json one {"identical": [...]} a line
  -h, --help     show this help and exit
      --version  show the version and exit

In a host path a backslash is shown as \\, and a control character or a byte
that is not UTF-8 as \xHH; printf '%b' gives the bytes back. In JSON a byte
that is not UTF-8 is the escape \udcHH, which Python's os.fsencode turns back
into it.

It only reads: nothing is deleted, moved, linked or written.

Exit status: 0 when every finding still holds, 1 when any is no-longer or gone,
2 after an error: a wrong command line, a log that cannot be read or is no
tarvek log, a file of a finding that cannot be read.
)";

constexpr std::string_view kVersion =
    "tarvek-log " TARVEK_VERSION "\n(c) 1994 by Quillmoor Software\n";

constexpr std::string_view kDirectoryOption = "-C";
constexpr std::size_t kReadLength = 64 * 1024;
constexpr std::string_view kColumnGap = "  ";
constexpr std::size_t kVerdictWidth = 19;  // "identical-but-title"
constexpr std::size_t kKindWidth = 9;      // "duplicate"

struct Arguments {
  ToolArguments common;
  bool json = false;
  bool groups = false;
  std::optional<std::string> directory;  // -C; none for the current directory
  std::string usageError;                // a fault of the command line but an unknown option
};

Arguments ReadArguments(int argc, const char* const* argv) {
  Arguments arguments;
  arguments.common = ReadToolArguments(argc, argv, [&](std::string_view option, int& index) {
    if (option == "--json") {
      arguments.json = true;
    } else if (option == "--groups") {
      arguments.groups = true;
    } else if (option == kDirectoryOption) {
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
  if (operands.empty()) {
    arguments.usageError = "no log named: give the log file that tarvek wrote";
  } else if (operands.size() > 1) {
    arguments.usageError = "too many arguments: one log at most";
  }
  return arguments;
}

// The finding being checked, for the end that the file services make when they refuse one of
// its paths. Set before each path is resolved.
struct CheckUnderWay {
  std::string logName;
  std::size_t line = 0;     // 0 while no finding is checked
  std::string programPath;  // in code page 850
};
CheckUnderWay underWay;

[[noreturn]] void EndRefusedCheck(int number, std::source_location) {
  if (underWay.line == 0) {
    Complain(kProgram, {}, ErrorText(number));
  } else {
    Complain(kProgram, underWay.logName,
             "line " + std::to_string(underWay.line) + ": " +
                 EscapedHostText(Utf8FromCp850(underWay.programPath)) + ": " +
                 std::string(ErrorText(number)));
  }
  std::exit(kTrouble);
}

// Memory that cannot be had ends the check as the file services' refusals do.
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

NamedFile NameFileOf(const std::string& programPath) {
  underWay.programPath = programPath;
  return NameFile(programPath);
}

std::string_view KindName(FindingKind kind) {
  return kind == FindingKind::Duplicate ? "duplicate" : "possible";
}

// How a name of a finding is shown: its host path, or the log's path when it names no file.
std::string ShownPath(const NamedFile& named, const std::string& programPath) {
  return EscapedHostText(named.file ? named.file->path : Utf8FromCp850(programPath));
}

// The characters of UTF-8 text, for the table's columns.
std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  const std::size_t characters = Characters(text);
  if (characters < width) out.append(width - characters, ' ');
  out += kColumnGap;
}

std::string Table(const std::vector<Checked>& checked) {
  std::vector<std::string> shownA;
  std::size_t widthA = 0;
  for (const Checked& c : checked) {
    shownA.push_back(ShownPath(c.a, c.finding->source));
    widthA = std::max(widthA, Characters(shownA.back()));
  }
  std::string out;
  for (std::size_t i = 0; i < checked.size(); ++i) {
    const Checked& c = checked[i];
    AppendPadded(out, VerdictName(c.verdict), kVerdictWidth);
    AppendPadded(out, KindName(c.finding->kind), kKindWidth);
    AppendPadded(out, shownA[i], widthA);
    out += ShownPath(c.b, c.finding->compare);
    out += '\n';
  }
  return out;
}

std::string JsonPath(const NamedFile& named) {
  return named.file ? JsonText(named.file->path) : std::string("null");
}

std::string JsonLines(const std::vector<Checked>& checked) {
  std::string out;
  for (const Checked& c : checked) {
    out += "{\"kind\": " + JsonText(KindName(c.finding->kind));
    out += ", \"verdict\": " + JsonText(VerdictName(c.verdict));
    out += ", \"a\": " + JsonPath(c.a);
    out += ", \"b\": " + JsonPath(c.b);
    out += ", \"a_program\": " + JsonText(Utf8FromCp850(c.finding->source));
    out += ", \"b_program\": " + JsonText(Utf8FromCp850(c.finding->compare));
    out += "}\n";
  }
  return out;
}

std::string GroupLines(const std::vector<Checked>& checked, bool json) {
  IdenticalGroups groups;
  for (const Checked& c : checked) {
    if (c.verdict == Verdict::Identical) groups.Join(*c.a.file, *c.b.file);
  }
  std::string out;
  for (const std::vector<std::string>& group : groups.Groups()) {
    if (json) {
      out += "{\"identical\": [";
      for (std::size_t i = 0; i < group.size(); ++i) {
        if (i > 0) out += ", ";
        out += JsonText(group[i]);
      }
      out += "]}\n";
    } else {
      for (const std::string& path : group) out += EscapedHostText(path) + '\n';
      out += '\n';
    }
  }
  return out;
}

int CheckLog(const Arguments& arguments) {
  const std::string& logName = arguments.common.operands.front();
  std::string bytes;
  if (const int error = ReadLogFile(logName, bytes); error != 0) {
    Complain(kProgram, logName, std::strerror(error));
    return kTrouble;
  }
  const LogReading reading = ReadLogFindings(bytes);
  if (reading.error) {
    const LogReadingError& error = *reading.error;
    Complain(kProgram, logName,
             (error.line == 0 ? "" : "line " + std::to_string(error.line) + ": ") + error.reason);
    return kTrouble;
  }
  if (arguments.directory && ::chdir(arguments.directory->c_str()) != 0) {
    Complain(kProgram, *arguments.directory, std::strerror(errno));
    return kTrouble;
  }
  underWay.logName = logName;
  std::vector<Checked> checked;
  checked.reserve(reading.findings.size());
  bool allHold = true;
  for (const LoggedFinding& finding : reading.findings) {
    underWay.line = finding.line;
    Checked c;
    c.finding = &finding;
    c.a = NameFileOf(finding.source);
    c.b = NameFileOf(finding.compare);
    const FindingCheck check = CheckFinding(finding.kind, c.a, c.b);
    if (check.troubleNumber != 0) {
      Complain(kProgram, check.troublePath, ErrorText(check.troubleNumber));
      return kTrouble;
    }
    c.verdict = check.verdict;
    allHold = allHold && c.verdict != Verdict::NoLonger && c.verdict != Verdict::Gone;
    checked.push_back(std::move(c));
  }
  underWay.line = 0;
  const std::string out = arguments.groups ? GroupLines(checked, arguments.json)
                          : arguments.json ? JsonLines(checked)
                                           : Table(checked);
  if (!PrintOut(kProgram, out)) return kTrouble;
  return allHold ? kAllHold : kSomeNoLongerHold;
}

}  // namespace

int TarvekLog(int argc, const char* const* argv) {
  const Arguments arguments = ReadArguments(argc, argv);
  if (arguments.common.help) return PrintOut(kProgram, kUsage) ? kAllHold : kTrouble;
  if (!arguments.common.badOption.empty()) {
    ComplainOfOption(kProgram, arguments.common.badOption);
    return kTrouble;
  }
  if (arguments.common.version) return PrintOut(kProgram, kVersion) ? kAllHold : kTrouble;
  if (!arguments.usageError.empty()) {
    ComplainOfUsage(kProgram, arguments.usageError);
    return kTrouble;
  }
  SetFatalErrorHandler(EndRefusedCheck);
  std::set_new_handler(OutOfMemory);
  return CheckLog(arguments);
}

}  // namespace tarvek
