#include "console/file_channels.h"

#include <array>

#include "files/fatal_error.h"

namespace tarvek {
namespace {

constexpr Channel kLastFileChannel = 255;

struct FileChannel {
  FileMode mode = FileMode::Output;
  PrintTarget* target = nullptr;  // null while no file is open on the channel
};

// What each channel number stands for: set by RegisterFileChannel when a file is opened on it,
// cleared by UnregisterFileChannel when it is closed. Index 0 is never used.
constinit std::array<FileChannel, kLastFileChannel + 1> fileChannels{};

bool IsFileChannelNumber(Channel number) {
  return number >= 1 && number <= kLastFileChannel;
}

}  // namespace

void RegisterFileChannel(Channel number, FileMode mode, PrintTarget* target) {
  if (!IsFileChannelNumber(number)) return;
  fileChannels[number] = FileChannel{mode, target};
}

void UnregisterFileChannel(Channel number) {
  if (!IsFileChannelNumber(number)) return;
  fileChannels[number] = FileChannel{};
}

PrintTarget& FileChannelTarget(Channel number, std::source_location where) {
  if (!IsFileChannelNumber(number)) FatalError(kBadFileNameOrNumber, where);
  const FileChannel& channel = fileChannels[number];
  if (channel.target == nullptr) FatalError(kBadFileNameOrNumber, where);
  if (channel.mode != FileMode::Output) FatalError(kBadFileMode, where);
  return *channel.target;
}

}  // namespace tarvek
