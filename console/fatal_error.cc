#include "console/fatal_error.h"

#include <chrono>
#include <thread>
#include <type_traits>

#include "console/console.h"
#include "console/program_end.h"
#include "console/terminal_text.h"
#include "files/layer/dos.h"

namespace tarvek {
namespace {

struct ErrorEntry {
  int number;
  std::string_view text;
};

constexpr ErrorEntry kErrorTable[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOutOfMemory, "Out of memory"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kFileAlreadyExists, "File already exists"},
    {kDiskFull, "Disk full"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
    {kFeatureRemoved, "Feature removed"},
};

constexpr std::string_view kUnprintableError = "Unprintable error";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kModuleName = "TARVEK12";
constexpr std::string_view kExitPrompt = "Press any key to return to system";
constexpr int kFatalExitCode = 255;
// Long enough that a key still held from the run is taken by the flush, not by the prompt.
constexpr std::chrono::milliseconds kPromptPause{300};

constexpr uint32_t kFnvOffsetBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

// How far the fatal path has come; a fatal error met on the way is handled by the stage.
enum class FatalStage { None, Reporting, Closing, Ending };

FatalStage stage = FatalStage::None;
ErrorPlace reportPlace;

static_assert(std::is_convertible_v<decltype(&ReportFatalError), FatalErrorHandler>,
              "the report is a handler of FatalError");

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void AppendHex4(std::string& text, uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
}

// The report line through direct console output, so that it stands where the screen's text
// ends; and for standard error a line that names what failed and why, which its reader sees
// whatever the screen shows, once the terminal is given back where the screen is drawn there.
void Report(const Failure& failure, ErrorPlace place) {
  WriteDirect(ReportLine(failure.number, place));
  std::string line(ErrorText(failure.number));
  if (const std::string detail = FailureDetail(failure); !detail.empty()) {
    line += ": ";
    line += EscapedControls(detail);
  }
  WarnOnStandardError(line);
}

void ExitPrompt() {
  WriteDirect(std::string(kLineEnd) + std::string(kExitPrompt));
  std::this_thread::sleep_for(kPromptPause);
  FlushKeyboard();
  // Every file is closed by now: no commit comes before the wait.
  (void)WaitForKey();
  FlushKeyboard();
  WriteDirect(kLineEnd);
}

}  // namespace

std::string_view ErrorText(int number) {
  for (const ErrorEntry& entry : kErrorTable) {
    if (entry.number == number) return entry.text;
  }
  return kUnprintableError;
}

ErrorPlace PlaceOf(const std::source_location& where) {
  // FNV-1a over the file's base name, folded to 16 bits: the same number on every build
  // machine, whatever directory the sources were compiled in.
  uint32_t hash = kFnvOffsetBasis;
  for (const char c : BaseName(where.file_name())) {
    hash = (hash ^ static_cast<uint8_t>(c)) * kFnvPrime;
  }
  return ErrorPlace{static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
                    static_cast<uint16_t>(where.line())};
}

std::string ReportText(int number, ErrorPlace place) {
  std::string text(ErrorText(number));
  text += " in ";
  text += "module ";
  text += kModuleName;
  text += " at address ";
  AppendHex4(text, place.block);
  text += ':';
  AppendHex4(text, place.offset);
  return text;
}

std::string ReportLine(int number, ErrorPlace place) {
  return std::string(kLineEnd) + ReportText(number, place) + std::string(kLineEnd);
}

void ReportFatalError(const Failure& failure, std::source_location where) {
  if (stage == FatalStage::Closing) {
    // A file that could not be closed: its failure is reported at the place of the first
    // report, and nothing is closed any more but the layer's own handles.
    stage = FatalStage::Ending;
    Report(failure, reportPlace);
    dos::CloseAll();
    LeaveProgram(kFatalExitCode);
  }
  // A failure while the report is written or while the prompt waits ends the program at once.
  if (stage != FatalStage::None) LeaveProgram(kFatalExitCode);

  stage = FatalStage::Reporting;
  reportPlace = PlaceOf(where);
  Report(failure, reportPlace);
  stage = FatalStage::Closing;
  CloseEveryFile();
  stage = FatalStage::Ending;
  if (AtConsole()) ExitPrompt();
  LeaveProgram(kFatalExitCode);
}

}  // namespace tarvek
