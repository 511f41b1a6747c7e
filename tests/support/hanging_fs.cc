/*
 * Serves a flat directory of in-memory files through a FUSE mount whose opens, reads and commits
 * can be made to block until the test lets them go. The constructor mounts it and starts a thread
 * running libfuse's loop; the callbacks in the unnamed namespace find the object through libfuse's
 * private data and pass each request to its methods, which return zero or a byte count, or a
 * negated errno. The test's calls and the serving threads share the files, counters and sets of
 * names under one mutex, and blocked requests wait on one condition variable. Destruction releases
 * them before it unmounts.
 */
#include "tests/support/hanging_fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#if defined(TARVEK_HAVE_FUSE)
// Has to precede fuse.h, which chooses the interface it declares by this value.
#define FUSE_USE_VERSION 312
#include <fuse.h>
#endif

#if defined(__SANITIZE_THREAD__)
// libfuse's serving threads share their session through its own locking, which the thread
// sanitizer, not seeing inside the library, takes for races.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfuse3.so\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// A session that ends while a serving thread still holds a request (one a killed program left,
// say) leaves that request and its buffer to libfuse, which never frees them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfuse3.so\n";
}
#endif

namespace tarvek::test {

#if defined(TARVEK_HAVE_FUSE)
namespace {

// Valid only inside a libfuse callback, where the context of the current request is set.
HangingFileSystem& FileSystem() {
  return *static_cast<HangingFileSystem*>(fuse_get_context()->private_data);
}

// Nothing is cached in the kernel: every lookup, attribute and read comes to the file system,
// so that a file given new bytes reads as it now is.
void* Init(fuse_conn_info*, fuse_config* config) {
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->direct_io = 1;
  // What init returns becomes the private data of later callbacks, so the object's address must be
  // handed on here.
  return fuse_get_context()->private_data;
}

int GetAttributes(const char* path, struct stat* info, fuse_file_info*) {
  return FileSystem().Attributes(path, *info);
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOTDIR;
  fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
  // Names() returns a copy, so the mutex is not held while the buffer is filled. Offset 0 in each
  // fill makes libfuse gather the whole listing in one call, which is why the offset parameter can
  // be ignored.
  for (const std::string& name : FileSystem().Names()) {
    fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
  }
  return 0;
}

int OpenFile(const char* path, fuse_file_info* file) {
  file->direct_io = 1;
  return FileSystem().Open(path);
}

int ReadFile(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  return FileSystem().Read(path, buffer, size, offset);
}

int CommitFile(const char* path, int, fuse_file_info*) {
  return FileSystem().Commit(path);
}

int CreateFile(const char* path, mode_t, fuse_file_info* file) {
  file->direct_io = 1;
  return FileSystem().Create(path);
}

int WriteToFile(const char* path, const char* bytes, size_t size, off_t offset, fuse_file_info*) {
  return FileSystem().Write(path, bytes, size, offset);
}

int TruncateFile(const char* path, off_t size, fuse_file_info*) {
  return FileSystem().Truncate(path, size);
}

// A file system that offers a lock operation is asked for every lock of that kind, and the
// kernel keeps none itself: these refuse them all, as a file system without locks does. An
// unlock (at every close) has nothing to give back.
int RefuseFlock(const char*, fuse_file_info*, int operation) {
  // The operation is a bit mask: LOCK_EX | LOCK_NB has no LOCK_UN bit and is refused, while
  // LOCK_UN succeeds with or without LOCK_NB.
  return (operation & LOCK_UN) != 0 ? 0 : -ENOLCK;
}

int RefuseRecordLock(const char*, fuse_file_info*, int, struct flock* lock) {
  return lock->l_type == F_UNLCK ? 0 : -ENOLCK;
}

// An operation left null keeps that kind of lock in the kernel. Kept leaves both null, None
// refuses both, and any other value refuses flock alone.
fuse_operations Operations(FileLocks locks) {
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttributes;
  operations.readdir = ReadDirectory;
  operations.open = OpenFile;
  operations.read = ReadFile;
  operations.create = CreateFile;
  operations.write = WriteToFile;
  operations.truncate = TruncateFile;
  operations.fsync = CommitFile;
  if (locks != FileLocks::Kept) operations.flock = RefuseFlock;
  if (locks == FileLocks::None) operations.lock = RefuseRecordLock;
  return operations;
}

}  // namespace
#endif

HangingFileSystem::HangingFileSystem(const std::string& mountPoint, FileLocks locks) {
#if defined(TARVEK_HAVE_FUSE)
  struct stat device {};
  if (::stat("/dev/fuse", &device) != 0) {
    whyNot_ = "no /dev/fuse on this machine";
    return;
  }
  char name[] = "hangingfs";
  char* argv[] = {name, nullptr};
  fuse_args arguments = FUSE_ARGS_INIT(1, argv);
  const fuse_operations operations = Operations(locks);
  ::fuse* made = fuse_new(&arguments, &operations, sizeof operations, this);
  fuse_opt_free_args(&arguments);
  if (made == nullptr) {
    whyNot_ = "fuse_new failed";
    return;
  }
  if (fuse_mount(made, mountPoint.c_str()) != 0) {
    fuse_destroy(made);
    whyNot_ = "cannot mount a FUSE file system on " + mountPoint + " (no permission?)";
    return;
  }
  // Set only once the mount has succeeded; after an earlier return it stays null and the
  // destructor has nothing to undo.
  fuse_ = made;
  loop_ = std::thread([made] {
    fuse_loop_config* config = fuse_loop_cfg_create();
    // Several threads serve requests, so one blocked in an open leaves others to answer the open
    // that may release it.
    fuse_loop_mt(made, config);
    fuse_loop_cfg_destroy(config);
  });
#else
  (void)mountPoint;
  (void)locks;
  whyNot_ = "built without libfuse3 (libfuse3-dev)";
#endif
}

HangingFileSystem::~HangingFileSystem() {
#if defined(TARVEK_HAVE_FUSE)
  if (fuse_ == nullptr) return;
  // Must come first: a serving thread still blocked in a wait would keep the loop from ending, and
  // the join below would not return.
  LetGo();
  fuse_exit(fuse_);
  // Detaches the mount and ends the connection: the serving threads' reads of it return.
  fuse_unmount(fuse_);
  // The loop uses the session until it returns, so it is joined before the session is destroyed.
  loop_.join();
  fuse_destroy(fuse_);
#endif
}

void HangingFileSystem::WriteFile(const std::string& name, std::string bytes) {
  std::lock_guard lock(mutex_);
  files_[name] = std::move(bytes);
}

std::string HangingFileSystem::Bytes(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(name);
  return found == files_.end() ? std::string() : found->second;
}

void HangingFileSystem::HangOpensOf(const std::string& name) {
  std::lock_guard lock(mutex_);
  hangs_.insert(name);
}

void HangingFileSystem::HangReadsOf(const std::string& name) {
  std::lock_guard lock(mutex_);
  readHangs_.insert(name);
}

void HangingFileSystem::HangCommitsOf(const std::string& name) {
  std::lock_guard lock(mutex_);
  commitHangs_.insert(name);
}

// Called with the mutex held; the wait gives it up meanwhile. Waiting for the count to differ from
// the one seen on entry ties a request to the next LetGo: one that enters at 2 leaves at 3, even
// if the name is marked again before it wakes.
void HangingFileSystem::HangIfAsked(std::unique_lock<std::mutex>& lock,
                                    const std::set<std::string>& hangs, const std::string& name) {
  if (hangs.count(name) == 0) return;
  const int letGos = letGos_;
  ++hanging_;
  letGo_.wait(lock, [&] { return letGos_ != letGos; });
  --hanging_;
}

void HangingFileSystem::HoldOpensOfUntilOpened(const std::string& name, const std::string& other) {
  std::lock_guard lock(mutex_);
  holds_[name] = other;
}

void HangingFileSystem::LetGo() {
  {
    std::lock_guard lock(mutex_);
    ++letGos_;
    hangs_.clear();
    readHangs_.clear();
    commitHangs_.clear();
    holds_.clear();
  }
  letGo_.notify_all();
}

// Counts opens that found their file, from the moment they arrive, so a blocked one is included;
// creations count too.
int HangingFileSystem::Opens(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = opens_.find(name);
  return found == opens_.end() ? 0 : found->second;
}

// Requests blocked by HangIfAsked; an open held for another file's open is not among them.
int HangingFileSystem::Hanging() const {
  std::lock_guard lock(mutex_);
  return hanging_;
}

int HangingFileSystem::Attributes(const std::string& path, struct stat& info) const {
  std::lock_guard lock(mutex_);
  info = {};
  if (path == "/") {
    info.st_mode = S_IFDIR | 0755;
    info.st_nlink = 2;
    return 0;
  }
  // Paths arrive with a leading slash and the map's keys have none: "/a.mod" is looked up as
  // "a.mod".
  const auto found = files_.find(path.substr(1));
  if (found == files_.end()) return -ENOENT;
  info.st_mode = S_IFREG | 0644;
  info.st_nlink = 1;
  info.st_size = static_cast<off_t>(found->second.size());
  return 0;
}

std::set<std::string> HangingFileSystem::Names() const {
  std::lock_guard lock(mutex_);
  std::set<std::string> names;
  for (const auto& [name, bytes] : files_) names.insert(name);
  return names;
}

int HangingFileSystem::Open(const std::string& path) {
  std::unique_lock lock(mutex_);
  const std::string name = path.substr(1);
  if (files_.count(name) == 0) return -ENOENT;
  // Counted before any wait, so two files held for each other do not deadlock: the first waits,
  // the second's open wakes it and finds the first already counted.
  ++opens_[name];
  letGo_.notify_all();
  const int letGos = letGos_;
  const auto held = holds_.find(name);
  if (held != holds_.end()) {
    // Copied because LetGo may clear holds_ while the wait has released the mutex, which would
    // invalidate the iterator.
    const std::string other = held->second;
    letGo_.wait(lock, [&] { return letGos_ != letGos || opens_[other] > 0; });
  }
  // A LetGo during the hold frees the open altogether; otherwise it can still hang in its own
  // right.
  if (letGos_ == letGos) HangIfAsked(lock, hangs_, name);
  return 0;
}

int HangingFileSystem::Read(const std::string& path, char* buffer, std::size_t size, off_t offset) {
  std::unique_lock lock(mutex_);
  HangIfAsked(lock, readHangs_, path.substr(1));
  // Looked up after the wait, during which the file may have been given new bytes.
  const auto found = files_.find(path.substr(1));
  if (found == files_.end()) return -ENOENT;
  const std::string& bytes = found->second;
  // Zero tells the reader the file has ended, and the check keeps the subtraction below from
  // wrapping. With 10 bytes, a read of 4096 at offset 8 yields 2.
  if (static_cast<std::size_t>(offset) >= bytes.size()) return 0;
  const std::size_t count = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, count);
  return static_cast<int>(count);
}

// Written bytes are already in the map, so a commit stores nothing and serves only as a place to
// hang.
int HangingFileSystem::Commit(const std::string& path) {
  std::unique_lock lock(mutex_);
  HangIfAsked(lock, commitHangs_, path.substr(1));
  return 0;
}

int HangingFileSystem::Create(const std::string& path) {
  std::lock_guard lock(mutex_);
  const std::string name = path.substr(1);
  if (files_.count(name) != 0) return -EEXIST;
  files_[name];
  // FUSE's create also opens the file, with no separate open request to count it.
  ++opens_[name];
  return 0;
}

int HangingFileSystem::Write(const std::string& path, const char* bytes, std::size_t size,
                             off_t offset) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(path.substr(1));
  if (found == files_.end()) return -ENOENT;
  std::string& file = found->second;
  const auto at = static_cast<std::size_t>(offset);
  // A write past the end fills the gap with zero bytes: 3 bytes at offset 6 of a 4-byte file make
  // it 9 long, bytes 4 and 5 zero. Without this, replace would throw for an offset beyond the end.
  if (file.size() < at + size) file.resize(at + size);
  file.replace(at, size, bytes, size);
  return static_cast<int>(size);
}

int HangingFileSystem::Truncate(const std::string& path, off_t size) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(path.substr(1));
  if (found == files_.end()) return -ENOENT;
  found->second.resize(static_cast<std::size_t>(size));
  return 0;
}

}  // namespace tarvek::test
