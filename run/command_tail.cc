#include "run/command_tail.h"

#include "files/code_page.h"

namespace tarvek {
namespace {

constexpr char kSpace = ' ';
// A carriage return or a NUL ends the tail; neither belongs to it.
constexpr std::string_view kTailEnds("\r\0", 2);

}  // namespace

std::string ReadCommandTail(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined.push_back(kSpace);
    joined.append(argv[i]);
  }
  // Carried like host names, but a character that cannot be carried keeps its bytes.
  std::string tail = Cp850FromUtf8(joined, std::nullopt);
  const std::size_t end = tail.find_first_of(kTailEnds);
  if (end != std::string::npos) tail.resize(end);
  tail = UpperCase(tail);
  const std::size_t last = tail.find_last_not_of(kSpace);
  if (last == std::string::npos) return {};
  tail.resize(last + 1);
  tail.erase(0, tail.find_first_not_of(kSpace));
  return tail;
}

bool WantsHelp(std::string_view commandTail) {
  return commandTail.empty() || commandTail.find('?') != std::string_view::npos;
}

TailParts CutCommandTail(std::string_view commandTail) {
  const std::size_t firstSpace = commandTail.find(kSpace);
  if (firstSpace == std::string_view::npos) {
    return {std::string(commandTail), std::string(commandTail), {}};
  }
  const std::size_t secondSpace = commandTail.find(kSpace, firstSpace + 1);
  TailParts parts;
  parts.sourceSpec = commandTail.substr(0, firstSpace);
  if (secondSpace == std::string_view::npos) {
    parts.compareSpec = commandTail.substr(firstSpace + 1);
    return parts;
  }
  parts.compareSpec = commandTail.substr(firstSpace + 1, secondSpace - firstSpace);
  parts.logName = commandTail.substr(secondSpace + 1);
  return parts;
}

}  // namespace tarvek
