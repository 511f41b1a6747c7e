#include "console/log_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/fatal_error.h"
#include "console/program_end.h"
#include "files/layer/dos.h"
#include "files/normalize_path.h"
#include "tests/support/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek {
namespace {

using test::ChildEnd;
using test::RunInChild;
using test::TempDir;

constexpr int kSkipExitCode = 77;
// The head of every log; '#' stands for a digit of the date or the time.
constexpr std::string_view kHeadShape = "TARVEK Log File ..... ##-##-#### ##:##:##\r\n\r\n";
constexpr std::size_t kHeadLength = 45;  // the header line and the empty line

// A finding line 40 bytes long: the 10-byte source path ends at column 26, 2 blanks of gap.
constexpr std::string_view kShortSource = "C:\\X\\A.MOD";
constexpr std::string_view kShortCompare = "C:\\X\\B.MOD";
const std::string kShortLine = "Duplicates....: C:\\X\\A.MOD  C:\\X\\B.MOD\r\n";

// Standard input from /dev/null, so that the console takes the stream routes.
void WithoutTerminal() {
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::dup2(null, STDIN_FILENO);
  ::close(null);
}

// Writes a note to standard output at once, in order with the program's own output.
void Note(const std::string& text) {
  (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

// Runs body in a child process whose working directory is dir.
ChildEnd InDirectory(const std::string& dir, const std::function<void()>& body) {
  return RunInChild([&] {
    WithoutTerminal();
    // The console's report, as the program has it from its start.
    SetFatalErrorHandler(ReportFatalError);
    if (::chdir(dir.c_str()) != 0) _exit(kSkipExitCode);
    body();
  });
}

void LogShortLines(int count, std::source_location where = std::source_location::current()) {
  for (int i = 0; i < count; ++i) {
    LogFinding(FindingKind::Duplicate, kShortSource, kShortCompare, where);
  }
}

std::string ShortLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += kShortLine;
  return lines;
}

// Whether text has the shape, '#' matching any digit.
bool HasShape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool matches = shape[i] == '#' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i];
    if (!matches) return false;
  }
  return true;
}

void ExpectHead(const std::string& log) {
  ASSERT_GE(log.size(), kHeadLength);
  EXPECT_TRUE(HasShape(log.substr(0, kHeadLength), kHeadShape)) << log;
}

// A log of an earlier run, `size` bytes long: its heading, then finding lines.
std::string OldLog(std::size_t size) {
  std::string log = "TARVEK Log File ..... 03-07-1994 21:15:42\r\n\r\n";
  while (log.size() < size) log += kShortLine;
  log.resize(size);
  return log;
}

// 1080 bytes, then the four bytes at 1081 to 1084, then a tail.
std::string WithSignature(std::string_view signature, std::size_t tail = 60) {
  return std::string(1080, '\x01') + std::string(signature) + std::string(tail, '\x02');
}

void ExpectReport(const ChildEnd& end, int number, const std::source_location& where) {
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exitCode, 255);
  EXPECT_EQ(end.output, ReportLine(number, PlaceOf(where)));
}

// The report line's text, whatever place it names.
void ExpectReportText(const ChildEnd& end, int number) {
  EXPECT_EQ(end.exitCode, 255);
  const std::string prefix =
      "\r\n" + std::string(ErrorText(number)) + " in module TARVEK12 at address ";
  ASSERT_EQ(end.output.substr(0, prefix.size()), prefix);
  // The place: four and four upper-case hexadecimal digits.
  const std::string_view place = std::string_view(end.output).substr(prefix.size());
  EXPECT_EQ(place.size(), 11u) << end.output;
  EXPECT_EQ(place.find_first_not_of("0123456789ABCDEF"), 4u) << end.output;
  EXPECT_EQ(place.substr(4, 1), ":");
  EXPECT_EQ(place.find_first_not_of("0123456789ABCDEF", 5), 9u) << end.output;
  EXPECT_EQ(place.substr(9), "\r\n");
}

TEST(LogFile, HoldsTheDatedHeaderAnEmptyLineAndOneZonedLinePerFinding) {
  TempDir dir;
  const ChildEnd end = InDirectory(dir.path(), [] {
    OpenLog("TARVEK.LOG");
    LogFinding(FindingKind::Duplicate, "C:\\MUSIC\\MODS\\A.MOD", "C:\\MUSIC\\MODS\\B.MOD");
    LogFinding(FindingKind::PossibleDuplicate, "C:\\MUSIC\\MODS\\ABCDEFGH.MOD",
               "C:\\MUSIC\\MODS\\XY.MOD");
    EndProgram(0);
  });
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(end.output, "");
  const std::string log = dir.ReadFileText("TARVEK.LOG");
  EXPECT_EQ(log.size(), 186u);
  ExpectHead(log);
  EXPECT_EQ(
      log.substr(kHeadLength),
      "Duplicates....: C:\\MUSIC\\MODS\\A.MOD       C:\\MUSIC\\MODS\\B.MOD\r\n"
      "Possible Dupes: C:\\MUSIC\\MODS\\ABCDEFGH.MOD              C:\\MUSIC\\MODS\\XY.MOD\r\n");
}

TEST(LogFile, ReplacesALongerExistingFileFoundByItsShortName) {
  TempDir dir;
  dir.WriteFile("old.log", OldLog(5000));
  const ChildEnd end = InDirectory(dir.path(), [] {
    OpenLog("OLD.LOG");
    LogShortLines(1);
    EndProgram(0);
  });
  EXPECT_EQ(end.exitCode, 0);
  const std::string log = dir.ReadFileText("old.log");
  ExpectHead(log);
  EXPECT_EQ(log.substr(kHeadLength), kShortLine);
}

TEST(LogFile, IsWrittenInWholeBlocksAndTheOldContentsStayUntilTheFirst) {
  TempDir dir;
  dir.WriteFile("TARVEK.LOG", OldLog(100));
  const std::string path = dir.Join("TARVEK.LOG");
  const ChildEnd end = InDirectory(dir.path(), [&] {
    const auto size = [&] { return std::to_string(std::filesystem::file_size(path)) + " "; };
    OpenLog("TARVEK.LOG");
    Note(size());
    LogShortLines(11);  // 485 bytes: all still held
    Note(size());
    LogShortLines(1);  // 525 bytes: its 513th byte sends out the first block
    Note(size());
    EndProgram(0);
  });
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(end.output, "100 100 512 ");
  // The twelfth line, split between the two blocks, is whole after the close.
  const std::string log = dir.ReadFileText("TARVEK.LOG");
  ExpectHead(log);
  EXPECT_EQ(log.substr(kHeadLength), ShortLines(12));
}

TEST(LogFile, ScreenDevicesPrintThroughTheScreensRules) {
  TempDir dir;
  // The source path ends at column 61, past the last zone that fits: the screen ends the line.
  const std::string longSource = "C:\\" + std::string(38, 'D') + "\\A.MOD";
  for (const char* device : {"SCRN:", "CONS:"}) {
    const ChildEnd end = InDirectory(dir.path(), [&] {
      StartConsole();
      OpenLog(device);
      LogShortLines(1);
      LogFinding(FindingKind::PossibleDuplicate, longSource, kShortCompare);
      EndProgram(0);
    });
    EXPECT_EQ(end.exitCode, 0) << device;
    ExpectHead(end.output);
    EXPECT_EQ(end.output.substr(kHeadLength), kShortLine + "Possible Dupes: " + longSource +
                                                  "\r\n" + std::string(kShortCompare) + "\r\n")
        << device;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(LogFile, AFatalErrorIsReportedBeforeTheLogIsClosedWithEveryLineInIt) {
  TempDir dir;
  const std::source_location where = std::source_location::current();
  const ChildEnd end = InDirectory(dir.path(), [&] {
    OpenLog("TARVEK.LOG");
    LogShortLines(3);
    FatalError(kIllegalFunctionCall, where);
  });
  ExpectReport(end, kIllegalFunctionCall, where);
  const std::string log = dir.ReadFileText("TARVEK.LOG");
  ExpectHead(log);
  EXPECT_EQ(log.substr(kHeadLength), ShortLines(3));
}

// The file size limit makes the disk full: writes past it take fewer bytes.
void LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kSkipExitCode);
}

// The front of text up to the end of its last whole line.
std::string WholeLines(std::string_view text) {
  return std::string(text.substr(0, text.rfind('\n') + 1));
}

// The blocks before the failing one stay, cut after their last whole line: a log never ends in a
// broken line.
TEST(LogFile, AFullDiskClosesTheLogAndKeepsTheWholeLinesBeforeTheFailingBlock) {
  TempDir dir;
  const std::source_location where = std::source_location::current();
  const ChildEnd end = InDirectory(dir.path(), [&] {
    LimitFileSize(1024);
    OpenLog("TARVEK.LOG");
    LogShortLines(40, where);  // 1645 bytes: the third block does not fit
    EndProgram(0);
  });
  ExpectReport(end, kDiskFull, where);
  const std::string log = dir.ReadFileText("TARVEK.LOG");
  ExpectHead(log);
  const std::string written = WholeLines(ShortLines(40).substr(0, 1024 - kHeadLength));
  EXPECT_EQ(log.substr(kHeadLength), written);
  EXPECT_GT(written.size(), 1024u - kHeadLength - 64) << "no more than the broken line is lost";
}

TEST(LogFile, AFailureWhileTheReportClosesTheLogIsReportedAtTheSamePlace) {
  TempDir dir;
  const std::source_location where = std::source_location::current();
  const ChildEnd end = InDirectory(dir.path(), [&] {
    LimitFileSize(100);
    OpenLog("TARVEK.LOG");
    LogShortLines(3);
    FatalError(kIllegalFunctionCall, where);
  });
  EXPECT_EQ(end.exitCode, 255);
  const ErrorPlace place = PlaceOf(where);
  EXPECT_EQ(end.output, ReportLine(kIllegalFunctionCall, place) + ReportLine(kDiskFull, place));
  const std::string log = dir.ReadFileText("TARVEK.LOG");
  EXPECT_LE(log.size(), 100u);
  EXPECT_EQ(log, WholeLines(log));
}

TEST(LogFile, AFailureAtTheNormalEndsCloseIsAFatalError) {
  TempDir dir;
  const ChildEnd end = InDirectory(dir.path(), [&] {
    LimitFileSize(100);
    OpenLog("TARVEK.LOG");
    LogShortLines(3);
    EndProgram(0);
  });
  ExpectReportText(end, kDiskFull);
}

// The program's directory for a host directory right under /tmp, as the log names its files.
std::string ProgramPathOf(const std::string& hostDirectory) {
  std::string name = std::filesystem::path(hostDirectory).filename();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "C:\\TMP\\" + name + "\\";
}

TEST(LogFile, IsCompleteOnDiskWhenTheProgramIsTerminated) {
  TempDir dir;
  const std::string module = WithSignature("M.K.", 3000);
  for (const char* name : {"A.MOD", "B.MOD", "C.MOD"}) dir.WriteFile(name, module);
  // Standard input is a pipe with nothing in it: the first key poll, right after the first
  // finding is logged, waits on it.
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    for (const int end : {input[0], input[1], output[0], output[1]}) ::close(end);
    if (::chdir(dir.path().c_str()) == 0) {
      ::execl(TARVEK_BINARY, TARVEK_BINARY, "*.MOD", "*.MOD", "DUPS.LOG", nullptr);
    }
    _exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  // The screen's stream is written out before every read of standard input.
  const std::string shown = ProgramPathOf(dir.path()) + "B.MOD\r\n";
  std::string screen;
  char buffer[4096];
  while (screen.find(shown) == std::string::npos) {
    pollfd readable{output[0], POLLIN, 0};
    if (::poll(&readable, 1, 10000) <= 0) break;
    const ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n <= 0) break;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(screen.find(shown), std::string::npos) << screen;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(input[1]);
  ::close(output[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  const std::string log = dir.ReadFileText("DUPS.LOG");
  ExpectHead(log);
  const std::string path = ProgramPathOf(dir.path());
  EXPECT_EQ(log.substr(kHeadLength), "Duplicates....: " + path + "A.MOD" +
                                         std::string(14 - (21 + path.size()) % 14, ' ') + path +
                                         "B.MOD\r\n");
}

struct OpenFailure {
  const char* logName;
  int number;
};

TEST(OpenLog, RefusesNamesThatNameNoFileItCanWrite) {
  TempDir dir;
  dir.MakeDirectory("LOGDIR");
  dir.WriteFile("X.LOG", "kept");
  const OpenFailure cases[] = {
      {"B*.MOD", kBadFileName},
      {"LOG?.TXT", kBadFileName},
      {" X.LOG", kBadFileName},  // a component beginning with a blank
      {"LOGDIR\\A*\\X.LOG",
       kPathNotFound},  // a wildcard before the last component names no directory
      {"NODIR\\X.LOG", kPathNotFound},
      {"Q:X.LOG", kDeviceUnavailable},
      {"LOGDIR", kPathFileAccessError},  // a directory of that name
      {"KYBD:", kBadFileMode},
      {"KYBD:ANY", kBadFileMode},
      {"PIPE:", kFeatureRemoved},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.logName);
    const std::source_location where = std::source_location::current();
    ExpectReport(InDirectory(dir.path(), [&] { OpenLog(c.logName, where); }), c.number, where);
  }
  EXPECT_EQ(dir.ReadFileText("X.LOG"), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir.Join("LOG_.TXT")));
}

TEST(OpenLog, RefusesAFileAlreadyOpenForWriting) {
  TempDir dir;
  const std::source_location where = std::source_location::current();
  const ChildEnd end = InDirectory(dir.path(), [&] {
    OpenLog("TARVEK.LOG");
    OpenLog(".\\tarvek.log", where);
  });
  ExpectReport(end, kFileAlreadyOpen, where);
}

TEST(OpenLog, AModuleThatTheShellsExpansionMadeTheLogIsLeftAsItIs) {
  // "tarvek *.MOD" in a directory of three modules names the third one as the log.
  TempDir dir;
  const std::string module = WithSignature("M.K.", 3000);
  for (const char* name : {"A.MOD", "B.MOD", "C.MOD"}) dir.WriteFile(name, module);
  const test::ProgramResult result = test::RunProgram({"A.MOD", "B.MOD", "C.MOD"}, dir.path());
  EXPECT_EQ(result.exitCode, 255);
  const std::string report = "\r\nFile already exists in module TARVEK12 at address ";
  EXPECT_EQ(result.output.substr(0, report.size()), report);
  EXPECT_EQ(dir.ReadFileText("C.MOD"), module);
}

// How a run of the built program ended, for the report checks.
ChildEnd EndOf(const test::ProgramResult& run) {
  return {run.exitCode, run.signal, run.output};
}

// The bytes and the modification time of a file.
struct FileState {
  std::string bytes;
  timespec modified{};
  bool operator==(const FileState& other) const {
    return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

FileState StateOf(const TempDir& dir, const char* name) {
  struct stat info {};
  ::stat(dir.Join(name).c_str(), &info);
  return {dir.ReadFileText(name), info.st_mtim};
}

// A run in a directory without modules ends as one whose specification matched nothing.
constexpr int kNoMatchExitCode = 1;

// A run of the built program with this log name in a directory without modules: a log it may
// replace holds the heading after the run; any other file is left as it was.
TEST(OpenLog, ReplacesOnlyAnEmptyFileOrALogOfItsOwn) {
  struct Case {
    const char* what;
    std::string content;
    bool replaced;
  };
  const Case cases[] = {
      {"empty file", "", true},
      {"old log", OldLog(700), true},
      {"the heading's label alone", "TARVEK Log File ..... ", true},
      {"module", WithSignature("M.K.", 3000), false},
      {"XM-style module", "Extended Module: song\x1a" + std::string(300, '\x01'), false},
      {"text", "notes on the collection\n", false},
      {"one byte", "T", false},
      {"the label cut short", "TARVEK Log File .....", false},
      {"the label in lower case", "tarvek log file ..... 03-07-1994 21:15:42\r\n", false},
      {"the label after a blank", " TARVEK Log File ..... ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.WriteFile("target.mod", c.content);
    const timespec old[2] = {{100000, 0}, {100000, 0}};  // access and modification, 1970
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.Join("target.mod").c_str(), old, 0), 0);
    const FileState before = StateOf(dir, "target.mod");
    const test::ProgramResult run = test::RunProgram({"*.XM", "*.XM", "target.mod"}, dir.path());
    if (c.replaced) {
      EXPECT_EQ(run.exitCode, kNoMatchExitCode) << run.output;
      EXPECT_TRUE(HasShape(dir.ReadFileText("target.mod"), kHeadShape));
    } else {
      // The report is all there is: nothing of the run is shown, nothing written.
      ExpectReportText(EndOf(run), kFileAlreadyExists);
      EXPECT_TRUE(StateOf(dir, "target.mod") == before);
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"target.mod"});
  }
}

// The devices that a last component names are no files to check: the log goes to them as ever.
TEST(OpenLog, DeviceNamesAreUnaffectedByTheReplacementRule) {
  TempDir dir;
  const test::ProgramResult nul = test::RunProgram({"*.XM", "*.XM", "nul"}, dir.path());
  EXPECT_EQ(nul.exitCode, kNoMatchExitCode) << nul.output;
  const test::ProgramResult con = test::RunProgram({"*.XM", "*.XM", "con.log"}, dir.path());
  EXPECT_EQ(con.exitCode, kNoMatchExitCode) << con.output;
  EXPECT_TRUE(HasShape(con.output.substr(0, kHeadLength), kHeadShape)) << con.output;
  EXPECT_TRUE(dir.Names().empty());
}

// A file that cannot be read cannot be checked, so it is never replaced: the refusal's error.
TEST(OpenLog, AFileThatCannotBeReadIsNeverReplaced) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string content = "write-only notes\n";
  dir.WriteFile("NOTES.TXT", content);
  // The unprivileged user may write the file but not read it.
  ASSERT_EQ(::chown(dir.Join("NOTES.TXT").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir.Join("NOTES.TXT").c_str(), 0200), 0);
  const FileState before = StateOf(dir, "NOTES.TXT");
  test::RunOptions options;
  options.arguments = {"*.XM", "*.XM", "NOTES.TXT"};
  options.workingDirectory = dir.path();
  options.prefix = test::kAsNobody;
  const test::ProgramResult run = test::RunProgram(options);
  ExpectReportText(EndOf(run), kPathFileAccessError);
  EXPECT_TRUE(StateOf(dir, "NOTES.TXT") == before);
}

TEST(OpenLog, AReadOnlyFileIsAnAccessError) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  dir.WriteFile("RO.LOG", "kept");
  ::chmod(dir.Join("RO.LOG").c_str(), 0444);
  const std::source_location where = std::source_location::current();
  const ChildEnd end = InDirectory(dir.path(), [&] {
    const gid_t nogroup = 65534;
    const uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) {
      _exit(kSkipExitCode);
    }
    OpenLog("RO.LOG", where);
  });
  if (end.exitCode == kSkipExitCode) GTEST_SKIP() << "cannot become nobody";
  ExpectReport(end, kPathFileAccessError, where);
  EXPECT_EQ(dir.ReadFileText("RO.LOG"), "kept");
}

TEST(OpenLog, NoFreeHandleIsTooManyFiles) {
  TempDir dir;
  const std::source_location where = std::source_location::current();
  dir.WriteFile("SEEN.LOG", "");
  const ChildEnd end = InDirectory(dir.path(), [&] {
    // The directories are read while handles are still free, as they would be in a run.
    dos::Handle seen = 0;
    if (dos::Open(NormalizePath("SEEN.LOG").path, dos::Access::Read, seen) != dos::Error::None) {
      _exit(kSkipExitCode);
    }
    dos::Close(seen);
    // The lowest free descriptor becomes the limit, so the next open finds no handle.
    const int probe = ::dup(STDIN_FILENO);
    ::close(probe);
    const rlimit limit{static_cast<rlim_t>(probe), static_cast<rlim_t>(probe)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(kSkipExitCode);
    OpenLog("TARVEK.LOG", where);
  });
  ExpectReport(end, kTooManyFiles, where);
}

TEST(OpenLog, APrinterPortTheHostLacksIsUnavailable) {
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "this host has /dev/lp0";
  TempDir dir;
  const std::source_location where = std::source_location::current();
  ExpectReport(InDirectory(dir.path(), [&] { OpenLog("LPT1:", where); }), kDeviceUnavailable,
               where);
}

// Makes dir read-only in a mount namespace of the child's own; the child's working directory
// is then dir on that mount.
void MountReadOnly(const std::string& dir) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0 ||
      ::chdir(dir.c_str()) != 0) {
    _exit(kSkipExitCode);
  }
}

TEST(OpenLog, OnAWriteProtectedDiskIsPermissionDenied) {
  TempDir dir;
  const std::string old = OldLog(300);
  dir.WriteFile("OLD.LOG", old);
  // A new log cannot be created there.
  const std::source_location where = std::source_location::current();
  ChildEnd end = InDirectory(dir.path(), [&] {
    MountReadOnly(dir.path());
    OpenLog("NEW.LOG", where);
  });
  if (end.exitCode == kSkipExitCode) GTEST_SKIP() << "cannot mount a read-only file system";
  ExpectReport(end, kPermissionDenied, where);
  // An existing one opens, as on a write-protected disk, and fails at its first write.
  end = InDirectory(dir.path(), [&] {
    MountReadOnly(dir.path());
    OpenLog("OLD.LOG");
    LogShortLines(1);
    CloseLog(where);
  });
  ExpectReport(end, kPermissionDenied, where);
  EXPECT_EQ(dir.ReadFileText("OLD.LOG"), old);
  EXPECT_FALSE(std::filesystem::exists(dir.Join("NEW.LOG")));
}

}  // namespace
}  // namespace tarvek
