#include "run/header_read_ahead.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "files/fatal_error.h"

namespace tarvek {
namespace {

// Up to this many processors a worker runs on each of them, the pass sleeping while it waits;
// with more, the workers leave the pass a processor of its own.
constexpr int kWorkerOnEveryProcessorUpTo = 4;
// The most workers: the opens of one directory get no faster beyond this.
constexpr int kMaxWorkers = 14;
constexpr int kProcessorsDecide = -1;

// The worker count a test program set, or kProcessorsDecide; set once, before any pass.
int setWorkerCount = kProcessorsDecide;

// The processors the process may run on.
int ProcessorCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

// The pass asked for more reads than it has: it and the read order disagree.
[[noreturn]] void ReadAfterTheLast() {
  std::fprintf(stderr, "tarvek: header reads out of order: a read after the pass's last\n");
  std::abort();
}

}  // namespace

int ReadAheadWorkerCount() {
  if (setWorkerCount != kProcessorsDecide) return setWorkerCount;
  const int count = ProcessorCount();
  return std::clamp(count <= kWorkerOnEveryProcessorUpTo ? count : count - 1, 1, kMaxWorkers);
}

void SetReadAheadWorkerCount(int workers) {
  setWorkerCount = workers < 0 ? kProcessorsDecide : workers;
}

HeaderReadAhead::HeaderReadAhead(PassFiles files, std::function<void()> keyWhileLate, int workers,
                                 const ThreadStart& start)
    : files_(std::move(files)),
      reads_(static_cast<int>(files_.sourceNames.size()) - 1,
             static_cast<int>(files_.compareNames.size()) - 1, files_.sameDirectory),
      keyWhileLate_(std::move(keyWhileLate)),
      previousBeforeUserActs_(SetBeforeUserActs([this] { Drop(); })) {
  if (workers <= 0) return;
  ring_ = MakeReadRing(reads_.Total(), workers, workers >= ProcessorCount());
  reader_ = ReaderProcess::Start(files_, reads_, ring_, workers, start);
  if (!reader_) ring_.reset();
}

HeaderReadAhead::~HeaderReadAhead() {
  SetBeforeUserActs(std::move(previousBeforeUserActs_));
  if (ring_) ring_->Quit();
}

std::optional<FileKey> HeaderReadAhead::NextFile() const {
  if (passRead_ == reads_.Total()) return std::nullopt;
  return reads_.KeyAt(passPosition_);
}

PassRead HeaderReadAhead::Next(std::source_location where) {
  if (passRead_ == reads_.Total()) ReadAfterTheLast();
  const FileKey file = reads_.KeyAt(passPosition_);
  const bool endsRow = reads_.EndsRow(passPosition_);
  const uint64_t read = passRead_++;
  reads_.Advance(passPosition_, 1);
  const ModuleHeader& header = reader_ ? TakeFromTheRing(read, file, where) : ReadHere(file, where);
  return {file, &header, endsRow};
}

const ModuleHeader& HeaderReadAhead::TakeFromTheRing(uint64_t read, const FileKey& file,
                                                     const std::source_location& where) {
  const Clock::time_point since = Clock::now();
  for (;;) {
    // Opened again after every drop, from the read the pass is at.
    if (!ring_->Running()) ring_->Start(read);
    // A read no worker claims soon is left to the reader's layer: the workers may all be held
    // in the host, by reads ahead that were dropped. From then on the pass claims every read
    // it comes to before them, until a worker hands one in again.
    const bool claim = workersHeld_ || Clock::now() - since >= kAttendInterval;
    const TakenRead taken = ring_->Take(read, file, claim);
    if (taken.taken == Taken::Ready) {
      workersHeld_ = false;
      if (taken.buffer->bytesRead != kReadByThePass) return taken.buffer->header;
      return ReadThroughTheLayer(file, since, where);
    }
    if (taken.taken == Taken::ByPass) {
      workersHeld_ = true;
      return ReadThroughTheLayer(file, since, where);
    }
    ring_->WaitFor(read, kAttendInterval);
    Attend(since);
  }
}

// A read that no worker made plainly, made by the reader process through its layer.
const ModuleHeader& HeaderReadAhead::ReadThroughTheLayer(const FileKey& file,
                                                         Clock::time_point since,
                                                         const std::source_location& where) {
  uint64_t drops = drops_;
  reader_->ReadThroughTheLayer(file);
  while (!reader_->Answered(kAttendInterval)) {
    Attend(since);
    // Continued after a stop: nothing read before it is used, this read neither.
    if (drops_ != drops) {
      drops = drops_;
      reader_->ReadThroughTheLayer(file);
    }
  }
  const LayerReadAnswer answer = reader_->Answer();
  if (answer.failure) FatalError(answer.failure, where);
  // The reader's layer learned where some listed file now lies: the reads ahead made before
  // may be of other files.
  if (answer.resolutionMoved) Drop();
  return *answer.header;
}

// The read of a file through ReadModuleHeader in the program's own process, by its path as the
// pass names it: its directory, then its listed name.
const ModuleHeader& HeaderReadAhead::ReadHere(const FileKey& file,
                                              const std::source_location& where) {
  files_.PathOf(file, pathOfRead_);
  ReadModuleHeader(pathOfRead_, readByThePass_, where);
  return readByThePass_;
}

// One look at the user while a read is out: a key that comes once it is late ends the run.
void HeaderReadAhead::Attend(Clock::time_point since) {
  if (AttendWhileWaiting() && Clock::now() - since >= kPatienceForKeys && keyWhileLate_) {
    keyWhileLate_();
  }
}

void HeaderReadAhead::Drop() {
  ++drops_;
  if (ring_) ring_->Stop();
}

}  // namespace tarvek
