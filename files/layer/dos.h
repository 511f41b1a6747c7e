#pragma once
// The file-system layer: the old system's file services (drives, eight-three names, directory
// search, handles, the clock) over the host file system. It is the only code of the program that
// touches the host file system. Every call answers with the old system's error code; host errno
// never passes beyond it, and no call ever asks the user anything. The one signal it touches is
// SIGXFSZ, ignored from its first write to a file on, so that the file size limit shows as a
// short write.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/layer/dos_types.h"

namespace tarvek::dos {

// The extended-error query: the answer of the last call that failed.
ExtendedError GetExtendedError();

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

// Starts a search for the normalised pattern (drive, directory, wildcard name, or a name that
// stands for one entry as ShortNameOfTyped finds it). Mask 0 returns plain, read-only and archive
// files only. Fails with PathNotFound for a missing directory or a wildcard in a directory
// component, with NoMoreFiles when nothing matches. A directory of the path that the host will not
// read is that failure, never an empty match: NoHandle (no descriptor), AccessDenied (no
// permission), InsufficientMemory, or a device failure. A device name without wildcards (NUL,
// CON.TXT) is found in any existing directory, with kDevice.
Error FindFirst(std::string_view pattern, uint8_t attributeMask, SearchRecord& record);

// The next entry of the search; NoMoreFiles after the last one.
Error FindNext(SearchRecord& record);

// The short name of the entry that a component typed by the user stands for in the directory of
// a normalised path written up to and with its last separator ("C:\MODS\"): typed is the
// component as the command tail carries it, in code page 850 with its letters in any case. By
// its short name when it upper-cases to a valid short name that names an entry; else the entry
// whose host name is those bytes; else the one entry whose host name equals it without regard
// to case ("v2.0.3", "a+b", "mods.20242" typed in full); none when several do. Empty when none
// does or the directory is not found; then otherCase, when given, tells whether several equal
// it without regard to case (case twins of which neither is typed so). The directory is read
// again before a miss is answered.
std::string ShortNameOfTyped(std::string_view directory, std::string_view typed,
                             bool* otherCase = nullptr);

// --- Handles ----------------------------------------------------------------------------------

// Opens an existing file (or one of the old device names) by normalised path. FileNotFound (also
// for a symbolic link that leads nowhere), PathNotFound (also for a directory removed since it
// was read), NoHandle, AccessDenied (read-only file, directory, FIFO, socket, device node),
// SharingViolation or LockViolation, FailedOnCritical.
Error Open(std::string_view path, Access access, Handle& handle);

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
// descriptor of the file is closed; a record lock where the file system keeps no flock.
// LockViolation when another open of the file holds it. A device has nothing to lock: it
// succeeds. So does a file system that keeps neither lock, with notKept set: nothing keeps
// another open from writing the file meanwhile.
Error Lock(Handle handle, bool& notKept);

// Commits what was written through a handle to its disk, as the old system's commit call did,
// so that a crash of the host keeps it. A device, and a file system that cannot be made to,
// have nothing to commit.
Error Commit(Handle handle);

Error GetDeviceInformation(Handle handle, uint16_t& information);

// Whether a handle with write access is open on the file this normalised path reaches, however
// the path is written: either separator, a long directory name or its short name. A device of
// the layer (NUL, CON) is the same device in every directory. Answered from memory, at once
// while no handle with write access is open.
bool IsOpenForWriting(std::string_view path);

// Whether two normalised paths reach one host file: the same entry of the same host directory,
// or, through a symbolic link, the same file of the host (the host is asked about that).
bool SameFile(std::string_view path, std::string_view otherPath);

// The program path of an existing host entry given by its absolute host path, without "." or
// ".." components: "/home/ann/mods/Acid Jazz.mod" is "C:\HOME\ANN\MODS\ACIDJ~RK.MOD", each
// component the short name of the entry its directory's reading holds, the directories read
// again before a miss is answered. PathNotFound when a directory of it cannot be found or read,
// FileNotFound when its last component names no entry.
Error ProgramPathOfHost(std::string_view hostPath, std::string& programPath);

// The host path that a normalised path reaches, for the report of a failure: the host path of
// the entry its last component names, else its directory's host path joined with that
// component as written (UTF-8); where a directory of it cannot be found or read, the host path
// of the part before that directory with the rest as written; empty when no directory of it is
// found. Leaves the last error as it was.
std::string HostPathOf(std::string_view path);

// Releases every handle still open, without reporting anything; for the program's ends.
void CloseAll();

// --- Clock ------------------------------------------------------------------------------------

Date GetDate();
Time GetTime();

}  // namespace tarvek::dos
