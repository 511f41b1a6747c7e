/*
 * Runs the commit of an open file in a forked helper process and brings its result back through a
 * pipe. Start returns as soon as the helper is forked; the helper commits, writes one encoded
 * Failure and exits. Finish, called once after a Start that returned true, blocks until the pipe
 * ends, reaps the helper and decodes the answer.
 */
#include "console/log_commit.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "console/helper_process.h"
#include "files/error_numbers.h"
#include "files/layer/dos.h"
#include "files/layer/retry_interrupted.h"

namespace tarvek {
namespace {

// A failure through the pipe: its number, then its subject and its reason, each after its
// length.
void AppendText(std::string& message, const std::string& text) {
  // The length goes first in the machine's own byte order, as both ends are the same program: "AB"
  // takes 4 bytes holding 2, then its 2 bytes.
  const uint32_t length = static_cast<uint32_t>(text.size());
  message.append(reinterpret_cast<const char*>(&length), sizeof length);
  message += text;
}

std::string MessageOf(const Failure& failure) {
  std::string message(reinterpret_cast<const char*>(&failure.number), sizeof failure.number);
  AppendText(message, failure.subject);
  AppendText(message, failure.reason);
  return message;
}

// The failure in a message; a message cut short (the helper died) is a failed commit of the
// log with nothing more to tell.
Failure FailureOf(const std::string& message, const std::string& path) {
  Failure failure(kDeviceIoError, dos::HostPathOf(path), "its commit ended without an answer");
  std::size_t at = 0;
  const auto take = [&](void* into, std::size_t size) {
    // at never passes message.size(), so the subtraction cannot wrap.
    if (message.size() - at < size) return false;
    std::memcpy(into, message.data() + at, size);
    at += size;
    return true;
  };
  const auto takeText = [&](std::string& text) {
    uint32_t length = 0;
    if (!take(&length, sizeof length) || message.size() - at < length) return false;
    text.assign(message, at, length);
    at += length;
    return true;
  };
  Failure told;
  if (take(&told.number, sizeof told.number) && takeText(told.subject) && takeText(told.reason)) {
    return told;
  }
  // A partly filled told is discarded.
  return failure;
}

void WriteAll(int fd, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t written =
        dos::RetryInterrupted([&] { return ::write(fd, bytes.data() + at, bytes.size() - at); });
    if (written <= 0) return;
    at += static_cast<std::size_t>(written);
  }
}

}  // namespace

SeparateCommit::~SeparateCommit() {
  if (answer_ >= 0) ::close(answer_);
}

bool SeparateCommit::Start(dos::Handle handle, const std::string& path) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  helper_ = ForkHelper(HelperKeeps::FilesAndDirectories, ends[1]);
  if (helper_ == 0) {
    const dos::Error error = dos::Commit(handle);
    // Success is sent too, as a default Failure, so an empty pipe can only mean that the helper
    // gave no answer.
    const Failure failure =
        error == dos::Error::None ? Failure() : LayerFailure(TransferFailureNumber(error), path);
    WriteAll(ends[1], MessageOf(failure));
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be flushed twice.
    _exit(0);
  }
  ::close(ends[1]);
  if (helper_ < 0) {
    ::close(ends[0]);
    return false;
  }
  answer_ = ends[0];
  path_ = path;
  return true;
}

Failure SeparateCommit::Finish() {
  std::string message;
  char chunk[512];
  for (;;) {
    const ssize_t got = dos::RetryInterrupted([&] { return ::read(answer_, chunk, sizeof chunk); });
    if (got <= 0) break;
    message.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(std::exchange(answer_, -1));
  // Waiting only after the pipe is drained keeps a helper with a long message from blocking on a
  // full pipe while the parent waits for it.
  dos::RetryInterrupted([&] { return ::waitpid(helper_, nullptr, 0); });
  return FailureOf(message, path_);
}

}  // namespace tarvek
