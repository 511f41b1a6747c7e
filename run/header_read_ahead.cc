#include "run/header_read_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "files/layer/host_open.h"
#include "files/layer/host_path.h"
#include "files/layer/read_target.h"
#include "files/layer/retry_interrupted.h"
#include "files/normalize_path.h"
#include "run/pass_reads.h"
#include "run/read_ring.h"

namespace tarvek {
namespace {

// Up to this many processors a worker runs on each of them, the pass sleeping while it waits;
// with more, the workers leave the pass a processor of its own.
constexpr int kWorkerOnEveryProcessorUpTo = 4;
// The most workers: the opens of one directory get no faster beyond this.
constexpr int kMaxWorkers = 14;
// A worker's frames are a few host calls deep.
constexpr std::size_t kWorkerStack = 64 * 1024;
// The most directories a pass reads from: the source and the compare directory.
constexpr std::size_t kPassDirectories = 2;
constexpr int kProcessorsDecide = -1;

// The worker count a test program set, or kProcessorsDecide; set once, before any pass.
int setWorkerCount = kProcessorsDecide;

// A listed file as the workers read it: the directory it lies in and its host name, or none
// when the pass reads it itself.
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

// Where every listed file lies, resolved on the pass's thread at one lookup generation and
// never changed after: a worker keeps the one it reads by as long as it reads by it.
struct ReadResolution {
  std::vector<ListedFile> sources;  // by list number
  std::vector<ListedFile> compares;
  std::string hostNames;
  std::array<PassDirectory, kPassDirectories> directories;
  std::size_t directoryCount = 0;
  uint64_t generation = 0;  // the layer's lookup generation it was made at

  const ListedFile& File(const FileKey& key) const {
    return (key.source ? sources : compares)[static_cast<std::size_t>(key.number)];
  }
};

namespace {

// One read as the header reader makes it: the layer's host open (files/layer/host_open.h) with the
// reader's first access, one read of 4096 bytes at the start, close. Returns the bytes read, or
// kReadByThePass when any of it failed: whatever the reader would do next (ask for the next access,
// read the directory again, report) the pass does at its turn.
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

// Every signal stays with the main thread, where the console answers it; only the faults that a
// worker's own instruction raises reach it, for the crash handler.
sigset_t WorkerSignalMask() {
  sigset_t mask;
  sigfillset(&mask);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&mask, fault);
  return mask;
}

// The processors the process may run on.
int ProcessorCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

// The workers' side: one thread's reads, made with host calls alone on descriptors of its own,
// from what the ring hands it. It outlives the read-ahead when the host holds it in a call at
// the end, so it holds the ring and its run itself.
class ReadAheadWorker {
 public:
  ReadAheadWorker(std::shared_ptr<ReadRing> ring, const PassReads& reads, int number)
      : ring_(std::move(ring)), reads_(reads) {
    turn_.worker = number;
  }

  static void* ThreadMain(void* worker) {
    std::unique_ptr<ReadAheadWorker>(static_cast<ReadAheadWorker*>(worker))->Work();
    return nullptr;
  }

 private:
  void Work() {
    // A descriptor table of its own, empty: the opens of one thread never wait for another's.
    // The thread sanitizer knows descriptors by number across the process; under it the table
    // stays shared, so that no two threads ever hold the same number.
#if !defined(__SANITIZE_THREAD__)
    if (::unshare(CLONE_FILES) == 0) ::close_range(0, ~0U, 0);
#endif
    while (ring_->Trade(turn_)) Read();
    CloseDirectories();
  }

  // Makes the turn's read: finds its file by counting from the start of its run.
  void Read() {
    const ReadRun& run = *turn_.run;
    if (run.number != runNumber_) {
      runNumber_ = run.number;
      at_ = run.firstRead;
      position_ = run.firstPosition;
    }
    if (run.resolution != resolution_) {
      resolution_ = run.resolution;
      OpenDirectories();
    }
    reads_.Advance(position_, turn_.read - at_);
    at_ = turn_.read;
    turn_.file = reads_.KeyAt(position_);
    const ListedFile& file = resolution_->File(turn_.file);
    const int directoryFd = file.directory < 0 ? -1 : directoryFds_[file.directory];
    turn_.bytesRead =
        directoryFd < 0
            ? kReadByThePass
            : ReadPlainly(directoryFd, resolution_->hostNames.data() + file.hostNameOffset,
                          *turn_.header);
  }

  // Descriptors of the pass's directories in the worker's own table, each the very directory
  // the layer holds (or -1, and its files are read by the pass).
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

  const std::shared_ptr<ReadRing> ring_;
  const PassReads reads_;
  WorkerTurn turn_;
  uint64_t runNumber_ = 0;
  uint64_t at_ = 0;
  ReadPosition position_;
  std::shared_ptr<const ReadResolution> resolution_;
  std::array<int, kPassDirectories> directoryFds_{-1, -1};
};

std::string Described(const FileKey& file) {
  return std::string(file.source ? "source" : "compare") + " file " + std::to_string(file.number);
}

// The pass and the workers disagree on the order of the reads: every header from here on would
// belong to another file, so the program ends before it shows one.
[[noreturn]] void ReadOutOfOrder(const std::string& what) {
  std::fprintf(stderr, "tarvek: header reads out of order: %s\n", what.c_str());
  std::abort();
}

// Where every listed file of a list lies, from the layer's memory.
void ResolveList(ReadResolution& made, const std::string& directory,
                 const std::vector<std::string>& names, std::vector<ListedFile>& listed);

}  // namespace

int ReadAheadWorkerCount() {
  if (setWorkerCount != kProcessorsDecide) return setWorkerCount;
  const int count = ProcessorCount();
  if (count <= 1) return 0;
  return std::min(count <= kWorkerOnEveryProcessorUpTo ? count : count - 1, kMaxWorkers);
}

void SetReadAheadWorkerCount(int workers) {
  setWorkerCount = workers < 0 ? kProcessorsDecide : workers;
}

HeaderReadAhead::HeaderReadAhead(PassFiles files, int workers, const ThreadStart& start)
    : files_(std::move(files)),
      reads_(static_cast<int>(files_.sourceNames.size()) - 1,
             static_cast<int>(files_.compareNames.size()) - 1, files_.sameDirectory),
      ring_(std::make_shared<ReadRing>(reads_.Total(), std::max(workers, 0),
                                       workers >= ProcessorCount())),
      previousBeforeUserActs_(SetBeforeUserActs([this] { Drop(); })) {
  if (workers > 0) StartThreads(workers, start);
}

HeaderReadAhead::~HeaderReadAhead() {
  SetBeforeUserActs(std::move(previousBeforeUserActs_));
  Quit();
}

// Starts up to count workers; those that cannot be made (no processes or memory left) are left
// out, and the pass reads what they would have read.
void HeaderReadAhead::StartThreads(int count, const ThreadStart& start) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kWorkerStack);
  const sigset_t workerMask = WorkerSignalMask();
  sigset_t passMask;
  // A thread starts with its creator's mask: the workers never have a signal unblocked.
  pthread_sigmask(SIG_SETMASK, &workerMask, &passMask);
  threads_.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    auto worker = std::make_unique<ReadAheadWorker>(ring_, reads_, k);
    pthread_t thread;
    if (start(&thread, &attributes, &ReadAheadWorker::ThreadMain, worker.get()) != 0) break;
    worker.release();
    threads_.push_back(thread);
  }
  pthread_sigmask(SIG_SETMASK, &passMask, nullptr);
  pthread_attr_destroy(&attributes);
}

std::optional<FileKey> HeaderReadAhead::NextFile() const {
  if (passRead_ == reads_.Total()) return std::nullopt;
  return reads_.KeyAt(passPosition_);
}

PassRead HeaderReadAhead::Next(std::source_location where) {
  if (passRead_ == reads_.Total()) ReadOutOfOrder("a read after the pass's last");
  const FileKey file = reads_.KeyAt(passPosition_);
  const uint64_t read = passRead_++;
  const ReadPosition position = passPosition_;
  reads_.Advance(passPosition_, 1);
  if (threads_.empty()) return {file, &ReadHere(file, where)};
  if (resolution_ == nullptr || dos::LookupGeneration() != resolution_->generation) {
    Drop();
    Resolve();
  }
  if (!ring_->Running()) {
    ring_->Start(std::make_shared<const ReadRun>(ReadRun{++runs_, read, position, resolution_}));
    readyUntil_ = 0;
  }
  if (read >= readyUntil_) {
    const uint64_t ready = ring_->Take(read);
    if (ready == 0) return {file, &ReadHere(file, where)};
    readyUntil_ = read + ready;
  }
  const ReadSlot& slot = ring_->SlotOf(read);
  if (slot.file != file) {
    ReadOutOfOrder("a header of " + Described(slot.file) + " where " + Described(file) +
                   " is next");
  }
  if (slot.bytesRead == kReadByThePass) return {file, &ReadHere(file, where)};
  return {file, slot.header.get()};
}

// The read of a file through ReadModuleHeader, by its path as the pass names it: its
// directory, then its listed name.
const ModuleHeader& HeaderReadAhead::ReadHere(const FileKey& file,
                                              const std::source_location& where) {
  const std::size_t number = static_cast<std::size_t>(file.number);
  pathOfRead_ = file.source ? files_.sourceDirectory : files_.compareDirectory;
  pathOfRead_ += (file.source ? files_.sourceNames : files_.compareNames)[number];
  ReadModuleHeader(pathOfRead_, readByThePass_, where);
  return readByThePass_;
}

// Resolves every listed file from the layer's memory, at its present lookup generation.
void HeaderReadAhead::Resolve() {
  auto made = std::make_shared<ReadResolution>();
  ResolveList(*made, files_.sourceDirectory, files_.sourceNames, made->sources);
  ResolveList(*made, files_.compareDirectory, files_.compareNames, made->compares);
  made->generation = dos::LookupGeneration();
  resolution_ = std::move(made);
}

// Ends the run of reads ahead; the reads the pass found ready are dropped with it.
void HeaderReadAhead::Drop() {
  ring_->Stop();
  readyUntil_ = 0;
}

// Ends the workers. Those not in a host call are joined; the others are left to end on their
// own, when the host returns (they hold the ring themselves).
void HeaderReadAhead::Quit() {
  const std::vector<int> notInHostCall = ring_->Quit();
  // Numbered by the threads made, which may be fewer than the workers asked for.
  std::vector<bool> joinable(threads_.size(), false);
  for (int k : notInHostCall) {
    const auto worker = static_cast<std::size_t>(k);
    if (worker < threads_.size()) joinable[worker] = true;
  }
  for (std::size_t k = 0; k < threads_.size(); ++k) {
    if (joinable[k]) {
      pthread_join(threads_[k], nullptr);
    } else {
      pthread_detach(threads_[k]);
    }
  }
  threads_.clear();
}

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

}  // namespace

}  // namespace tarvek
