#include "tools/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <set>

#include "files/layer/retry_interrupted.h"

namespace tarvek {
namespace {

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path != "/") path += '/';
  path += name;
  return path;
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Opens a directory to list it. Its access time stays as it was where the host lets the
// caller keep it: the user owns it, or may act as its owner.
int OpenDirectory(const std::string& path, bool follow) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW);
  int fd = dos::RetryInterrupted([&] { return ::open(path.c_str(), flags | O_NOATIME); });
  if (fd < 0 && errno == EPERM) {
    fd = dos::RetryInterrupted([&] { return ::open(path.c_str(), flags); });
  }
  return fd;
}

// What an entry is, links not followed, asked of the host where the listing does not tell.
unsigned char EntryType(int directoryFd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat info {};
  if (::fstatat(directoryFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  return IFTODT(info.st_mode);
}

// What a symbolic link leads to: DT_DIR, DT_REG, or DT_UNKNOWN for nothing or anything else.
unsigned char LinkTarget(int directoryFd, const char* name) {
  struct stat info {};
  if (::fstatat(directoryFd, name, &info, 0) != 0) return DT_UNKNOWN;
  if (S_ISDIR(info.st_mode)) return DT_DIR;
  return S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
}

std::string_view ParentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

}  // namespace

std::string ScanDirectory::PathOf(const ScanFile& file) const {
  return JoinPath(path, NameOf(file));
}

bool ComesBefore(const FileRef& one, const FileRef& other) {
  if (one.directory->root != other.directory->root) {
    return one.directory->root < other.directory->root;
  }
  return one.Path() < other.Path();
}

struct TreeWalk::Pending {
  uint32_t root = 0;
  std::string path;
  // The heap's order puts the smallest on top.
  bool operator>(const Pending& other) const {
    return root != other.root ? root > other.root : path > other.path;
  }
};

bool TreeWalk::NameWanted(std::string_view name) const {
  if (options_.names.empty()) return true;
  const std::string text(name);
  return std::any_of(options_.names.begin(), options_.names.end(), [&](const std::string& p) {
    return ::fnmatch(p.c_str(), text.c_str(), FNM_CASEFOLD) == 0;
  });
}

void TreeWalk::Walk(const std::vector<std::string>& paths, const Listed& listed,
                    const Troubled& troubled) {
  // Directories in the order of their paths, so that a directory met under two paths is walked
  // under the one that comes first, and every file of it is listed under that path.
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
  for (std::size_t root = 0; root < paths.size(); ++root) {
    char resolved[PATH_MAX];
    struct stat info {};
    if (::realpath(paths[root].c_str(), resolved) == nullptr || ::stat(resolved, &info) != 0) {
      troubled({paths[root], std::strerror(errno)});
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      queue.push({static_cast<uint32_t>(root), resolved});
    } else if (S_ISREG(info.st_mode)) {
      // A file named as a PATH is taken as it is, whatever its name.
      const std::string_view path = resolved;
      ScanDirectory& directory = directories_.emplace_back();
      directory.path = ParentOf(path);
      directory.root = static_cast<uint32_t>(root);
      directory.names = path.substr(path.rfind('/') + 1);
      directory.names += '\0';
      directory.files.emplace_back();
      ++filesListed_;
      listed(directory);
    } else {
      troubled({paths[root], "not a regular file or a directory"});
    }
  }
  std::set<dos::FileIdentity> walked;
  while (!queue.empty()) {
    const Pending pending = queue.top();
    queue.pop();
    const int fd = OpenDirectory(pending.path, options_.follow);
    if (fd < 0) {
      // Gone since its parent was listed: nothing of it to take. A symbolic link swapped in
      // for it is not followed.
      if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
        troubled({pending.path, std::strerror(errno)});
      }
      continue;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !walked.insert(dos::IdentityOf(info)).second) {
      ::close(fd);
      continue;
    }
    std::vector<Pending> below;
    List(fd, pending, below, listed, troubled);
    for (Pending& next : below) queue.push(std::move(next));
  }
}

void TreeWalk::List(int fd, const Pending& pending, std::vector<Pending>& below,
                    const Listed& listed, const Troubled& troubled) {
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    troubled({pending.path, std::strerror(errno)});
    ::close(fd);
    return;
  }
  ScanDirectory directory;
  directory.path = pending.path;
  directory.root = pending.root;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      if (errno != 0) troubled({pending.path, std::strerror(errno)});
      break;
    }
    const char* name = entry->d_name;
    if (IsDotOrDotDot(name) || (name[0] == '.' && !options_.hidden)) continue;
    unsigned char type = EntryType(fd, *entry);
    if (type == DT_LNK)
      type = options_.follow ? LinkTarget(fd, name) : static_cast<unsigned char>(DT_UNKNOWN);
    if (type == DT_DIR) {
      below.push_back({pending.root, JoinPath(pending.path, name)});
    } else if (type == DT_REG && NameWanted(name)) {
      directory.files.emplace_back().name = static_cast<uint32_t>(directory.names.size());
      directory.names += name;
      directory.names += '\0';
    }
  }
  ::closedir(stream);
  if (directory.files.empty()) return;
  filesListed_ += directory.files.size();
  listed(directories_.emplace_back(std::move(directory)));
}

}  // namespace tarvek
