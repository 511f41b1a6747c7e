#include "run/reader_process.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "console/helper_process.h"
#include "files/fatal_error.h"
#include "files/layer/host_path.h"
#include "run/futex.h"
#include "run/plain_header_read.h"

namespace tarvek {
namespace {

// The room for the texts of a failure; a longer one is cut.
constexpr std::size_t kSubjectRoom = 4096;
constexpr std::size_t kReasonRoom = 1024;

// An ask: its number in the high half, the file in the low one.
constexpr uint64_t AskWord(uint32_t ask, const FileKey& file) {
  return (uint64_t{ask} << 32) | (file.source ? uint64_t{1} << 31 : 0) |
         static_cast<uint32_t>(file.number);
}
constexpr uint32_t AskOf(uint64_t word) {
  return static_cast<uint32_t>(word >> 32);
}
constexpr FileKey FileOf(uint64_t word) {
  return {(word & (uint64_t{1} << 31)) != 0, static_cast<int>(word & 0x7FFFFFFF)};
}

void CopyText(const std::string& text, char* room, std::size_t size, uint32_t& length) {
  length = static_cast<uint32_t>(std::min(text.size(), size));
  std::memcpy(room, text.data(), length);
}

}  // namespace

// Between the pass and the reader: one ask at a time, and its answer. The pass writes the ask
// and then its number; the reader writes the answer and then the number it answers. Each
// sleeps on the number the other writes.
struct ReaderMailbox {
  alignas(64) std::atomic<uint32_t> asked{0};
  std::atomic<uint64_t> ask{0};
  std::atomic<uint32_t> quit{0};
  alignas(64) std::atomic<uint32_t> answered{0};
  int failureNumber = 0;
  bool resolutionMoved = false;
  uint32_t subjectLength = 0;
  uint32_t reasonLength = 0;
  char subject[kSubjectRoom];
  char reason[kReasonRoom];
  alignas(64) ModuleHeader header;
};

namespace {

// The reader's side: resolves where the listed files lie for its workers, and answers the
// pass's asks through its layer, until told to end.
class Coordinator {
 public:
  Coordinator(const PassFiles& files, ReaderMailbox& mailbox)
      : files_(files), mailbox_(mailbox), board_(std::make_shared<ResolutionBoard>()) {}

  std::shared_ptr<ResolutionBoard> board() const { return board_; }

  void Resolve() {
    board_->Publish(ResolveReads(files_));
    generation_ = dos::LookupGeneration();
  }

  [[noreturn]] void Serve() {
    uint32_t served = 0;
    for (;;) {
      const uint32_t asked = mailbox_.asked.load(std::memory_order_acquire);
      if (mailbox_.quit.load(std::memory_order_acquire) != 0) _exit(0);
      if (asked == served) {
        FutexWait(mailbox_.asked, served);
        continue;
      }
      // The latest ask: one the pass gave up on meanwhile is not made.
      const uint64_t ask = mailbox_.ask.load(std::memory_order_acquire);
      served = AskOf(ask);
      serving_ = served;
      const Failure failure = ReadThroughTheLayer(FileOf(ask));
      const bool moved = dos::LookupGeneration() != generation_;
      if (moved) Resolve();
      PostAnswer(failure, moved);
    }
  }

  // A failure that ends the reader where it is (no memory to be had): answered to the ask under
  // way, and the reader is gone; the pass ends the run with it.
  [[noreturn]] void EndWith(const Failure& failure) {
    PostAnswer(failure, false);
    _exit(0);
  }

 private:
  Failure ReadThroughTheLayer(const FileKey& file) {
    files_.PathOf(file, path_);
    return TryReadModuleHeader(path_, mailbox_.header);
  }

  void PostAnswer(const Failure& failure, bool moved) {
    mailbox_.failureNumber = failure.number;
    mailbox_.resolutionMoved = moved;
    CopyText(failure.subject, mailbox_.subject, kSubjectRoom, mailbox_.subjectLength);
    CopyText(failure.reason, mailbox_.reason, kReasonRoom, mailbox_.reasonLength);
    mailbox_.answered.store(serving_, std::memory_order_release);
    FutexWake(mailbox_.answered);
  }

  const PassFiles& files_;
  ReaderMailbox& mailbox_;
  const std::shared_ptr<ResolutionBoard> board_;
  uint64_t generation_ = 0;
  uint32_t serving_ = 0;
  std::string path_;
};

// The reader's coordinator, for its fatal error handler: set once, in the reader.
Coordinator* readerCoordinator = nullptr;

void EndTheReader(const Failure& failure, std::source_location) {
  readerCoordinator->EndWith(failure);
}

}  // namespace

std::unique_ptr<ReaderProcess> ReaderProcess::Start(const PassFiles& files, const PassReads& reads,
                                                    std::shared_ptr<ReadRing> ring, int workers,
                                                    const ThreadStart& start) {
  const std::size_t bytes = sizeof(ReaderMailbox);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  ReaderMailbox* mailbox = new (memory) ReaderMailbox;
  const pid_t reader = ForkHelper(HelperKeeps::Directories);
  if (reader < 0) {
    ::munmap(memory, bytes);
    return nullptr;
  }
  if (reader > 0) return std::unique_ptr<ReaderProcess>(new ReaderProcess(mailbox, bytes));
  Coordinator coordinator(files, *mailbox);
  readerCoordinator = &coordinator;
  SetFatalErrorHandler(EndTheReader);
  coordinator.Resolve();
  const std::shared_ptr<ResolutionBoard> board = coordinator.board();
  StartWorkers(
      ring, reads, workers, [&board] { return PlainHeaderRead(board); }, start);
  coordinator.Serve();
}

ReaderProcess::~ReaderProcess() {
  mailbox_->quit.store(1, std::memory_order_release);
  mailbox_->asked.fetch_add(1, std::memory_order_release);
  FutexWake(mailbox_->asked);
  mailbox_->~ReaderMailbox();
  ::munmap(mailbox_, bytes_);
}

void ReaderProcess::ReadThroughTheLayer(const FileKey& file) {
  ++asked_;
  mailbox_->ask.store(AskWord(asked_, file), std::memory_order_release);
  mailbox_->asked.store(asked_, std::memory_order_release);
  FutexWake(mailbox_->asked);
}

bool ReaderProcess::Answered(std::chrono::nanoseconds limit) {
  const uint32_t answered = mailbox_->answered.load(std::memory_order_acquire);
  if (answered == asked_) return true;
  FutexWaitFor(mailbox_->answered, answered, limit);
  return mailbox_->answered.load(std::memory_order_acquire) == asked_;
}

LayerReadAnswer ReaderProcess::Answer() const {
  LayerReadAnswer answer;
  if (mailbox_->failureNumber != 0) {
    answer.failure =
        Failure(mailbox_->failureNumber, std::string(mailbox_->subject, mailbox_->subjectLength),
                std::string(mailbox_->reason, mailbox_->reasonLength));
  }
  answer.header = &mailbox_->header;
  answer.resolutionMoved = mailbox_->resolutionMoved;
  return answer;
}

}  // namespace tarvek
