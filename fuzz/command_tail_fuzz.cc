// The command tail from arbitrary arguments, and its cutting: the tail is trimmed, upper case
// and free of the bytes that end it, the places where its arguments meet and the blanks kept
// from cutting are blanks of it, no part holds a blank that cuts, and the three cut texts put
// together give the tail back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "run/command_tail.h"

namespace {

constexpr std::size_t kMaxArguments = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Arguments cannot hold NUL, so NUL separates them in the input.
  std::vector<std::string> arguments;
  std::string current;
  for (std::size_t k = 0; k < size && arguments.size() <= kMaxArguments; ++k) {
    if (data[k] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[k]);
    }
  }
  arguments.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());

  const tarvek::CommandTail commandTail = tarvek::ReadCommandTail(argv);
  const std::string& tail = commandTail.text;
  FUZZ_CHECK(tail.find('\r') == std::string::npos && tail.find('\0') == std::string::npos);
  // Every join is a blank of the tail, in ascending order.
  for (std::size_t k = 0; k < commandTail.joins.size(); ++k) {
    FUZZ_CHECK(commandTail.joins[k] < tail.size() && tail[commandTail.joins[k]] == ' ');
    FUZZ_CHECK(k == 0 || commandTail.joins[k - 1] < commandTail.joins[k]);
  }
  FUZZ_CHECK(tail.empty() || (tail.front() != ' ' && tail.back() != ' '));
  for (const char c : tail) FUZZ_CHECK(c < 'a' || c > 'z');

  const bool help = tarvek::WantsHelp(tail);
  FUZZ_CHECK(help == (tail.empty() || tail.find('?') != std::string::npos));
  if (help) return 0;

  // Every kept blank is a blank of the tail, in ascending order.
  for (std::size_t k = 0; k < commandTail.kept.size(); ++k) {
    FUZZ_CHECK(commandTail.kept[k] < tail.size() && tail[commandTail.kept[k]] == ' ');
    FUZZ_CHECK(k == 0 || commandTail.kept[k - 1] < commandTail.kept[k]);
  }
  const tarvek::TailParts parts = tarvek::CutCommandTail(commandTail);
  if (parts.logName.empty()) FUZZ_CHECK(tarvek::LogNameBeginsAnArgument(commandTail, parts));
  FUZZ_CHECK(!parts.sourceSpec.empty());
  // The blanks that cut a part of the tail, given by where it begins and its length.
  const auto cutsIn = [&](std::size_t from, std::size_t length) {
    std::size_t count = 0;
    for (std::size_t k = from; k < from + length; ++k) {
      count += tail[k] == ' ' && commandTail.Cuts(k) ? 1 : 0;
    }
    return count;
  };
  FUZZ_CHECK(cutsIn(0, parts.sourceSpec.size()) == 0);
  if (cutsIn(0, tail.size()) == 0) {
    FUZZ_CHECK(parts.sourceSpec == tail && parts.compareSpec == tail && parts.logName.empty());
  } else if (parts.logName.empty()) {
    FUZZ_CHECK(!parts.compareSpec.empty());
    FUZZ_CHECK(cutsIn(parts.sourceSpec.size() + 1, parts.compareSpec.size()) == 0);
    FUZZ_CHECK(parts.sourceSpec + ' ' + parts.compareSpec == tail);
  } else {
    // The compare specification keeps the second cutting space as its last character.
    FUZZ_CHECK(parts.compareSpec.back() == ' ');
    FUZZ_CHECK(cutsIn(parts.sourceSpec.size() + 1, parts.compareSpec.size()) == 1);
    FUZZ_CHECK(parts.sourceSpec + ' ' + parts.compareSpec + parts.logName == tail);
  }
  return 0;
}
