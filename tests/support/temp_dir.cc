/*
 * Gives a test a directory of its own under /tmp and clears it away afterwards. The constructor
 * sets path_, which the helpers only read, with Join putting it in front of relative names. A
 * failed open, mkdir or opendir in them is recorded as a test failure, not thrown. The destructor
 * passes path_ to RemoveTree, which works down through directory descriptors and empties a
 * directory before removing it.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvek::test {
namespace {

// A write may take fewer bytes than asked: if 4 of 10 go first, the next call starts at data + 4
// with 6 left.
void WriteAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

std::string WriteBytes(const std::string& path, const uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
    return path;
  }
  WriteAll(fd, data, size);
  ::close(fd);
  return path;
}

// Removes the entries of an open directory, then the directory itself from its parent.
void RemoveContents(int dirFd) {
  ::fchmod(dirFd, 0700);  // a read-only or unsearchable directory would keep its entries
  // On success the stream owns dirFd, so closedir also closes it, and until then it still serves
  // the *at calls below. Only a failed fdopendir leaves it to be closed by hand.
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // Examines the link itself, so a symbolic link to a directory is unlinked as an entry and its
    // target is left alone.
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
      int childFd = ::openat(dirFd, entry->d_name, kFlags);
      // One this user may not read is made readable first.
      if (childFd < 0 && ::fchmodat(dirFd, entry->d_name, 0700, 0) == 0) {
        childFd = ::openat(dirFd, entry->d_name, kFlags);
      }
      // Has to come before the unlinkat, since AT_REMOVEDIR refuses a directory that still has
      // entries; the call also closes childFd.
      if (childFd >= 0) RemoveContents(childFd);
      ::unlinkat(dirFd, entry->d_name, AT_REMOVEDIR);
    } else {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

void RemoveTree(const std::string& path) {
  // The open fails for a symbolic link or a plain file, which sends both to the unlink branch.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    RemoveContents(fd);
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

TempDir::TempDir() {
  // Eight characters, so that the directory's short name is its own upper-cased name and does
  // not depend on which other test directories exist in /tmp at the moment.
  char pattern[] = "/tmp/tvXXXXXX";
  // mkdtemp fills in the X characters in place, so pattern must be a writable array and is copied
  // to path_ only afterwards.
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  RemoveTree(path_);
}

std::string TempDir::Join(std::string_view relative) const {
  std::string result = path_;
  if (!relative.empty()) {
    result += '/';
    result += relative;
  }
  return result;
}

std::string TempDir::WriteFile(std::string_view relative, std::string_view bytes) const {
  return WriteBytes(Join(relative), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string TempDir::WriteFile(std::string_view relative, const std::vector<uint8_t>& bytes) const {
  return WriteBytes(Join(relative), bytes.data(), bytes.size());
}

std::string TempDir::MakeDirectory(std::string_view relative) const {
  const std::string full = Join(relative);
  // Starts past the root and its '/', so an empty name makes nothing. With "a/b" under a
  // 13-character path_, slash runs from 14 and stops at 15 to make "a", then at 17, the end, to
  // make "a/b".
  for (std::size_t slash = path_.size() + 1; slash <= full.size(); ++slash) {
    if (slash == full.size() || full[slash] == '/') {
      const std::string prefix = full.substr(0, slash);
      if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
        ADD_FAILURE() << "cannot make " << prefix << ": " << std::strerror(errno);
        break;
      }
    }
  }
  return full;
}

std::vector<uint8_t> TempDir::ReadFile(std::string_view relative) const {
  const std::string full = Join(relative);
  std::vector<uint8_t> bytes;
  const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot read " << full << ": " << std::strerror(errno);
    return bytes;
  }
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  return bytes;
}

std::string TempDir::ReadFileText(std::string_view relative) const {
  const std::vector<uint8_t> bytes = ReadFile(relative);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> TempDir::Names(std::string_view relative) const {
  const std::string full = relative.empty() ? path_ : Join(relative);
  std::vector<std::string> names;
  DIR* directory = ::opendir(full.c_str());
  if (directory == nullptr) {
    ADD_FAILURE() << "cannot list " << full << ": " << std::strerror(errno);
    return names;
  }
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    // Copies the name, because the entry's buffer may be reused by the next readdir.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarvek::test
