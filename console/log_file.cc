#include "console/log_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "console/console.h"
#include "console/file_channels.h"
#include "console/file_target.h"
#include "console/log_commit.h"
#include "console/log_time.h"
#include "console/utf8_glyphs.h"
#include "files/error_numbers.h"
#include "files/fatal_error.h"
#include "files/layer/code_page.h"
#include "files/layer/dos.h"
#include "files/normalize_path.h"

namespace tarvek {
namespace {

using dos::Error;

constexpr std::size_t kLogBlockSize = 512;

// --- Device names --------------------------------------------------------------------------------

// A log name of at least five characters whose fifth is a colon names a device by its first
// four; what follows the colon is ignored.
constexpr std::size_t kDeviceNameLength = 4;
constexpr char kDeviceColon = ':';

enum class DeviceOutcome { Screen, Port, BadMode, Removed };

struct LogDeviceName {
  std::string_view name;
  DeviceOutcome outcome;
};

constexpr LogDeviceName kLogDevices[] = {
    {"SCRN", DeviceOutcome::Screen},  {"CONS", DeviceOutcome::Screen},
    {"LPT1", DeviceOutcome::Port},    {"LPT2", DeviceOutcome::Port},
    {"LPT3", DeviceOutcome::Port},    {"COM1", DeviceOutcome::Port},
    {"COM2", DeviceOutcome::Port},    {"KYBD", DeviceOutcome::BadMode},
    {"PIPE", DeviceOutcome::Removed},
};

const LogDeviceName* DeviceNamed(std::string_view logName) {
  if (logName.size() <= kDeviceNameLength || logName[kDeviceNameLength] != kDeviceColon) {
    return nullptr;
  }
  const std::string_view name = logName.substr(0, kDeviceNameLength);
  for (const LogDeviceName& device : kLogDevices) {
    if (device.name == name) return &device;
  }
  return nullptr;
}

// --- The writer ----------------------------------------------------------------------------------

// The log's bytes on their way out: held in a 512-byte buffer and written as whole blocks, the
// old contents of the file cut away just before the first write.
class LogWriter final : public ByteSink {
 public:
  void Start(dos::Handle handle, bool device) {
    handle_ = handle;
    device_ = device;
    cutPending_ = !device;
    count_ = 0;
    fileLength_ = 0;
    lineEnd_ = 0;
  }

  void Put(std::string_view bytes) override {
    for (const char byte : bytes) {
      if (count_ == kLogBlockSize) WriteOut();
      buffer_[count_++] = static_cast<uint8_t>(byte);
    }
  }

  // Writes what the buffer holds, cutting first when the cut is still pending.
  void WriteOut() {
    if (cutPending_) {
      std::size_t written = 0;
      const Error error = dos::Write(handle_, {}, written);
      if (error != Error::None) Fail(TransferFailureNumber(error), error);
      cutPending_ = false;
    }
    if (count_ == 0) return;
    std::size_t written = 0;
    const Error error = dos::Write(handle_, std::span(buffer_.data(), count_), written);
    if (error != Error::None) Fail(TransferFailureNumber(error), error);
    // A device that takes fewer bytes failed; a disk that takes fewer is full.
    if (written < count_) {
      if (!device_) CutAfterLastWholeLine(written);
      Fail(device_ ? kDeviceIoError : kDiskFull, Error::None);
    }
    NoteWritten(count_);
    count_ = 0;
  }

  // Writes out what the buffer holds and commits it to the disk: the file then holds every line
  // logged so far, whatever ends the program next. The commit is made by a helper process, while
  // the program waits for it through `awaitDone`; false when that gave up (a key came first).
  bool WriteOutAndCommit(const std::function<bool(int)>& awaitDone);

  // Writes out the rest and closes the file.
  void Finish() {
    WriteOut();
    const Error error = dos::Close(handle_);
    if (error != Error::None) Fail(TransferFailureNumber(error), error, false);
  }

  bool device() const { return device_; }

 private:
  // Keeps the file's length and the end of its last whole line up to date.
  void NoteWritten(std::size_t written) {
    for (std::size_t i = written; i > 0; --i) {
      if (buffer_[i - 1] == '\n') {
        lineEnd_ = fileLength_ + static_cast<uint32_t>(i);
        break;
      }
    }
    fileLength_ += static_cast<uint32_t>(written);
  }

  // A full disk took only the front of a block: the file is cut after the last line it holds
  // whole, so that the log never ends in a broken line. Best effort: the disk is failing.
  void CutAfterLastWholeLine(std::size_t written) {
    NoteWritten(written);
    std::size_t none = 0;
    if (dos::Seek(handle_, lineEnd_) == Error::None) dos::Write(handle_, {}, none);
  }

  // The log is let go before the report, so that the report's own closing of every file does
  // not meet the same failure again. error is the layer's answer that failed; None for a write
  // that the disk or device took only in part.
  [[noreturn]] void Fail(int number, Error error, bool stillOpen = true);
  [[noreturn]] void Fail(const Failure& failure, bool stillOpen = true);

  dos::Handle handle_ = 0;
  bool device_ = false;
  bool cutPending_ = false;
  std::array<uint8_t, kLogBlockSize> buffer_{};
  std::size_t count_ = 0;
  uint32_t fileLength_ = 0;  // bytes written to the file since its old contents were cut
  uint32_t lineEnd_ = 0;     // the file's length up to the end of its last whole line
};

// Where LogChannel goes while the log is open: through the writer to a file or a port, or
// through the screen's own rules.
struct LogState {
  bool open = false;
  bool screen = false;
  // A log named CON prints through the screen as the screen devices do, and holds the handle of
  // the console that its name opened until it is closed; 0 for the screen devices.
  dos::Handle consoleHandle = 0;
  LogWriter writer;
  std::optional<FilePrintTarget> target;
  // The place that a failure while writing out is reported at: the caller of the log operation
  // under way.
  std::source_location where;
  std::string path;  // the log's normalised path, or its device name, for the report
};

LogState logState;

void ReleaseLog() {
  UnregisterFileChannel(kLogChannel);
  logState.target.reset();
  if (logState.consoleHandle != 0) dos::Close(logState.consoleHandle);
  logState.consoleHandle = 0;
  logState.open = false;
}

void LogWriter::Fail(int number, Error error, bool stillOpen) {
  Fail(error != Error::None ? LayerFailure(number, logState.path)
                            : Failure(number, dos::HostPathOf(logState.path),
                                      "it took fewer bytes than were written"),
       stillOpen);
}

bool LogWriter::WriteOutAndCommit(const std::function<bool(int)>& awaitDone) {
  WriteOut();
  if (device_) return true;
  SeparateCommit commit;
  if (!commit.Start(handle_, logState.path)) {
    // No process to be had: the program commits itself.
    const Error error = dos::Commit(handle_);
    if (error != Error::None) Fail(TransferFailureNumber(error), error);
    return true;
  }
  if (!awaitDone(commit.Descriptor())) return false;
  const Failure failure = commit.Finish();
  if (failure) Fail(failure);
  return true;
}

void LogWriter::Fail(const Failure& failure, bool stillOpen) {
  if (stillOpen) dos::Close(handle_);
  ReleaseLog();
  FatalError(failure, logState.where);
}

// A device is written out at the end of every print statement; a file only by whole blocks.
void EndStatement() {
  if (!logState.screen && logState.writer.device()) logState.writer.WriteOut();
}

void StartLog(dos::Handle handle, bool device) {
  logState.writer.Start(handle, device);
  logState.target.emplace(logState.writer);
  RegisterFileChannel(kLogChannel, FileMode::Output, &*logState.target);
  logState.screen = false;
  logState.open = true;
}

void StartScreenLog(dos::Handle consoleHandle = 0) {
  RegisterFileChannel(kLogChannel, FileMode::Output, &ScreenTarget());
  logState.screen = true;
  logState.consoleHandle = consoleHandle;
  logState.open = true;
}

// Whether a handle is the console: CON, in any directory and with any extension.
bool IsConsole(dos::Handle handle) {
  uint16_t information = 0;
  // For a file the low bits are its drive, not device bits.
  constexpr uint16_t kConsole = dos::kDeviceInformationDevice | dos::kConsoleOutput;
  return dos::GetDeviceInformation(handle, information) == Error::None &&
         (information & kConsole) == kConsole;
}

// Opens a printer or serial port; a host without it ends the run with the failure's number.
void OpenPort(std::string_view name, const std::source_location& where) {
  dos::Handle handle = 0;
  const Error error = dos::OpenCharacterDevice(name, handle);
  if (error != Error::None) FatalError(LayerFailure(OpenFailureNumber(error), name), where);
  logState.path = name;
  StartLog(handle, true);
}

void OpenDevice(const LogDeviceName& device, const std::source_location& where) {
  switch (device.outcome) {
    case DeviceOutcome::Screen:
      StartScreenLog();
      return;
    case DeviceOutcome::Port:
      OpenPort(device.name, where);
      return;
    case DeviceOutcome::BadMode:
      FatalError(Failure(kBadFileMode, std::string(device.name), "the keyboard takes no log"),
                 where);
    case DeviceOutcome::Removed:
      FatalError(Failure(kFeatureRemoved, std::string(device.name), "the pipe device takes no log"),
                 where);
  }
}

// Whether an existing file may be replaced: only an empty file or a log of this program, which
// begins with the heading label. Anything else (a module or a text that an unquoted wildcard
// made the log name, say) is never cut.
bool MayReplace(std::span<const uint8_t> front) {
  return front.empty() || std::string_view(reinterpret_cast<const char*>(front.data()),
                                           front.size()) == kLogHeadingLabel;
}

// Ends the run unless the file open on handle may be replaced; the handle is left at the start
// of the file for the writer.
void RefuseUnlessReplaceable(dos::Handle handle, const std::string& path,
                             const std::source_location& where) {
  std::array<uint8_t, kLogHeadingLabel.size()> front{};
  std::size_t bytesRead = 0;
  Error error = dos::Read(handle, front, bytesRead);
  if (error == Error::None) error = dos::Seek(handle, 0);
  if (error == Error::None && MayReplace(std::span(front.data(), bytesRead))) return;
  const Failure failure = error != Error::None
                              ? LayerFailure(TransferFailureNumber(error), path)
                              : Failure(kFileAlreadyExists, dos::HostPathOf(path),
                                        "it is neither empty nor a log of this program");
  dos::Close(handle);
  FatalError(failure, where);
}

// Says on standard error, before the run starts, that nothing keeps another run out of the log.
void WarnOfUnlockedLog(std::string_view path) {
  std::string text;
  for (const char byte : path) text += Utf8Glyph(static_cast<uint8_t>(byte));
  text +=
      ": its file system keeps no file locks, so another run may write this log at the same "
      "time";
  WarnOnStandardError(text);
}

// Holds the file open on handle under the layer's lock for the whole run, so that no other run
// writes it meanwhile; a file another run holds so ends this one before anything is read or
// written (70, a lock violation). Where the file system keeps no lock at all, the run goes on
// and says so.
void LockOrRefuse(dos::Handle handle, std::string_view path, const std::source_location& where) {
  bool notKept = false;
  const Error error = dos::Lock(handle, notKept);
  if (error == Error::None) {
    if (notKept) WarnOfUnlockedLog(path);
    return;
  }
  Failure failure = LayerFailure(TransferFailureNumber(error), path);
  if (error == Error::LockViolation) failure.reason = "another run is writing it";
  dos::Close(handle);
  FatalError(failure, where);
}

// Opens the log for writing, locked, its contents left until the first write. An existing file is
// opened for reading as well, so that the file whose front is checked is the file then written;
// one that cannot be opened so is refused with the error of that refusal, and is never replaced
// unchecked. A missing file is created with plain attributes and kept open, so that it is locked
// from its creation on; one that another run made since the open found none is opened as the
// existing file it now is.
dos::Handle OpenForWriting(const std::string& path, const std::source_location& where) {
  dos::Handle handle = 0;
  Error error = dos::Open(path, dos::Access::ReadWrite, handle);
  if (error == Error::FileNotFound) {
    error = dos::Create(path, handle);
    if (error == Error::None) {
      LockOrRefuse(handle, path, where);
      return handle;
    }
    if (error == Error::AccessDenied) {
      // Told as the create's refusal, with its reason, unless a file has come meanwhile.
      const Failure refused = LayerFailure(OpenFailureNumber(error), path);
      error = dos::Open(path, dos::Access::ReadWrite, handle);
      if (error == Error::FileNotFound) FatalError(refused, where);
    }
  }
  if (error != Error::None) FatalError(LayerFailure(OpenFailureNumber(error), path), where);
  LockOrRefuse(handle, path, where);
  RefuseUnlessReplaceable(handle, path, where);
  return handle;
}

void OpenFile(std::string_view logName, const std::source_location& where) {
  const NormalizedPath normalized = NormalizePath(logName, where);
  if (normalized.wildcard) {
    FatalError(Failure(kBadFileName, Utf8FromCp850(logName), "a log's name is no pattern"), where);
  }
  if (dos::IsOpenForWriting(normalized.path)) {
    FatalError(Failure(kFileAlreadyOpen, dos::HostPathOf(normalized.path),
                       "it is open for writing already"),
               where);
  }
  logState.path = normalized.path;
  const dos::Handle handle = OpenForWriting(normalized.path, where);
  // The console's lines go where the screen's go, each statement as it ends: in order in the
  // stream, at the print position on the display, never in blocks ahead of the screen.
  if (IsConsole(handle)) {
    StartScreenLog(handle);
  } else {
    StartLog(handle, false);
  }
}

void WriteHeader(const std::source_location& where) {
  PrintItem(kLogChannel, kLogHeadingLabel, Separator::Join, where);
  PrintItem(kLogChannel, DateText(dos::GetDate()), Separator::Join, where);
  PrintItem(kLogChannel, " ", Separator::Join, where);
  PrintItem(kLogChannel, TimeText(dos::GetTime()), Separator::EndLine, where);
  EndStatement();
  PrintItem(kLogChannel, "", Separator::EndLine, where);
  EndStatement();
}

}  // namespace

void OpenLog(std::string_view logName, std::source_location where) {
  logState.where = where;
  if (const LogDeviceName* device = DeviceNamed(logName)) {
    OpenDevice(*device, where);
  } else {
    OpenFile(logName, where);
  }
  WriteHeader(where);
}

void LogFinding(FindingKind kind, std::string_view sourcePath, std::string_view comparePath,
                std::source_location where) {
  logState.where = where;
  const std::string_view label =
      kind == FindingKind::Duplicate ? kDuplicateLabel : kPossibleDuplicateLabel;
  PrintItem(kLogChannel, label, Separator::Join, where);
  PrintItem(kLogChannel, sourcePath, Separator::NextZone, where);
  PrintItem(kLogChannel, comparePath, Separator::EndLine, where);
  EndStatement();
}

bool WriteOutLog(const std::function<bool(int)>& awaitCommit) {
  if (!logState.open || logState.screen) return true;
  return logState.writer.WriteOutAndCommit(awaitCommit);
}

void CloseLog(std::source_location where) {
  if (!logState.open) return;
  logState.where = where;
  if (!logState.screen) logState.writer.Finish();
  ReleaseLog();
}

}  // namespace tarvek
