#include "files/layer/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <optional>
#include <utility>

#include "files/layer/code_page.h"
#include "files/layer/device_names.h"
#include "files/layer/eight_three.h"
#include "files/layer/handles.h"
#include "files/layer/host_errors.h"
#include "files/layer/host_open.h"
#include "files/layer/host_path.h"
#include "files/layer/layer_failure.h"
#include "files/layer/layer_state.h"
#include "files/layer/retry_interrupted.h"
#include "files/layer/short_names.h"
#include "files/layer/wildcard.h"

namespace tarvek::dos {
namespace {

constexpr char kHostDrive = 'C';
constexpr int kStandardOutput = 1;

// The layer's own reasons for a refusal, for the person it is reported to.
constexpr const char* kNotRegularFile = "not a regular file";
constexpr const char* kDirectoryEntry = "a directory";
constexpr const char* kRefusedDevice = "a device name that is not opened";
constexpr const char* kNameTaken = "an entry of that name exists";
constexpr const char* kNoShortName = "no eight-three name";

HandleTable& Handles() {
  return Layer().handles;
}

// Makes open(directoryFd, name) for a name of the located directory: through the directory's
// descriptor where the layer holds one, so the host walks one component, else by the full host
// path.
template <typename Open>
auto OpenInDirectory(const HostLocation& location, const std::string& hostName, Open open) {
  if (location.directoryFd >= 0) return open(location.directoryFd, hostName.c_str());
  const std::string hostPath = JoinHostPath(location.directory->hostPath, hostName);
  return open(AT_FDCWD, hostPath.c_str());
}

// The handle target of a device the layer serves itself.
std::optional<Target> DeviceTarget(DeviceName device) {
  if (device == DeviceName::Nul) return Target::Nul;
  if (device == DeviceName::Con) return Target::Console;
  return std::nullopt;
}

// A file larger than the process may write must fail the write with EFBIG, not end the program.
void IgnoreFileSizeSignal() {
  bool& ignored = Layer().fileSizeSignalIgnored;
  if (ignored) return;
  std::signal(SIGXFSZ, SIG_IGN);
  ignored = true;
}

// Opens the layer device a last component names; false when it names none.
bool OpenDeviceName(DeviceName device, Access access, Handle& handle, Error& result) {
  if (device == DeviceName::None) return false;
  const std::optional<Target> target = DeviceTarget(device);
  if (!target.has_value()) {
    result = Fail(Error::AccessDenied, kRefusedDevice);
    return true;
  }
  OpenFile file;
  file.target = *target;
  file.access = access;
  handle = Handles().Add(file);
  result = Error::None;
  return true;
}

bool Matches(const SearchRecord& record, const DirectoryEntry& entry) {
  ElevenBytes pattern;
  pattern.fill(' ');
  std::copy_n(record.pattern.begin(), std::min(record.pattern.size(), pattern.size()),
              pattern.begin());
  if (!MatchesTemplate(pattern, entry.elevenBytes)) return false;
  // Read-only and archive never exclude an entry; hidden, system and directory entries need
  // their bits in the mask.
  constexpr uint8_t kSelective = kHidden | kSystem | kDirectory;
  return (entry.attributes & kSelective & ~record.attributeMask) == 0;
}

// What the search record tells of the entry it found besides its name.
void TakeDetails(const DirectoryEntry& entry, SearchRecord& record) {
  record.size = entry.size;
  std::tm local{};
  const auto modified = static_cast<std::time_t>(entry.modified);
  ::localtime_r(&modified, &local);
  record.date = Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  record.time = Time{local.tm_hour, local.tm_min, local.tm_sec, 0};
  record.hostName = entry.hostName;
}

Error WriteAll(int fd, const OpenFile& file, std::span<const uint8_t> bytes,
               std::size_t& bytesWritten) {
  const bool positioned = file.target == Target::File;
  while (bytesWritten < bytes.size()) {
    const ssize_t written = RetryInterrupted([&] {
      return positioned ? ::pwrite(fd, bytes.data() + bytesWritten, bytes.size() - bytesWritten,
                                   static_cast<off_t>(file.position + bytesWritten))
                        : ::write(fd, bytes.data() + bytesWritten, bytes.size() - bytesWritten);
    });
    if (written < 0) {
      // A full disk, a quota or the file size limit: the old system answered with fewer bytes.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      return Fail(errno, HostCall::Write);
    }
    if (written == 0) break;
    bytesWritten += static_cast<std::size_t>(written);
  }
  return Error::None;
}

// What a normalised path reaches on the host: a device of the layer, or the host path of an
// existing entry; neither when it reaches nothing.
struct NamedFile {
  DeviceName device = DeviceName::None;
  std::string hostPath;
};

NamedFile FileNamedBy(std::string_view path) {
  NamedFile named;
  HostLocation location;
  if (Locate(path, Freshness::Cached, location).code != Error::None) return named;
  const std::string& name = location.lastComponent;
  named.device = location.device;
  if (named.device != DeviceName::None || name.empty() || location.wildcard) return named;
  if (const DirectoryEntry* entry = FindLastComponent(location)) {
    named.hostPath = JoinHostPath(location.directory->hostPath, entry->hostName);
  }
  return named;
}

bool SameText(std::string_view path, std::string_view otherPath) {
  return std::equal(path.begin(), path.end(), otherPath.begin(), otherPath.end(),
                    [](char a, char b) { return a == b || (IsSeparator(a) && IsSeparator(b)); });
}

bool SameHostFile(const std::string& hostPath, const std::string& otherHostPath) {
  struct stat info {};
  struct stat otherInfo {};
  return ::stat(hostPath.c_str(), &info) == 0 && ::stat(otherHostPath.c_str(), &otherInfo) == 0 &&
         IdentityOf(info) == IdentityOf(otherInfo);
}

// Opens the file of a located path; the answers are Open's.
Error OpenLocated(HostLocation& location, Access access, Handle& handle) {
  const std::string& name = location.lastComponent;
  if (name.empty() || location.wildcard) return Fail(Error::FileNotFound);
  if (Error result; OpenDeviceName(location.device, access, handle, result)) return result;

  for (;;) {
    const DirectoryEntry* entry = FindLastComponent(location);
    if (entry == nullptr || entry->kind == EntryKind::Nowhere) return Fail(Error::FileNotFound);
    // The kind comes from the directory reading: nothing but a regular file is ever opened.
    if (entry->kind != EntryKind::Regular) {
      return Fail(Error::AccessDenied,
                  entry->kind == EntryKind::Directory ? kDirectoryEntry : kNotRegularFile);
    }
    const HostFile opened =
        OpenInDirectory(location, entry->hostName, [access](int directoryFd, const char* name) {
          return OpenRegularFile(directoryFd, name, access);
        });
    if (opened.fd >= 0) {
      OpenFile file;
      file.access = access;
      file.fd = opened.fd;
      file.identity = opened.identity;
      file.writeProtected = opened.writeProtected;
      handle = Handles().Add(file);
      return Error::None;
    }
    // A cached entry that the host no longer holds as a regular file: gone (the name may now
    // lead elsewhere), a directory, a FIFO without a reader, or anything else that opened. Look
    // again before answering, so that the next open with another access finds it for what it
    // is and opens nothing; a directory that is gone itself (with the file in it, or one above
    // it) is the path not found.
    const bool stale = opened.notRegular || IsStaleOpen(opened.error);
    if (!stale || location.fresh) {
      return opened.notRegular ? Fail(Error::AccessDenied, kNotRegularFile)
                               : Fail(opened.error, HostCall::Open);
    }
    if (const ExtendedError answer = Reread(location); answer.code != Error::None) {
      return Fail(answer);
    }
  }
}

// Whether a handle with write access is open on what a located path reaches.
bool IsLocatedOpenForWriting(HostLocation& location) {
  const std::string& name = location.lastComponent;
  // A device of the layer is the same device in every directory.
  const DeviceName device = location.device;
  std::optional<Target> target = DeviceTarget(device);
  std::optional<FileIdentity> identity;
  if (device == DeviceName::None && !name.empty() && !location.wildcard) {
    const DirectoryEntry* entry = FindLastComponent(location);
    if (entry != nullptr && entry->kind == EntryKind::Regular) {
      target = Target::File;
      identity = entry->identity;
    }
  }
  return target.has_value() && Handles().WriterOpenOn(*target, identity);
}

}  // namespace

ExtendedError GetExtendedError() {
  return Layer().lastError;
}

// --- Drives and directories -------------------------------------------------------------------

char GetCurrentDrive() {
  return kHostDrive;
}

bool DriveExists(char drive) {
  return UpperCaseByte(static_cast<uint8_t>(drive)) == static_cast<uint8_t>(kHostDrive);
}

Error GetCurrentDirectory(char drive, std::string& directory) {
  directory.clear();
  if (!DriveExists(drive)) return Fail(Error::InvalidDrive);
  std::array<char, PATH_MAX> buffer{};
  // A removed working directory, or one outside the root, has no name.
  if (::getcwd(buffer.data(), buffer.size()) == nullptr || buffer[0] != '/') {
    return Fail(Error::PathNotFound);
  }
  // The listing and every relative name ask for this; the host answer changes rarely.
  CurrentDirectoryMemo& memo = Layer().currentDirectory;
  if (memo.hostPath != buffer.data()) {
    std::string shortPath;
    if (!ShortPathOf(buffer.data(), shortPath)) return Fail(Error::PathNotFound);
    memo.hostPath = buffer.data();
    memo.shortPath = std::move(shortPath);
  }
  directory = memo.shortPath;
  return Error::None;
}

// --- Directory search -------------------------------------------------------------------------

Error FindFirst(std::string_view pattern, uint8_t attributeMask, SearchRecord& record) {
  record = SearchRecord{};
  HostLocation location;
  if (const ExtendedError answer = Locate(pattern, Freshness::ReadNow, location);
      answer.code != Error::None) {
    return Fail(answer);
  }
  // A device name is found in every directory, with the device attribute.
  if (!location.wildcard && location.device != DeviceName::None) {
    const std::string_view name = location.lastComponent;
    record.name = name.substr(0, name.find('.'));
    record.attributes = kDevice;
    record.date = GetDate();
    record.time = GetTime();
    return Error::None;
  }
  // A search for the volume label alone: this system has none.
  if ((attributeMask & ~(kReadOnly | kArchive)) == kVolumeLabel) return Fail(Error::NoMoreFiles);
  record.directory = location.directory->snapshot;
  // A name that stands for one entry finds that entry: the eleven bytes of its short name.
  const std::string& name = location.lastComponent;
  const DirectoryEntry* typed = location.wildcard ? nullptr : record.directory->FindTyped(name);
  const ElevenBytes pattern11 = typed != nullptr ? typed->elevenBytes : MakeTemplate(name);
  record.pattern.assign(pattern11.begin(), pattern11.end());
  record.attributeMask = attributeMask;
  return FindNext(record);
}

Error FindNext(SearchRecord& record) {
  if (record.directory == nullptr) return Fail(Error::NoMoreFiles);
  const std::vector<DirectoryEntry>& entries = record.directory->entries;
  while (record.next < entries.size()) {
    const DirectoryEntry& entry = entries[record.next++];
    if (Matches(record, entry)) {
      record.name = entry.shortName;
      record.attributes = entry.attributes;
      TakeDetails(entry, record);
      return Error::None;
    }
  }
  record.name.clear();
  record.attributes = 0;
  record.size = 0;
  record.hostName.clear();
  return Fail(Error::NoMoreFiles);
}

std::string ShortNameOfTyped(std::string_view directory, std::string_view typed, bool* otherCase) {
  if (otherCase != nullptr) *otherCase = false;
  HostLocation location;
  if (Locate(directory, Freshness::Cached, location).code != Error::None) return {};
  const DirectoryEntry* entry = location.directory->snapshot->FindTyped(typed, otherCase);
  if (entry == nullptr && !location.fresh && Reread(location).code == Error::None) {
    entry = location.directory->snapshot->FindTyped(typed, otherCase);
  }
  return entry != nullptr ? entry->shortName : std::string();
}

// --- Handles ----------------------------------------------------------------------------------

Error Open(std::string_view path, Access access, Handle& handle) {
  HostLocation location;
  if (const ExtendedError answer = Locate(path, Freshness::Cached, location);
      answer.code != Error::None) {
    return Fail(answer);
  }
  return OpenLocated(location, access, handle);
}

Error FindHostEntry(std::string_view path, HostEntry& found) {
  found = HostEntry{};
  HostLocation location;
  if (const ExtendedError answer = Locate(path, Freshness::Cached, location);
      answer.code != Error::None) {
    return Fail(answer);
  }
  if (location.wildcard) return Fail(Error::FileNotFound);
  const std::string& directoryPath = location.directory->hostPath;
  if (location.lastComponent.empty()) {
    found.path = directoryPath;
    found.directory = true;
    return Error::None;
  }
  if (location.device != DeviceName::None) return Fail(Error::AccessDenied, kRefusedDevice);
  const DirectoryEntry* entry = FindLastComponent(location);
  if (entry == nullptr || entry->kind == EntryKind::Nowhere) return Fail(Error::FileNotFound);
  if (entry->kind == EntryKind::Other) return Fail(Error::AccessDenied, kNotRegularFile);
  found.path = JoinHostPath(directoryPath, entry->hostName);
  found.directory = entry->kind == EntryKind::Directory;
  if (!found.directory) found.identity = entry->identity;
  return Error::None;
}

Error Create(std::string_view path, Handle& handle) {
  HostLocation location;
  if (const ExtendedError answer = Locate(path, Freshness::Cached, location);
      answer.code != Error::None) {
    return Fail(answer);
  }
  const std::string& name = location.lastComponent;
  if (Error result; OpenDeviceName(location.device, Access::ReadWrite, handle, result)) {
    return result;
  }
  if (!IsValidShortName(name)) return Fail(Error::AccessDenied, kNoShortName);
  // Whatever already answers to the name stays as it is.
  if (FindLastComponent(location) != nullptr) return Fail(Error::AccessDenied, kNameTaken);

  // The same characters in UTF-8, so that the created file is listed under the name it was
  // created with.
  std::string hostName = Utf8FromCp850(name);
  OpenFile file;
  file.access = Access::ReadWrite;
  file.fd = OpenInDirectory(location, hostName, [](int directoryFd, const char* name) {
    return OpenAt(directoryFd, name, O_RDWR | O_CREAT | O_EXCL | kOpenSafety, 0666);
  });
  if (file.fd < 0) return Fail(errno, HostCall::Create);
  // The new file's identity, for the open-for-writing test; a create is no hot path.
  if (struct stat info{}; ::fstat(file.fd, &info) == 0) file.identity = IdentityOf(info);
  AddCreatedFile(location, std::move(hostName), name, file.identity);
  handle = Handles().Add(file);
  return Error::None;
}

Error OpenCharacterDevice(std::string_view name, Handle& handle) {
  struct DevicePath {
    std::string_view name;
    const char* hostPath;
  };
  constexpr std::array<DevicePath, 5> kDevices = {{{"LPT1", "/dev/lp0"},
                                                   {"LPT2", "/dev/lp1"},
                                                   {"LPT3", "/dev/lp2"},
                                                   {"COM1", "/dev/ttyS0"},
                                                   {"COM2", "/dev/ttyS1"}}};
  const std::string upper = UpperCase(name);
  for (const DevicePath& device : kDevices) {
    if (upper != device.name) continue;
    // Opened without waiting for the line, then switched to writes that wait as a printer does.
    const int fd = OpenAt(AT_FDCWD, device.hostPath, O_WRONLY | kOpenSafety);
    if (fd < 0) return Fail(errno, HostCall::CharacterDevice);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    OpenFile file;
    file.target = Target::CharacterDevice;
    file.fd = fd;
    file.access = Access::Write;
    handle = Handles().Add(file);
    return Error::None;
  }
  return Fail(Error::FileNotFound);
}

Error Seek(Handle handle, uint32_t offset) {
  OpenFile* file = Handles().Find(handle);
  if (file == nullptr) return Fail(Error::InvalidHandle);
  file->position = offset;
  return Error::None;
}

Error Read(Handle handle, std::span<uint8_t> buffer, std::size_t& bytesRead) {
  bytesRead = 0;
  OpenFile* file = Handles().Find(handle);
  if (file == nullptr) return Fail(Error::InvalidHandle);
  if (file->access == Access::Write) return Fail(Error::AccessDenied);
  if (file->target == Target::Nul || file->target == Target::Console) return Error::None;
  const ssize_t got = RetryInterrupted([&] {
    return file->target == Target::File
               ? ::pread(file->fd, buffer.data(), buffer.size(), static_cast<off_t>(file->position))
               : ::read(file->fd, buffer.data(), buffer.size());
  });
  if (got < 0) return Fail(errno, HostCall::Read);
  bytesRead = static_cast<std::size_t>(got);
  file->position += bytesRead;
  return Error::None;
}

Error Write(Handle handle, std::span<const uint8_t> bytes, std::size_t& bytesWritten) {
  bytesWritten = 0;
  OpenFile* file = Handles().Find(handle);
  if (file == nullptr) return Fail(Error::InvalidHandle);
  if (file->access == Access::Read) return Fail(Error::AccessDenied);
  switch (file->target) {
    case Target::Nul:
      bytesWritten = bytes.size();
      return Error::None;
    case Target::Console:
      return WriteAll(kStandardOutput, *file, bytes, bytesWritten);
    case Target::CharacterDevice:
      return WriteAll(file->fd, *file, bytes, bytesWritten);
    case Target::File:
      break;
  }
  if (file->writeProtected) return Fail(EROFS, HostCall::Write);
  IgnoreFileSizeSignal();
  if (bytes.empty()) {
    // Writing nothing cuts (or extends) the file at the position.
    const int result =
        RetryInterrupted([&] { return ::ftruncate(file->fd, static_cast<off_t>(file->position)); });
    return result == 0 ? Error::None : Fail(errno, HostCall::Cut);
  }
  const Error result = WriteAll(file->fd, *file, bytes, bytesWritten);
  file->position += bytesWritten;
  return result;
}

Error Close(Handle handle) {
  std::optional<OpenFile> file = Handles().Remove(handle);
  if (!file.has_value()) return Fail(Error::InvalidHandle);
  // Linux releases the descriptor even when close reports an error; EINTR loses nothing.
  if (file->fd >= 0 && ::close(file->fd) != 0 && errno != EINTR) {
    return Fail(errno, HostCall::Write);
  }
  return Error::None;
}

bool IsOpenForWriting(std::string_view path) {
  if (Handles().WritersOpen() == 0) return false;
  HostLocation location;
  if (Locate(path, Freshness::Cached, location).code != Error::None) return false;
  return IsLocatedOpenForWriting(location);
}

bool SameFile(std::string_view path, std::string_view otherPath) {
  if (SameText(path, otherPath)) return true;
  const NamedFile one = FileNamedBy(path);
  const NamedFile other = FileNamedBy(otherPath);
  if (one.device != DeviceName::None || other.device != DeviceName::None) {
    return one.device == other.device && DeviceTarget(one.device).has_value();
  }
  if (one.hostPath.empty() || other.hostPath.empty()) return false;
  // A directory reached through a symbolic link has a host path of its own: only the host can
  // tell that both lead to one file.
  return one.hostPath == other.hostPath || SameHostFile(one.hostPath, other.hostPath);
}

Error ProgramPathOfHost(std::string_view hostPath, std::string& programPath) {
  programPath.clear();
  if (hostPath.empty() || hostPath.front() != '/') return Fail(Error::PathNotFound);
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
  const std::size_t slash = hostPath.rfind('/');
  const std::string_view directory = hostPath.substr(0, std::max<std::size_t>(slash, 1));
  std::string shortDirectory;
  if (!ShortPathOf(directory, shortDirectory)) return Fail(Error::PathNotFound);
  std::string path = "C:\\" + shortDirectory;
  if (hostPath.size() > 1) {
    std::string shortName;
    if (!ShortNameOfHostName(directory, hostPath.substr(slash + 1), shortName)) {
      return Fail(Error::FileNotFound);
    }
    if (!shortDirectory.empty()) path += '\\';
    path += shortName;
  }
  programPath = std::move(path);
  return Error::None;
}

std::string HostPathOf(std::string_view path) {
  HostLocation location;
  if (Locate(path, Freshness::Cached, location).code != Error::None) {
    // A directory of the path that cannot be read or found: the host path of the part before
    // it, with the rest as written.
    const std::size_t last = path.find_last_of("\\/");
    if (last == std::string_view::npos || last < 3) return {};
    const std::string above = HostPathOf(path.substr(0, last));
    return above.empty() ? above : JoinHostPath(above, Utf8FromCp850(path.substr(last + 1)));
  }
  const std::string& name = location.lastComponent;
  const std::string& directoryPath = location.directory->hostPath;
  if (name.empty()) return directoryPath;
  const DirectoryEntry* entry = location.device == DeviceName::None && !location.wildcard
                                    ? FindLastComponent(location)
                                    : nullptr;
  return JoinHostPath(directoryPath, entry != nullptr ? entry->hostName : Utf8FromCp850(name));
}

void CloseAll() {
  for (const std::optional<OpenFile>& file : Handles().Slots()) {
    if (file.has_value() && file->fd >= 0) ::close(file->fd);
  }
  Handles().Clear();
}

}  // namespace tarvek::dos
