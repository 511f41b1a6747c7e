#pragma once
// A small file system in memory, mounted through FUSE for a test, whose opens can be made to
// hang as those of a stalled network or FUSE file system do: the program's read of such a file
// stays in the kernel until the test lets it go. Files can be created and written in it (a
// log), and it can keep fewer file locks than a local disk does. Served by threads of the test
// process; the destructor always answers every hanging open and unmounts, so no test leaves a
// stuck mount or a process stuck on one.
//
// Typical use:
//   HangingFileSystem fs(dir.MakeDirectory("CMP"));
//   if (!fs.Mounted()) GTEST_SKIP() << fs.WhyNotMounted();
//   fs.WriteFile("B.MOD", bytes);
//   fs.HangOpensOf("H.MOD");
//   ... run the program, wait for fs.Hanging() ...
//   fs.LetGo();

#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct fuse;

namespace tarvek::test {

// The file locks a mounted file system keeps. Kept: flock and record locks, kept by the kernel
// as on a local disk. NoFlock: flock answers ENOLCK, as on some FUSE file systems; record locks
// are kept. None: both answer ENOLCK, as on NFS without its lock daemon.
enum class FileLocks { Kept, NoFlock, None };

class HangingFileSystem {
 public:
  // Mounts an empty file system on mountPoint, an empty directory. Mounted says whether that
  // could be done: it cannot without FUSE (no /dev/fuse, no permission to mount, a build
  // without libfuse3).
  explicit HangingFileSystem(const std::string& mountPoint, FileLocks locks = FileLocks::Kept);
  // Lets every hanging open go, unmounts and ends the serving threads.
  ~HangingFileSystem();
  HangingFileSystem(const HangingFileSystem&) = delete;
  HangingFileSystem& operator=(const HangingFileSystem&) = delete;

  bool Mounted() const { return fuse_ != nullptr; }
  const std::string& WhyNotMounted() const { return whyNot_; }

  // Adds a regular file, or gives one new bytes.
  void WriteFile(const std::string& name, std::string bytes);
  // The bytes of a file, as written to it.
  std::string Bytes(const std::string& name) const;
  // From now on every open of the file waits until LetGo; likewise every read of it, and every
  // commit of it (fsync, fdatasync).
  void HangOpensOf(const std::string& name);
  void HangReadsOf(const std::string& name);
  void HangCommitsOf(const std::string& name);
  // From now on every open of the file waits until an open of `other` has begun (or LetGo).
  void HoldOpensOfUntilOpened(const std::string& name, const std::string& other);
  // Answers every open, read and commit that hangs or is held; no later one hangs or is held
  // until asked again.
  void LetGo();

  // How many opens of the file have begun, and how many opens, reads and commits hang now.
  int Opens(const std::string& name) const;
  int Hanging() const;

  // The file system's side, called by FUSE's threads.
  int Attributes(const std::string& path, struct stat& info) const;
  std::set<std::string> Names() const;
  int Open(const std::string& path);
  int Read(const std::string& path, char* buffer, std::size_t size, off_t offset);
  int Commit(const std::string& path);
  int Create(const std::string& path);
  int Write(const std::string& path, const char* bytes, std::size_t size, off_t offset);
  int Truncate(const std::string& path, off_t size);

 private:
  mutable std::mutex mutex_;
  std::condition_variable letGo_;
  std::map<std::string, std::string> files_;
  // Hang until the next LetGo (after `hanging`), if the file's name is in `hangs`.
  void HangIfAsked(std::unique_lock<std::mutex>& lock, const std::set<std::string>& hangs,
                   const std::string& name);

  std::set<std::string> hangs_;
  std::set<std::string> readHangs_;
  std::set<std::string> commitHangs_;
  std::map<std::string, std::string> holds_;  // a file's opens wait for an open of another
  std::map<std::string, int> opens_;
  int hanging_ = 0;
  int letGos_ = 0;  // how often LetGo was called

  std::string whyNot_;
  ::fuse* fuse_ = nullptr;
  std::thread loop_;
};

// Lets a file system's hanging calls go when it ends. Declared after the program's session, it
// answers every hanging open before the session waits for the program to end, on every way out of a
// test: a program stuck in the host cannot be killed until the host answers.
class ScopedLetGo {
 public:
  explicit ScopedLetGo(HangingFileSystem& fs) : fs_(fs) {}
  ~ScopedLetGo() { fs_.LetGo(); }
  ScopedLetGo(const ScopedLetGo&) = delete;
  ScopedLetGo& operator=(const ScopedLetGo&) = delete;

 private:
  HangingFileSystem& fs_;
};

}  // namespace tarvek::test
