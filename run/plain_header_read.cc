#include "run/plain_header_read.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "files/layer/host_open.h"
#include "files/layer/host_path.h"
#include "files/layer/read_target.h"
#include "files/layer/retry_interrupted.h"
#include "files/module_header.h"
#include "files/normalize_path.h"

namespace tarvek {
namespace {

// The most directories a pass reads from: the source and the compare directory.
constexpr std::size_t kPassDirectories = 2;

// A listed file as the workers read it: the directory it lies in and its host name, or none
// when it is read through the reader's layer.
struct ListedFile {
  int directory = -1;
  uint32_t hostNameOffset = 0;  // where its NUL-ended host name begins in the pool
};

struct PassDirectory {
  std::string hostPath;
  dos::FileIdentity identity;  // of the layer's descriptor of it
  // Which of the layer's directories it is: compared, never followed.
  const dos::KnownDirectory* layerKey = nullptr;
};

}  // namespace

struct ReadResolution {
  std::vector<ListedFile> sources;  // by list number
  std::vector<ListedFile> compares;
  std::string hostNames;
  std::array<PassDirectory, kPassDirectories> directories;
  std::size_t directoryCount = 0;

  const ListedFile& File(const FileKey& key) const {
    return (key.source ? sources : compares)[static_cast<std::size_t>(key.number)];
  }
};

namespace {

int DirectoryIndex(ReadResolution& made, const dos::ReadTarget& target) {
  for (std::size_t d = 0; d < made.directoryCount; ++d) {
    if (made.directories[d].layerKey == target.directory) return static_cast<int>(d);
  }
  struct stat info {};
  if (made.directoryCount == kPassDirectories || ::fstat(target.directoryFd, &info) != 0) {
    return -1;
  }
  PassDirectory& directory = made.directories[made.directoryCount];
  directory.hostPath = target.directory->hostPath;
  directory.identity = dos::IdentityOf(info);
  directory.layerKey = target.directory;
  return static_cast<int>(made.directoryCount++);
}

void ResolveList(ReadResolution& made, const std::string& directory,
                 const std::vector<std::string>& names, std::vector<ListedFile>& listed) {
  listed.assign(names.size(), ListedFile{});
  std::string path = directory;
  for (std::size_t k = 1; k < names.size(); ++k) {
    path.resize(directory.size());
    path += names[k];
    dos::ReadTarget target;
    // A path that normalising would change or refuse is left to the reader, which reports.
    if (!IsNormalFullPath(path) || !dos::FindReadTarget(path, target)) continue;
    listed[k].directory = DirectoryIndex(made, target);
    listed[k].hostNameOffset = static_cast<uint32_t>(made.hostNames.size());
    made.hostNames.append(target.hostName);
    made.hostNames.push_back('\0');
  }
}

// One read as the header reader makes it: the layer's host open (files/layer/host_open.h) with
// the reader's first access, one read of 4096 bytes at the start, close. Returns the bytes read,
// or kReadByThePass when any of it failed: whatever the reader would do next (ask for the next
// access, read the directory again, report) the coordinator does through its layer when the pass
// comes to the read.
uint32_t ReadPlainly(int directoryFd, const char* name, ModuleHeader& header) {
  const int fd = dos::OpenRegularFile(directoryFd, name, kHeaderAccesses.front()).fd;
  if (fd < 0) return kReadByThePass;
  const ssize_t got =
      dos::RetryInterrupted([&] { return ::pread(fd, header.data(), header.size(), 0); });
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  if (got < 0 || !closed) return kReadByThePass;
  std::fill(header.begin() + got, header.end(), uint8_t{0});
  return static_cast<uint32_t>(got);
}

// A worker's reads: the resolution it reads by, and descriptors of the pass's directories in
// its thread's own table, each the very directory the layer holds (or -1, and its files are
// read through the reader's layer).
class PlainReader {
 public:
  explicit PlainReader(std::shared_ptr<const ResolutionBoard> board) : board_(std::move(board)) {}
  ~PlainReader() { CloseDirectories(); }
  PlainReader(const PlainReader&) = delete;
  PlainReader& operator=(const PlainReader&) = delete;

  uint32_t Read(const FileKey& key, ModuleHeader& header) {
    if (!tableOfItsOwn_) TakeATableOfItsOwn();
    const uint32_t version = version_;
    board_->TakeLatest(version_, resolution_);
    if (version_ != version) OpenDirectories();
    const ListedFile& file = resolution_->File(key);
    const int directoryFd = file.directory < 0 ? -1 : directoryFds_[file.directory];
    if (directoryFd < 0) return kReadByThePass;
    return ReadPlainly(directoryFd, resolution_->hostNames.data() + file.hostNameOffset, header);
  }

 private:
  // A descriptor table of its own, empty: the opens of one thread never wait for another's.
  // The thread sanitizer knows descriptors by number across the process; under it the table
  // stays shared, so that no two threads ever hold the same number.
  void TakeATableOfItsOwn() {
#if !defined(__SANITIZE_THREAD__)
    if (::unshare(CLONE_FILES) == 0) ::close_range(0, ~0U, 0);
#endif
    tableOfItsOwn_ = true;
  }

  void OpenDirectories() {
    CloseDirectories();
    for (std::size_t d = 0; d < resolution_->directoryCount; ++d) {
      const PassDirectory& directory = resolution_->directories[d];
      int fd = dos::OpenAt(AT_FDCWD, directory.hostPath.c_str(), dos::kDirectoryFlags);
      struct stat info {};
      if (fd >= 0 && (::fstat(fd, &info) != 0 || dos::IdentityOf(info) != directory.identity)) {
        ::close(fd);
        fd = -1;
      }
      directoryFds_[d] = fd;
    }
  }

  void CloseDirectories() {
    for (int& fd : directoryFds_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  const std::shared_ptr<const ResolutionBoard> board_;
  bool tableOfItsOwn_ = false;
  uint32_t version_ = 0;
  std::shared_ptr<const ReadResolution> resolution_;
  std::array<int, kPassDirectories> directoryFds_{-1, -1};
};

}  // namespace

std::shared_ptr<const ReadResolution> ResolveReads(const PassFiles& files) {
  auto made = std::make_shared<ReadResolution>();
  ResolveList(*made, files.sourceDirectory, files.sourceNames, made->sources);
  ResolveList(*made, files.compareDirectory, files.compareNames, made->compares);
  return made;
}

void ResolutionBoard::Publish(std::shared_ptr<const ReadResolution> resolution) {
  const std::lock_guard lock(mutex_);
  latest_ = std::move(resolution);
  version_.fetch_add(1, std::memory_order_release);
}

void ResolutionBoard::TakeLatest(uint32_t& version,
                                 std::shared_ptr<const ReadResolution>& resolution) const {
  if (version_.load(std::memory_order_acquire) == version) return;
  const std::lock_guard lock(mutex_);
  resolution = latest_;
  version = version_.load(std::memory_order_relaxed);
}

HeaderRead PlainHeaderRead(std::shared_ptr<const ResolutionBoard> board) {
  auto reader = std::make_shared<PlainReader>(std::move(board));
  return [reader](const FileKey& key, ModuleHeader& header) { return reader->Read(key, header); };
}

}  // namespace tarvek
