/*
 * Opens a range of one directory's files, reads each header and stores the file's state, identity,
 * size and body digest in its record. ReadHeaders opens the directory once and passes its
 * descriptor and one ScanOpening from file to file, so that after one refusal of O_NOATIME the
 * next opens leave the flag out. A failure is kept in the file's record and does not stop the
 * loop.
 */
#include "tools/header_scan.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/layer/retry_interrupted.h"

namespace tarvek {
namespace {

// The directory of a batch, opened for its files' opens alone.
class DirectoryHandle {
 public:
  explicit DirectoryHandle(const std::string& path)
      : fd_(dos::OpenAt(AT_FDCWD, path.c_str(), dos::kDirectoryFlags)) {}
  ~DirectoryHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

void ReadOne(int directoryFd, const char* name, ScanOpening& opening, ScanFile& file) {
  const dos::HostFile opened = OpenScanFile(directoryFd, name, opening);
  if (opened.fd < 0) {
    // With O_NOFOLLOW, opening a symbolic link fails with ELOOP, so a link swapped in for a file
    // counts as not regular instead of as an error.
    if (opened.notRegular || opened.error == ELOOP) {
      file.state = ReadState::NotRegular;
    } else if (opened.error == ENOENT) {
      file.state = ReadState::Vanished;
    } else {
      file.state = ReadState::Failed;
      file.error = opened.error;
    }
    return;
  }
  ModuleHeader header;
  const bool read = ReadHeaderOf(opened.fd, header);
  // Saved before the close, which may change errno.
  const int error = errno;
  ::close(opened.fd);
  if (!read) {
    file.state = ReadState::Failed;
    file.error = error;
    return;
  }
  file.state = ReadState::Read;
  file.identity = opened.identity;
  file.size = opened.size;
  file.body = DigestOfBody(header);
}

}  // namespace

dos::HostFile OpenScanFile(int directoryFd, const char* name, ScanOpening& opening) {
  const int noFollow = opening.follow ? 0 : O_NOFOLLOW;
  if (!opening.atimeRefused) {
    dos::HostFile file =
        dos::OpenRegularFile(directoryFd, name, dos::Access::Read, noFollow | O_NOATIME);
    // EPERM is the refusal of O_NOATIME for a file the user does not own; other errors would not
    // go away without the flag, so they are returned at once.
    if (file.fd >= 0 || file.error != EPERM) return file;
    opening.atimeRefused = true;
  }
  dos::HostFile file = dos::OpenRegularFile(directoryFd, name, dos::Access::Read, noFollow);
  // One file of the directory that the user does not own says nothing of the next: the
  // descriptor keeps its access time where the host allows it after all.
  if (file.fd >= 0) ::fcntl(file.fd, F_SETFL, O_NONBLOCK | O_NOATIME);
  return file;
}

ssize_t ReadAt(int fd, uint8_t* buffer, std::size_t length, off_t offset) {
  std::size_t count = 0;
  while (count < length) {
    // One pread may give fewer bytes than asked for, so the loop goes on until the length is
    // reached or a read gives 0, the end of the file.
    const ssize_t got = dos::RetryInterrupted([&] {
      return ::pread(fd, buffer + count, length - count, offset + static_cast<off_t>(count));
    });
    if (got < 0) return -1;
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(count);
}

bool ReadHeaderOf(int fd, ModuleHeader& header) {
  const ssize_t count = ReadAt(fd, header.data(), header.size(), 0);
  if (count < 0) return false;
  // A file of 100 bytes gets zeros from byte 100 on, so it has the same digest as that file with
  // zeros appended; the size in the record tells them apart.
  std::fill(header.begin() + count, header.end(), uint8_t{0});
  return true;
}

BodyDigest DigestOfBody(const ModuleHeader& header) {
  // The title is left out, so headers that differ only there get equal digests.
  const XXH128_hash_t hash =
      XXH3_128bits(header.data() + kTitleLength, kHeaderLength - kTitleLength);
  return {hash.low64, hash.high64};
}

void ReadHeaders(ScanDirectory& directory, std::size_t first, std::size_t last, bool follow,
                 std::atomic<std::size_t>& read) {
  const DirectoryHandle handle(directory.path);
  // Taken right after the open, before another call can change errno.
  const int error = handle.fd() < 0 ? errno : 0;
  ScanOpening opening;
  opening.follow = follow;
  for (std::size_t i = first; i < last; ++i) {
    ScanFile& file = directory.files[i];
    if (error != 0) {
      file.state = error == ENOENT ? ReadState::Vanished : ReadState::Failed;
      file.error = error;
    } else {
      ReadOne(handle.fd(), directory.NameOf(file), opening, file);
    }
  }
  // Added once for the whole range, failed files included. The relaxed order makes it a bare
  // count, not a sign to other threads that the records are ready.
  read.fetch_add(last - first, std::memory_order_relaxed);
}

}  // namespace tarvek
