#pragma once
// The words the file-system layer and the services above it share: the old system's error codes
// and device failures, entry attributes, dates and times, the search record, handles and their
// accesses, and what a path names on the host. Types only; the calls are in files/layer/dos.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/layer/file_identity.h"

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
// failure, the notification that went with it. Besides, for the person the failure is reported
// to, why it failed: the host's errno, or the layer's own rule where it refused by itself.
struct ExtendedError {
  Error code = Error::None;
  bool critical = false;
  CriticalError failure;
  int hostError = 0;      // the host's errno behind the failure; 0 where the host was not asked
  const char* rule = "";  // the layer's own reason ("not a regular file"); empty for none
};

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

using Handle = int;
enum class Access : uint8_t { Read, Write, ReadWrite };

// What a normalised path names on the host, found as Open finds a file: its last component looked
// up in its directory by the same rules, the directory read again before a miss is answered.
struct HostEntry {
  std::string path;  // absolute, through the host names of the path's directories
  bool directory = false;
  // Which file of the host a regular file is, links followed: two entries with the same identity
  // name one file. Zero for a directory.
  FileIdentity identity;
};

// The old system's device information of a handle: kDeviceInformationDevice for a character
// device, with kConsoleInput and kConsoleOutput for the console and kNulDevice for NUL; for a
// file the number of its drive (2 for C:).
inline constexpr uint16_t kConsoleInput = 0x01;
inline constexpr uint16_t kConsoleOutput = 0x02;
inline constexpr uint16_t kNulDevice = 0x04;
inline constexpr uint16_t kDeviceInformationDevice = 0x80;

}  // namespace tarvek::dos
