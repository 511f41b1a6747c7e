#pragma once
// The file-system layer: the old system's file services (drives, eight-three names, directory
// search, handles, the clock) over the host file system. It is the only code of the program that
// touches the host file system. Every call answers with the old system's error code; host errno
// never passes beyond it, and no call ever asks the user anything. The one signal it touches is
// SIGXFSZ, ignored from its first write to a file on, so that the file size limit shows as a
// short write.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "files/file_identity.h"

namespace tarvek::dos {

// Error codes, numbered as the old system's extended-error query numbers them.
enum class Error : uint16_t {
  None = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  NoHandle = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  InsufficientMemory = 8,
  InvalidDrive = 15,
  NoMoreFiles = 18,
  SharingViolation = 32,
  LockViolation = 33,
  CannotMake = 82,        // the directory has no room for a new entry
  FailedOnCritical = 83,  // a device failure, answered with Fail; GetExtendedError tells which
};

// Device failures, numbered as the critical-error notification numbers them.
enum class CriticalKind : uint8_t {
  WriteProtect = 0x00,
  UnknownUnit = 0x01,
  NotReady = 0x02,
  UnknownCommand = 0x03,
  DataError = 0x04,
  BadRequest = 0x05,
  SeekError = 0x06,
  UnknownMedia = 0x07,
  SectorNotFound = 0x08,
  OutOfPaper = 0x09,
  WriteFault = 0x0A,
  ReadFault = 0x0B,
  GeneralFailure = 0x0C,
  SharingViolation = 0x0D,
  LockViolation = 0x0E,
};

enum class DeviceClass : uint8_t { Disk, Character };

// The critical-error notification: what failed and on which kind of device. The layer answers
// every one of them itself with Fail, so the call that met it returns FailedOnCritical.
struct CriticalError {
  CriticalKind kind = CriticalKind::GeneralFailure;
  DeviceClass device = DeviceClass::Disk;
};

// The extended-error query: the code of the last failing call and, when that call met a device
// failure, the notification that went with it.
struct ExtendedError {
  Error code = Error::None;
  bool critical = false;
  CriticalError failure;
};
ExtendedError GetExtendedError();

// Directory entry attributes.
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolumeLabel = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
inline constexpr uint8_t kDevice = 0x40;  // a device name found by the search

// A calendar date and a time of day, in local time: the clock's, and a file's last change.
struct Date {
  int year = 1980;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
};
struct Time {
  int hours = 0;  // 0 to 23
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// --- Drives and directories -------------------------------------------------------------------

// The current drive's letter, 'C' (the host root) on this system.
char GetCurrentDrive();

// The disk-space query, used only to learn whether a drive exists; a lower-case letter names
// the same drive.
bool DriveExists(char drive);

// The current directory of a drive in short names: the path below the root, without drive and
// without a leading '\', empty for the root. Fails with PathNotFound when the working directory
// cannot be written so, with the invalid-drive answer for a drive that does not exist.
Error GetCurrentDirectory(char drive, std::string& directory);

// --- Directory search -------------------------------------------------------------------------

struct DirectorySnapshot;

// The search record that find-first fills and find-next continues. The directory is read once,
// at the first match; the record holds that snapshot and the position in it.
struct SearchRecord {
  std::shared_ptr<const DirectorySnapshot> directory;
  std::size_t next = 0;
  std::string pattern;  // the eleven-byte template of the last component
  uint8_t attributeMask = 0;
  // The entry found: its short name ("NAME.EXT", no dot when the extension is empty) and its
  // attributes.
  std::string name;
  uint8_t attributes = 0;
  // Its size, and the date and time of its last change; the current date and time for a
  // device name.
  uint64_t size = 0;
  Date date;
  Time time;
  // Its host name (UTF-8), empty for a device name: for a tool that shows which host file a
  // short name stands for.
  std::string hostName;
};

// Starts a search for the normalised pattern (drive, directory, wildcard name, or a host name
// typed in full). Mask 0 returns plain, read-only and archive files only. Fails with PathNotFound
// for a missing directory or a wildcard in a directory component, with NoMoreFiles when nothing
// matches. A directory of the path that the host will not read is that failure, never an empty
// match: NoHandle (no descriptor), AccessDenied (no permission), InsufficientMemory, or a device
// failure. A device name without wildcards (NUL, CON.TXT) is found in any existing directory, with
// kDevice.
Error FindFirst(std::string_view pattern, uint8_t attributeMask, SearchRecord& record);

// The next entry of the search; NoMoreFiles after the last one.
Error FindNext(SearchRecord& record);

// Whether the directory of a normalised path holds an entry whose host name, carried into code
// page 850 as the command tail is (a byte that cannot be carried kept) and upper-cased, is the
// path's last component: the entry that a host name typed in full stands for, such as "V2.0.3"
// or "A+B", which the path rules refuse for their form, or "MODS.20242", which they would cut.
// Sets shortName, when given, to that entry's short name. Such a component reaches that entry
// wherever a path holds it, and a search for it finds that one entry. The directory is read
// again before a miss is answered.
bool HoldsTypedHostName(std::string_view path, std::string* shortName = nullptr);

// --- Handles ----------------------------------------------------------------------------------

using Handle = int;
enum class Access : uint8_t { Read, Write, ReadWrite };

// Opens an existing file (or one of the old device names) by normalised path. FileNotFound (also
// for a symbolic link that leads nowhere), PathNotFound (also for a directory removed since it
// was read), NoHandle, AccessDenied (read-only file, directory, FIFO, socket, device node),
// SharingViolation or LockViolation, FailedOnCritical.
Error Open(std::string_view path, Access access, Handle& handle);

// What a normalised path names on the host, found as Open finds a file: its last component looked
// up in its directory by the same rules, the directory read again before a miss is answered.
struct HostEntry {
  std::string path;  // absolute, through the host names of the path's directories
  bool directory = false;
  // Which file of the host a regular file is, links followed: two entries with the same identity
  // name one file. Zero for a directory.
  FileIdentity identity;
};

// The host file or directory of a normalised path: a regular file as Open would open it, or a
// directory named by the last component, or by an empty one ("C:\MODS\"). FileNotFound for
// no entry, a link that leads nowhere or a wildcard; PathNotFound as Open; AccessDenied for an
// entry that is neither a regular file nor a directory, and for a device name. Opens nothing.
Error FindHostEntry(std::string_view path, HostEntry& entry);

// Creates an empty file with plain attributes and opens it for reading and writing. Never
// replaces anything: an existing entry is AccessDenied.
Error Create(std::string_view path, Handle& handle);

// Opens a character device of the log names: "LPT1" to "LPT3", "COM1", "COM2". A device the
// host does not have is FailedOnCritical with UnknownUnit on a character device.
Error OpenCharacterDevice(std::string_view name, Handle& handle);

// Sets the position of the next read or write, counted in bytes from the start of the file.
Error Seek(Handle handle, uint32_t offset);

// Reads up to buffer.size() bytes at the position; fewer at the end of the file is no error.
Error Read(Handle handle, std::span<uint8_t> buffer, std::size_t& bytesRead);

// Writes at the position. Fewer bytes written than given means the disk is full. Writing zero
// bytes cuts the file at the position.
Error Write(Handle handle, std::span<const uint8_t> bytes, std::size_t& bytesWritten);

Error Close(Handle handle);

// Locks the file of a handle, as the old system's lock call did: an advisory lock of the whole
// file, held by this handle alone until it is closed, and kept when another handle or
// descriptor of the file is closed. LockViolation when another open of the file holds it. A
// device has nothing to lock, and neither has a file system that keeps no locks: both succeed.
Error Lock(Handle handle);

// Commits what was written through a handle to its disk, as the old system's commit call did,
// so that a crash of the host keeps it. A device, and a file system that cannot be made to,
// have nothing to commit.
Error Commit(Handle handle);

// The old system's device information of a handle: kDeviceInformationDevice for a character
// device, with kConsoleInput and kConsoleOutput for the console and kNulDevice for NUL; for a
// file the number of its drive (2 for C:).
inline constexpr uint16_t kConsoleInput = 0x01;
inline constexpr uint16_t kConsoleOutput = 0x02;
inline constexpr uint16_t kNulDevice = 0x04;
inline constexpr uint16_t kDeviceInformationDevice = 0x80;
Error GetDeviceInformation(Handle handle, uint16_t& information);

// Whether a handle with write access is open on the file this normalised path reaches, however
// the path is written: either separator, a long directory name or its short name. A device of
// the layer (NUL, CON) is the same device in every directory. Answered from memory, at once
// while no handle with write access is open.
bool IsOpenForWriting(std::string_view path);

// Whether two normalised paths reach one host file: the same entry of the same host directory,
// or, through a symbolic link, the same file of the host (the host is asked about that).
bool SameFile(std::string_view path, std::string_view otherPath);

// Releases every handle still open, without reporting anything; for the program's ends.
void CloseAll();

// --- Clock ------------------------------------------------------------------------------------

Date GetDate();
Time GetTime();

}  // namespace tarvek::dos
