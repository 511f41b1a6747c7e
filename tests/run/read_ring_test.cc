// The ring between the pass and the read-ahead workers, with real workers on threads of the
// test and a read function of the test's in place of the host's reads: a read can be held in
// the middle until the test lets it go, so that stops, ends and reads that come out of turn are
// staged in the order the test gives, without a file system.

#include "run/read_ring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run/pass_reads.h"
#include "run/read_ahead_worker.h"

namespace tarvek {
namespace {

using std::chrono::milliseconds;

constexpr uint32_t kBytesRead = 100;

// Header bytes that tell which read of which file made them: whether it is a source file's, its
// number, and how many reads of the file had begun before it.
struct Made {
  bool source;
  int number;
  int nth;
};
Made MadeOf(const ModuleHeader& header) {
  return {header[0] == 1, header[1], header[2]};
}

// The test's read function: it notes every read of a file, and holds the first read of a file
// that begins after HoldNext until LetGo.
class StagedReads {
 public:
  HeaderRead Read() {
    return [this](const FileKey& file, ModuleHeader& header) { return Make(file, header); };
  }

  void HoldNext(const FileKey& file) {
    const std::lock_guard lock(mutex_);
    toHold_.insert(Key(file));
  }
  void LetGo() {
    const std::lock_guard lock(mutex_);
    toHold_.clear();
    ++letGos_;
    changed_.notify_all();
  }
  // Whether, within a second, `count` reads are held, or the reads of a file begun are `count`.
  bool Held(int count) {
    return Await([&] { return held_ == count; });
  }
  bool Begun(const FileKey& file, int count) {
    return Await([&] { return begun_[Key(file)] >= count; });
  }
  int HeldNow() {
    const std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  static int Key(const FileKey& file) { return file.source ? file.number : -file.number; }

  uint32_t Make(const FileKey& file, ModuleHeader& header) {
    std::unique_lock lock(mutex_);
    const int nth = ++begun_[Key(file)];
    changed_.notify_all();
    if (toHold_.erase(Key(file)) != 0) {
      ++held_;
      changed_.notify_all();
      const int letGos = letGos_;
      changed_.wait(lock, [&] { return letGos_ != letGos; });
      --held_;
    }
    header.fill(0);
    header[0] = file.source ? 1 : 0;
    header[1] = static_cast<uint8_t>(file.number);
    header[2] = static_cast<uint8_t>(nth);
    return kBytesRead;
  }

  template <typename Condition>
  bool Await(Condition condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(1), condition);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> toHold_;
  std::map<int, int> begun_;
  int held_ = 0;
  int letGos_ = 0;
};

// Three source files against four compare files in another directory: 15 reads.
class ReadRingTest : public ::testing::Test {
 protected:
  // A ring for `capacity` workers, `running` of them on threads.
  void StartWorkers(int capacity, int running) {
    ring_ = MakeReadRing(reads_.Total(), capacity, false);
    for (int k = 0; k < running; ++k) {
      threads_.emplace_back([worker = ReadAheadWorker(ring_, reads_, k, staged_.Read())]() mutable {
        worker.Work();
      });
    }
  }

  void TearDown() override {
    staged_.LetGo();
    if (ring_) ring_->Quit();
    for (std::thread& thread : threads_) thread.join();
  }

  // A ring with `workers` workers, all on threads, and the run opened with its first read
  // held in the worker that claimed it; whether it was held within a second.
  bool StartWithTheFirstReadHeld(int workers) {
    StartWorkers(workers, workers);
    staged_.HoldNext(FileOf(0));
    ring_->Start(0);
    return staged_.Held(1);
  }

  FileKey FileOf(uint64_t read) const { return reads_.KeyAt(reads_.PositionOf(read)); }

  // Takes a read as the pass does, sleeping while a worker makes it; at most for five seconds.
  TakenRead TakeWhenMade(uint64_t read) {
    const auto patience = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      // With no worker, the pass claims every read itself; with workers, only one that none
      // came to within a while.
      const bool claim = threads_.empty() || std::chrono::steady_clock::now() > patience;
      const TakenRead taken = ring_->Take(read, FileOf(read), claim);
      const bool waiting = taken.taken == Taken::Pending || taken.taken == Taken::Unclaimed;
      if (!waiting || std::chrono::steady_clock::now() > deadline) return taken;
      ring_->WaitFor(read, milliseconds(1));
    }
  }

  // Takes every read from `first` on, and expects each to be of its own file: made by a worker,
  // or left to the pass. Returns how many were left to the pass.
  uint64_t ExpectTheRestInOrder(uint64_t first) {
    uint64_t byThePass = 0;
    for (uint64_t read = first; read < reads_.Total(); ++read) {
      SCOPED_TRACE(read);
      const TakenRead taken = TakeWhenMade(read);
      EXPECT_TRUE(taken.taken == Taken::Ready || taken.taken == Taken::ByPass);
      if (taken.taken != Taken::Ready) {
        ++byThePass;
        continue;
      }
      const Made made = MadeOf(taken.buffer->header);
      EXPECT_EQ(made.source, FileOf(read).source);
      EXPECT_EQ(made.number, FileOf(read).number);
      EXPECT_EQ(taken.buffer->bytesRead, kBytesRead);
    }
    return byThePass;
  }

  const PassReads reads_{3, 4, false};
  StagedReads staged_;
  std::shared_ptr<ReadRing> ring_;
  std::vector<std::thread> threads_;
};

// Every read reaches the pass in its order, from a worker or made by the pass itself, with as
// many workers as the ring was made for, with fewer (a thread that could not be made), or none.
TEST_F(ReadRingTest, EveryReadReachesThePassInItsOrder) {
  struct Case {
    int capacity;
    int running;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{4, 1}, Case{4, 4}}) {
    SCOPED_TRACE(std::to_string(c.running) + " of " + std::to_string(c.capacity) + " workers");
    StartWorkers(c.capacity, c.running);
    ring_->Start(0);
    const uint64_t byThePass = ExpectTheRestInOrder(0);
    if (c.running == 0) {
      EXPECT_EQ(byThePass, reads_.Total());
    }
    TearDown();
    threads_.clear();
  }
}

// A worker held in the read of the pass's next file keeps the pass waiting for that read, even
// once the later reads are made; when the read comes, the rest follow.
TEST_F(ReadRingTest, ALaterReadMadeFirstWaitsForTheEarlierOne) {
  ASSERT_TRUE(StartWithTheFirstReadHeld(2));
  ASSERT_TRUE(staged_.Begun(FileOf(1), 1));
  ring_->WaitFor(0, milliseconds(20));
  EXPECT_EQ(ring_->Take(0, FileOf(0), false).taken, Taken::Pending);
  staged_.LetGo();
  ExpectTheRestInOrder(0);
}

// A read in flight when its run is stopped is never taken: the run started again makes it anew,
// and the old read, handed in after, is dropped.
TEST_F(ReadRingTest, AReadOfAStoppedRunIsNeverTaken) {
  ASSERT_TRUE(StartWithTheFirstReadHeld(2));
  ring_->Stop();
  EXPECT_FALSE(ring_->Running());
  ring_->Start(0);
  // The other worker begins the read anew; the one held is let go meanwhile and hands in.
  ASSERT_TRUE(staged_.Begun(FileOf(0), 2));
  staged_.LetGo();
  const TakenRead first = TakeWhenMade(0);
  ASSERT_EQ(first.taken, Taken::Ready);
  EXPECT_EQ(MadeOf(first.buffer->header).nth, 2);
  ExpectTheRestInOrder(1);
}

// The end waits for no worker: Quit returns while a read is still held, and the worker ends
// once its read comes back.
TEST_F(ReadRingTest, AnEndWaitsForNoWorkerInARead) {
  ASSERT_TRUE(StartWithTheFirstReadHeld(1));
  ring_->Quit();
  EXPECT_EQ(staged_.HeldNow(), 1);
  staged_.LetGo();
  threads_.back().join();
  threads_.pop_back();
}

// A header handed in for another file than the read order gives ends the program, in every
// build. Made here by a worker of the test's own, which forges the file.
TEST(ReadRing, AHeaderOfAnotherFileEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const PassReads reads(2, 2, true);
  const FileKey firstSource{true, 1};
  const FileKey secondCompare{false, 2};
  EXPECT_DEATH(
      {
        const std::shared_ptr<ReadRing> ring = MakeReadRing(reads.Total(), 1, false);
        ring->Start(0);
        ReadBuffer* buffer = &ring->Enter(0);
        uint64_t read = 0;
        uint32_t phase = 0;
        ring->ClaimFor(read, phase);
        buffer->file = secondCompare;
        ring->HandIn(read, phase, buffer);
        ring->Take(0, firstSource, false);
      },
      "header reads out of order: a header of compare file 2 where source file 1 is next");
}

#if defined(__SANITIZE_ADDRESS__)
// The Sanitize build checks the ring's cheap rules as it goes: a slot takes only a later read.
TEST(ReadRing, TheSanitizeBuildChecksItsRules) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const PassReads reads(2, 2, true);
  EXPECT_DEATH(
      {
        const std::shared_ptr<ReadRing> ring = MakeReadRing(reads.Total(), 1, false);
        ring->Start(0);
        ReadBuffer* buffer = &ring->Enter(0);
        uint64_t read = 0;
        uint32_t phase = 0;
        ring->ClaimFor(read, phase);
        ring->HandIn(read, phase, buffer);
        ring->HandIn(read, phase, buffer);
      },
      "broke its rule 3");
}
#endif

}  // namespace
}  // namespace tarvek
