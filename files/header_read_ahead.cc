#include "files/header_read_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "files/futex.h"
#include "files/host_errors.h"
#include "files/host_open.h"
#include "files/host_path.h"
#include "files/normalize_path.h"
#include "files/pass_reads.h"
#include "files/read_target.h"

namespace tarvek {
namespace {

// The ring: enough slots that the workers stay ahead through the pass's slower stretches, few
// enough to stay small beside the rest of the program (4 KiB each).
constexpr uint64_t kSlots = 256;
// While the workers are ahead, the pass wakes one of those waiting for room once per this many
// slots it lets go, so that in the steady state it makes no system call per comparison.
constexpr uint64_t kFreeBatch = 64;
// A worker that finds more free slots than this for each worker at work wakes another.
constexpr uint64_t kRoomPerWorker = 8;
// A pass that has to wait for its slot sleeps until this many more are read, not one at a time;
// when it shares the processors with the workers, each of its wake-ups takes one from a worker,
// so it waits for more at a time.
constexpr uint64_t kWaitBatch = 16;
constexpr uint64_t kSharedWaitBatch = 128;
// Up to this many processors a worker runs on each of them, the pass sleeping while it waits;
// with more, the workers leave the pass a processor of its own.
constexpr int kWorkerOnEveryProcessorUpTo = 4;
// The most workers: the opens of one directory get no faster beyond this.
constexpr int kMaxWorkers = 14;
// A worker's frames are a few host calls deep.
constexpr std::size_t kWorkerStack = 64 * 1024;
// The most directories a pass reads from: the source and the compare directory.
constexpr std::size_t kPassDirectories = 2;
constexpr uint32_t kReadByThePass = UINT32_MAX;
constexpr uint64_t kNoGeneration = UINT64_MAX;

// The one read-ahead that runs, for the program's ends: set from its start to its destruction.
HeaderReadAhead* runningReadAhead = nullptr;

struct alignas(64) Slot {
  ModuleHeader header;
  uint32_t bytesRead = 0;  // or kReadByThePass
  // The number of the read it holds, plus one; 0 for none. A futex word: the pass sleeps on it.
  alignas(64) std::atomic<uint32_t> stamp{0};
};

uint32_t StampOf(uint64_t read) {
  return static_cast<uint32_t>(read + 1);
}

// A listed file as the workers read it: the directory it lies in and its host name, or none
// when the pass reads it itself.
struct ListedFile {
  int directory = -1;
  uint32_t hostName = 0;  // where its NUL-ended host name begins in the pool
};

struct PassDirectory {
  std::string hostPath;
  dos::FileIdentity identity;  // of the layer's descriptor of it
  const dos::KnownDirectory* known = nullptr;
};

// Where every listed file lies, resolved on the pass's thread; the workers only read it, and only
// while no resolution is made.
struct Resolution {
  std::vector<ListedFile> sources;  // by list number
  std::vector<ListedFile> compares;
  std::string hostNames;
  std::array<PassDirectory, kPassDirectories> directories;
  std::size_t directoryCount = 0;
  uint64_t generation = kNoGeneration;  // the layer's lookup generation it was made at
};

int OpenAt(int directoryFd, const char* name, int flags) {
  int fd = -1;
  do {
    fd = ::openat(directoryFd, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens a file as the header reader would through the layer: read and write access, then write
// only, then read only, each after a refusal of the one before; on a read-only file system the
// layer reads underneath. -1 wherever the reader would do anything else: read the directory
// again (the file gone or changed), report the failure, or refuse the read of a file open for
// writing only.
int OpenAsTheReaderDoes(int directoryFd, const char* name) {
  for (const dos::Access access : {dos::Access::ReadWrite, dos::Access::Write, dos::Access::Read}) {
    int fd = OpenAt(directoryFd, name, dos::OpenFlags(access) | dos::kOpenSafety);
    if (fd < 0 && errno == EROFS) fd = OpenAt(directoryFd, name, O_RDONLY | dos::kOpenSafety);
    if (fd >= 0) {
      if (access != dos::Access::Write) return fd;
      ::close(fd);
      return -1;
    }
    if (dos::IsStaleOpen(errno) ||
        !IsOpenRefusal(dos::FromErrno(errno, dos::HostCall::Open).code)) {
      return -1;
    }
  }
  return -1;
}

// One read as the header reader makes it: open, one read of 4096 bytes at the start, close.
// Returns the bytes read, or kReadByThePass when any of it failed.
uint32_t ReadPlainly(int directoryFd, const char* name, ModuleHeader& header) {
  const int fd = OpenAsTheReaderDoes(directoryFd, name);
  if (fd < 0) return kReadByThePass;
  ssize_t got = -1;
  do {
    got = ::pread(fd, header.data(), header.size(), 0);
  } while (got < 0 && errno == EINTR);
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

}  // namespace

namespace {

// The processors the process may run on.
int ProcessorCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

}  // namespace

int ReadAheadWorkerCount() {
  const int count = ProcessorCount();
  if (count <= 1) return 0;
  return std::min(count <= kWorkerOnEveryProcessorUpTo ? count : count - 1, kMaxWorkers);
}

struct HeaderReadAhead::Workers {
  explicit Workers(PassFiles passFiles)
      : files(std::move(passFiles)),
        reads(static_cast<int>(files.sourceNames.size()) - 1,
              static_cast<int>(files.compareNames.size()) - 1, files.sameDirectory) {}

  // --- The pass's side -----------------------------------------------------------------------

  void StartThreads(int count) {
    ring = std::make_unique<Slot[]>(kSlots);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWorkerStack);
    const sigset_t workerMask = WorkerSignalMask();
    sigset_t passMask;
    // A thread starts with its creator's mask: the workers never have a signal unblocked.
    pthread_sigmask(SIG_SETMASK, &workerMask, &passMask);
    threads.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
      pthread_t thread;
      if (pthread_create(&thread, &attributes, &Workers::ThreadMain, this) != 0) break;
      threads.push_back(thread);
    }
    pthread_sigmask(SIG_SETMASK, &passMask, nullptr);
    pthread_attr_destroy(&attributes);
    if (static_cast<int>(threads.size()) >= ProcessorCount()) waitBatch = kSharedWaitBatch;
  }

  const ModuleHeader& Next(std::string_view path, const std::source_location& where) {
    if (threads.empty()) return ReadHere(path, where);
    if (dos::LookupGeneration() != resolution.generation) {
      Halt();
      Resolve();
    }
    if (!running) Start();
    const uint64_t read = passRead++;
    LetGoBefore(read);
    Slot& slot = WaitForSlot(read);
    reads.Advance(passPosition, 1);
    if (slot.bytesRead == kReadByThePass) return ReadHere(path, where);
    return slot.header;
  }

  const ModuleHeader& ReadHere(std::string_view path, const std::source_location& where) {
    ReadModuleHeader(path, own, where);
    return own;
  }

  // Resolves every listed file from the layer's memory.
  void Resolve() {
    resolution.hostNames.clear();
    resolution.directoryCount = 0;
    ResolveList(files.sourceDirectory, files.sourceNames, resolution.sources);
    ResolveList(files.compareDirectory, files.compareNames, resolution.compares);
    resolution.generation = dos::LookupGeneration();
  }

  void ResolveList(const std::string& directory, const std::vector<std::string>& names,
                   std::vector<ListedFile>& listed) {
    listed.assign(names.size(), ListedFile{});
    std::string path = directory;
    for (std::size_t k = 1; k < names.size(); ++k) {
      path.resize(directory.size());
      path += names[k];
      dos::ReadTarget target;
      // A path that normalising would change or refuse is left to the reader, which reports.
      if (!IsNormalFullPath(path) || !dos::FindReadTarget(path, target)) continue;
      listed[k].directory = DirectoryIndex(target);
      listed[k].hostName = static_cast<uint32_t>(resolution.hostNames.size());
      resolution.hostNames.append(target.hostName);
      resolution.hostNames.push_back('\0');
    }
  }

  int DirectoryIndex(const dos::ReadTarget& target) {
    for (std::size_t d = 0; d < resolution.directoryCount; ++d) {
      if (resolution.directories[d].known == target.directory) return static_cast<int>(d);
    }
    struct stat info {};
    if (resolution.directoryCount == kPassDirectories || ::fstat(target.directoryFd, &info) != 0) {
      return -1;
    }
    PassDirectory& directory = resolution.directories[resolution.directoryCount];
    directory.hostPath = target.directory->hostPath;
    directory.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    directory.known = target.directory;
    return static_cast<int>(resolution.directoryCount++);
  }

  // Sets the workers on, from the pass's next read.
  void Start() {
    for (uint64_t k = 0; k < kSlots; ++k) ring[k].stamp.store(0, std::memory_order_relaxed);
    claimed.store(passRead, std::memory_order_relaxed);
    released.store(passRead, std::memory_order_relaxed);
    startRead = passRead;
    startPosition = passPosition;
    phase.fetch_add(1, std::memory_order_release);  // odd: running
    FutexWake(phase);
    running = true;
  }

  // Stops the workers and waits until none is at work any more.
  void Halt() {
    if (!running) return;
    phase.fetch_add(1, std::memory_order_seq_cst);  // even: stopped
    WakeWorkersWaitingForRoom();
    for (uint32_t atWork = working.load(); atWork != 0; atWork = working.load()) {
      FutexWait(working, atWork);
    }
    running = false;
  }

  void Quit() {
    Halt();
    quit.store(true, std::memory_order_release);
    phase.fetch_add(2, std::memory_order_release);
    FutexWake(phase);
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    threads.clear();
  }

  // Every read before this one is done with: its slot may take a read ahead.
  void LetGoBefore(uint64_t read) {
    if (read % kFreeBatch != 0) {
      released.store(read, std::memory_order_release);
      return;
    }
    // Sequentially consistent with the worker that counts itself in before it sleeps: either
    // it sees the room given, or the pass sees it waiting.
    released.store(read, std::memory_order_seq_cst);
    if (waitingForRoom.load(std::memory_order_seq_cst) != 0) WakeWorkersWaitingForRoom(1);
  }

  void WakeWorkersWaitingForRoom(int count = INT_MAX) {
    roomEpoch.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(roomEpoch, count);
  }

  Slot& WaitForSlot(uint64_t read) {
    Slot& slot = ring[read % kSlots];
    if (slot.stamp.load(std::memory_order_acquire) == StampOf(read)) return slot;
    uint64_t awaited = std::min({read + waitBatch, reads.Total() - 1, read + kSlots - 1});
    for (;;) {
      Slot& awaitedSlot = ring[awaited % kSlots];
      passWaitsFor.store(StampOf(awaited), std::memory_order_seq_cst);
      // A worker may wait for room that this pass has given without waking it.
      released.store(read, std::memory_order_seq_cst);
      if (waitingForRoom.load(std::memory_order_seq_cst) != 0) WakeWorkersWaitingForRoom();
      const uint32_t seen = awaitedSlot.stamp.load(std::memory_order_seq_cst);
      if (seen != StampOf(awaited)) FutexWait(awaitedSlot.stamp, seen);
      passWaitsFor.store(0, std::memory_order_relaxed);
      if (slot.stamp.load(std::memory_order_acquire) == StampOf(read)) return slot;
      // The later read came first: wait for this one itself.
      if (awaitedSlot.stamp.load(std::memory_order_acquire) == StampOf(awaited)) awaited = read;
    }
  }

  // --- The workers' side ---------------------------------------------------------------------

  static void* ThreadMain(void* workers) {
    static_cast<Workers*>(workers)->Work();
    return nullptr;
  }

  void Work() {
    // A descriptor table of its own, empty: the opens of one thread never wait for another's.
    // The thread sanitizer knows descriptors by number across the process; under it the table
    // stays shared, so that no two threads ever hold the same number.
#if !defined(__SANITIZE_THREAD__)
    if (::unshare(CLONE_FILES) == 0) ::close_range(0, ~0U, 0);
#endif
    std::array<int, kPassDirectories> directoryFds;
    directoryFds.fill(-1);
    uint64_t directoriesOf = kNoGeneration;
    uint32_t lastRun = 0;
    for (;;) {
      const uint32_t now = phase.load(std::memory_order_acquire);
      if (quit.load(std::memory_order_acquire)) break;
      if (now % 2 == 0 || now == lastRun) {
        FutexWait(phase, now);
        continue;
      }
      working.fetch_add(1, std::memory_order_seq_cst);
      if (phase.load(std::memory_order_seq_cst) == now) {
        lastRun = now;
        if (directoriesOf != resolution.generation) {
          OpenDirectories(directoryFds);
          directoriesOf = resolution.generation;
        }
        ReadAhead(now, directoryFds);
      }
      if (working.fetch_sub(1, std::memory_order_seq_cst) == 1) FutexWake(working);
    }
    for (int fd : directoryFds) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Descriptors of the pass's directories in the worker's own table, each the very directory
  // the layer holds (or -1, and its files are read by the pass).
  void OpenDirectories(std::array<int, kPassDirectories>& fds) const {
    for (std::size_t d = 0; d < kPassDirectories; ++d) {
      if (fds[d] >= 0) ::close(fds[d]);
      fds[d] = -1;
      if (d >= resolution.directoryCount) continue;
      const PassDirectory& directory = resolution.directories[d];
      int fd = -1;
      do {
        fd = ::open(directory.hostPath.c_str(), dos::kDirectoryFlags);
      } while (fd < 0 && errno == EINTR);
      struct stat info {};
      if (fd >= 0 &&
          (::fstat(fd, &info) != 0 ||
           dos::FileIdentity{static_cast<uint64_t>(info.st_dev),
                             static_cast<uint64_t>(info.st_ino)} != directory.identity)) {
        ::close(fd);
        fd = -1;
      }
      fds[d] = fd;
    }
  }

  void ReadAhead(uint32_t running, const std::array<int, kPassDirectories>& directoryFds) {
    uint64_t at = startRead;
    ReadPosition position = startPosition;
    bool woken = false;
    while (phase.load(std::memory_order_relaxed) == running) {
      uint64_t read = claimed.load(std::memory_order_relaxed);
      if (read >= reads.Total()) return;
      const uint64_t free = released.load(std::memory_order_acquire) + kSlots;
      if (read >= free) {
        if (!WaitForRoom(running)) return;
        woken = true;
        continue;
      }
      if (!claimed.compare_exchange_weak(read, read + 1, std::memory_order_relaxed)) continue;
      if (std::exchange(woken, false)) ShareTheRoom(free - read - 1);
      reads.Advance(position, read - at);
      at = read;
      const ListedFile& file = reads.IsSource(position)
                                   ? resolution.sources[reads.FileNumber(position)]
                                   : resolution.compares[reads.FileNumber(position)];
      Slot& slot = ring[read % kSlots];
      const int directoryFd = file.directory < 0 ? -1 : directoryFds[file.directory];
      slot.bytesRead =
          directoryFd < 0
              ? kReadByThePass
              : ReadPlainly(directoryFd, resolution.hostNames.data() + file.hostName, slot.header);
      slot.stamp.store(StampOf(read), std::memory_order_seq_cst);
      if (passWaitsFor.load(std::memory_order_seq_cst) == StampOf(read)) FutexWake(slot.stamp);
    }
  }

  // Called by a worker just woken: wakes one more worker waiting for room when the free slots
  // are more than the workers at work will soon fill. Woken one after the other, only as many
  // work as the pass needs.
  void ShareTheRoom(uint64_t room) {
    const uint32_t waiting = waitingForRoom.load(std::memory_order_relaxed);
    if (waiting == 0) return;
    const uint32_t atWork = working.load(std::memory_order_relaxed) - waiting;
    if (room > kRoomPerWorker * atWork) WakeWorkersWaitingForRoom(1);
  }

  // Sleeps until the pass lets slots go; false when the workers are stopped meanwhile.
  bool WaitForRoom(uint32_t running) {
    const uint32_t epoch = roomEpoch.load(std::memory_order_acquire);
    waitingForRoom.fetch_add(1, std::memory_order_seq_cst);
    const uint64_t read = claimed.load(std::memory_order_seq_cst);
    if (read < reads.Total() && read >= released.load(std::memory_order_seq_cst) + kSlots &&
        phase.load(std::memory_order_seq_cst) == running) {
      FutexWait(roomEpoch, epoch);
    }
    waitingForRoom.fetch_sub(1, std::memory_order_seq_cst);
    return phase.load(std::memory_order_relaxed) == running;
  }

  // Set at the start and only read after it.
  const PassFiles files;
  const PassReads reads;
  std::unique_ptr<Slot[]> ring;
  std::vector<pthread_t> threads;

  // Written by the pass while the workers are stopped, read by the workers while they run.
  Resolution resolution;
  uint64_t startRead = 0;
  ReadPosition startPosition;

  // The pass's own.
  alignas(64) ModuleHeader own;
  uint64_t passRead = 0;
  ReadPosition passPosition;
  bool running = false;
  uint64_t waitBatch = kWaitBatch;

  // Shared, each on a line of its own.
  alignas(64) std::atomic<uint32_t> phase{0};  // odd while the workers run
  alignas(64) std::atomic<uint32_t> working{0};
  alignas(64) std::atomic<uint64_t> claimed{0};
  alignas(64) std::atomic<uint64_t> released{0};
  alignas(64) std::atomic<uint32_t> roomEpoch{0};
  alignas(64) std::atomic<uint32_t> waitingForRoom{0};
  alignas(64) std::atomic<uint32_t> passWaitsFor{0};
  std::atomic<bool> quit{false};
};

HeaderReadAhead::HeaderReadAhead(PassFiles files, int workers)
    : workers_(std::make_unique<Workers>(std::move(files))) {
  if (workers > 0) workers_->StartThreads(workers);
  runningReadAhead = this;
}

HeaderReadAhead::~HeaderReadAhead() {
  workers_->Quit();
  if (runningReadAhead == this) runningReadAhead = nullptr;
}

const ModuleHeader& HeaderReadAhead::Next(std::string_view path, std::source_location where) {
  return workers_->Next(path, where);
}

void HeaderReadAhead::Pause() {
  workers_->Halt();
}

void StopReadAhead() {
  if (runningReadAhead != nullptr) runningReadAhead->workers_->Quit();
}

}  // namespace tarvek
