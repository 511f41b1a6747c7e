// The floor of a same-directory run: only the I/O and the compares that the comparison pass
// cannot do without, over the same files in the same order, so that the whole-run benchmark
// can set the program's time against it.
//
//   floor [--workers N] DIRECTORY [SUFFIX]
//
// Lists the regular, not hidden files of DIRECTORY whose names end in SUFFIX (compared without
// regard to letter case; every file when it is left out), sorted by their bytes as the
// program's directory order is. Then, for each file i: one open, read and close of its
// header; for each later file j: one open for reading, the check that it opened a regular file,
// one read of 4096 bytes, one close, the whole-header compare and, when that differs, the
// compare after the title.
// Prints the comparisons made and the findings of each kind.
//
// With --workers N (N > 0), N threads make the reads ahead, each with a descriptor table of its
// own, into a ring of header slots that the main thread takes strictly in order: the floor of a
// pass whose reads are made ahead by that many workers.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run/futex.h"

namespace {

constexpr size_t kHeaderLength = 4096;
constexpr size_t kTitleLength = 20;

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

bool EndsWith(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() &&
         strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

std::vector<std::string> ListModules(int directory, const std::string& path,
                                     const std::string& suffix) {
  DIR* stream = fdopendir(dup(directory));
  if (stream == nullptr) Fail("cannot list", path);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream)) {
    std::string name = entry->d_name;
    struct stat status;
    if (name[0] == '.' || !EndsWith(name, suffix)) continue;
    if (fstatat(directory, name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
    names.push_back(std::move(name));
  }
  closedir(stream);
  std::sort(names.begin(), names.end());
  return names;
}

// One open, the regular-file check, one read of up to 4096 bytes, one close, with the program's
// flags and calls; the rest of the header is zero.
void ReadHeader(int directory, const std::string& name, unsigned char* header) {
  int file = openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) Fail("cannot open", name);
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) Fail("not a regular file", name);
  ssize_t got = pread(file, header, kHeaderLength, 0);
  if (got < 0) Fail("cannot read", name);
  if (close(file) != 0) Fail("cannot close", name);
  std::memset(header + got, 0, kHeaderLength - static_cast<size_t>(got));
}

// The reads in the order of the pass: row i is file i's own header, then files i + 1 onward.
struct Position {
  size_t row = 0;
  size_t next = 0;  // the file the next read of the row reads
};

void Advance(Position& position, uint64_t count, size_t files) {
  while (count > 0) {
    const size_t left = files - position.next;
    if (count < left) {
      position.next += count;
      return;
    }
    count -= left;
    ++position.row;
    position.next = position.row;
  }
}

using tarvek::FutexWait;
using tarvek::FutexWake;

constexpr uint64_t kSlots = 256;
constexpr uint64_t kFreeBatch = 64;
// The main thread that waits sleeps until this many more are read; more when it shares the
// processors with the workers, as the program does.
constexpr uint64_t kWaitBatch = 16;
constexpr uint64_t kSharedWaitBatch = 128;

int ProcessorCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

struct alignas(64) Slot {
  unsigned char header[kHeaderLength];
  alignas(64) std::atomic<uint32_t> stamp{0};
};

// The reads made ahead by worker threads into a ring, taken in order by the main thread; a
// worker that finds no room sleeps until the main thread lets a batch of slots go.
class ReadAhead {
 public:
  ReadAhead(const std::string& path, const std::vector<std::string>& names, int workers)
      : path_(path),
        names_(names),
        ring_(new Slot[kSlots]),
        waitBatch_(workers >= ProcessorCount() ? kSharedWaitBatch : kWaitBatch) {
    const size_t n = names.size();
    total_ = n * (n + 1) / 2;
    threads_.reserve(static_cast<size_t>(workers));
    for (int k = 0; k < workers; ++k) threads_.emplace_back([this] { Work(); });
  }
  ~ReadAhead() {
    for (std::thread& thread : threads_) thread.join();
  }

  const unsigned char* Next() {
    const uint64_t read = taken_++;
    released_.store(read, std::memory_order_release);
    if (read % kFreeBatch == 0) {
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (waiting_.load(std::memory_order_relaxed) != 0) Wake(1);
    }
    Slot& slot = ring_[read % kSlots];
    uint64_t awaited = std::min({read + waitBatch_, total_ - 1, read + kSlots - 1});
    while (slot.stamp.load(std::memory_order_acquire) != read + 1) {
      Slot& awaitedSlot = ring_[awaited % kSlots];
      mainWaitsFor_.store(static_cast<uint32_t>(awaited + 1), std::memory_order_seq_cst);
      if (waiting_.load(std::memory_order_seq_cst) != 0) Wake(INT_MAX);
      const uint32_t seen = awaitedSlot.stamp.load(std::memory_order_seq_cst);
      if (seen != awaited + 1) FutexWait(awaitedSlot.stamp, seen);
      mainWaitsFor_.store(0, std::memory_order_relaxed);
      if (awaitedSlot.stamp.load(std::memory_order_acquire) == awaited + 1) awaited = read;
    }
    return slot.header;
  }

 private:
  void Wake(int count) {
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(epoch_, count);
  }

  void Work() {
    unshare(CLONE_FILES);
    const int directory = open(path_.c_str(), O_PATH | O_DIRECTORY);
    if (directory < 0) Fail("cannot open", path_);
    uint64_t at = 0;
    Position position;
    bool woken = false;
    for (;;) {
      uint64_t read = claimed_.load(std::memory_order_relaxed);
      if (read >= total_) break;
      const uint64_t free = released_.load(std::memory_order_acquire) + kSlots;
      if (read >= free) {
        const uint32_t epoch = epoch_.load(std::memory_order_acquire);
        waiting_.fetch_add(1, std::memory_order_seq_cst);
        const uint64_t now = claimed_.load(std::memory_order_seq_cst);
        if (now < total_ && now >= released_.load(std::memory_order_seq_cst) + kSlots) {
          FutexWait(epoch_, epoch);
        }
        waiting_.fetch_sub(1, std::memory_order_seq_cst);
        woken = true;
        continue;
      }
      if (!claimed_.compare_exchange_weak(read, read + 1, std::memory_order_relaxed)) continue;
      // A worker just woken wakes one more while there is more room than the workers at work
      // will soon fill (eight slots each).
      if (woken) {
        const uint32_t waiting = waiting_.load(std::memory_order_relaxed);
        if (waiting != 0 && free - read - 1 > 8 * (threads_.size() - waiting)) Wake(1);
      }
      woken = false;
      Advance(position, read - at, names_.size());
      at = read;
      Slot& slot = ring_[read % kSlots];
      ReadHeader(directory, names_[position.next], slot.header);
      slot.stamp.store(static_cast<uint32_t>(read + 1), std::memory_order_seq_cst);
      if (mainWaitsFor_.load(std::memory_order_seq_cst) == read + 1) FutexWake(slot.stamp, 1);
    }
    close(directory);
  }

  const std::string& path_;
  const std::vector<std::string>& names_;
  std::unique_ptr<Slot[]> ring_;
  const uint64_t waitBatch_;
  uint64_t total_ = 0;
  std::vector<std::thread> threads_;
  // The main thread's own, on a line of its own: the workers read the fields above all the time.
  alignas(64) uint64_t taken_ = 0;
  alignas(64) std::atomic<uint64_t> claimed_{0};
  alignas(64) std::atomic<uint64_t> released_{0};
  alignas(64) std::atomic<uint32_t> epoch_{0};
  alignas(64) std::atomic<uint32_t> waiting_{0};
  alignas(64) std::atomic<uint32_t> mainWaitsFor_{0};
};

}  // namespace

int main(int argc, char** argv) {
  int workers = 0;
  if (argc >= 3 && std::strcmp(argv[1], "--workers") == 0) {
    workers = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: floor [--workers N] DIRECTORY [SUFFIX]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string suffix = argc == 3 ? argv[2] : "";
  int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (directory < 0) Fail("cannot open", path);
  const std::vector<std::string> names = ListModules(directory, path, suffix);

  alignas(64) unsigned char sourceHeader[kHeaderLength];
  alignas(64) unsigned char compareHeader[kHeaderLength];
  long long duplicates = 0;
  long long possibleDuplicates = 0;
  long long comparisons = 0;
  std::unique_ptr<ReadAhead> readAhead;
  if (workers > 0) readAhead = std::make_unique<ReadAhead>(path, names, workers);
  for (size_t i = 0; i < names.size(); ++i) {
    if (readAhead) {
      std::memcpy(sourceHeader, readAhead->Next(), kHeaderLength);
    } else {
      ReadHeader(directory, names[i], sourceHeader);
    }
    for (size_t j = i + 1; j < names.size(); ++j) {
      const unsigned char* header = compareHeader;
      if (readAhead) {
        header = readAhead->Next();
      } else {
        ReadHeader(directory, names[j], compareHeader);
      }
      ++comparisons;
      if (std::memcmp(sourceHeader, header, kHeaderLength) == 0) {
        ++duplicates;
      } else if (std::memcmp(sourceHeader + kTitleLength, header + kTitleLength,
                             kHeaderLength - kTitleLength) == 0) {
        ++possibleDuplicates;
      }
    }
  }
  readAhead.reset();
  close(directory);
  std::printf("files: %zu\ncomparisons: %lld\nduplicates: %lld\npossible duplicates: %lld\n",
              names.size(), comparisons, duplicates, possibleDuplicates);
  return 0;
}
