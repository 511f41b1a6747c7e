#include "run/command_tail.h"

#include <algorithm>

#include "files/host_lookup.h"
#include "files/layer/code_page.h"

namespace tarvek {
namespace {

constexpr char kSpace = ' ';
// A carriage return or a NUL ends the tail; neither belongs to it.
constexpr std::string_view kTailEnds("\r\0", 2);

// The positions that the trimming of the text left, counted from its new start.
void KeepTrimmed(std::vector<std::size_t>& positions, std::size_t first, std::size_t size) {
  std::erase_if(positions, [&](std::size_t at) { return at < first || at - first >= size; });
  for (std::size_t& at : positions) at -= first;
}

// Whether a path, as tarvek finds a path, names an existing regular file or directory.
bool NamesHostEntry(std::string_view path) {
  HostLookup found;
  return !LookUpHostEntry(path, found);
}

}  // namespace

bool CommandTail::JoinsArguments(std::size_t position) const {
  return std::binary_search(joins.begin(), joins.end(), position);
}

bool CommandTail::Cuts(std::size_t position) const {
  return !std::binary_search(kept.begin(), kept.end(), position);
}

std::size_t WholeSpecificationLength(std::string_view argument) {
  if (NamesHostEntry(argument)) return argument.size();
  // The directory with its closing separator, which names it whatever its last name ends in.
  const std::size_t separator = argument.find_last_of("/\\");
  if (separator == std::string_view::npos) return 0;
  const std::string_view directory = argument.substr(0, separator + 1);
  return NamesHostEntry(directory) ? directory.size() : 0;
}

CommandTail ReadCommandTail(std::span<const char* const> arguments) {
  CommandTail tail;
  std::string& text = tail.text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      tail.joins.push_back(text.size());
      text.push_back(kSpace);
    }
    // Carried like host names, but a character that cannot be carried keeps its bytes. A
    // space is never part of a character, so each argument is carried as the joined text is.
    const std::string argument = Cp850FromUtf8(arguments[i], std::nullopt);
    const std::size_t whole =
        argument.find(kSpace) == std::string::npos ? 0 : WholeSpecificationLength(argument);
    for (std::size_t at = argument.find(kSpace); at < whole; at = argument.find(kSpace, at + 1)) {
      tail.kept.push_back(text.size() + at);
    }
    text += argument;
  }
  const std::size_t end = text.find_first_of(kTailEnds);
  if (end != std::string::npos) text.resize(end);
  const std::size_t last = text.find_last_not_of(kSpace);
  if (last == std::string::npos) return {};
  text.resize(last + 1);
  const std::size_t first = text.find_first_not_of(kSpace);
  text.erase(0, first);
  tail.typed = text;
  text = UpperCase(text);
  KeepTrimmed(tail.joins, first, text.size());
  KeepTrimmed(tail.kept, first, text.size());
  return tail;
}

bool WantsHelp(std::string_view commandTail) {
  return commandTail.empty() || commandTail.find('?') != std::string_view::npos;
}

TailParts CutCommandTail(const CommandTail& tail, TailText which) {
  const std::string_view commandTail = which == TailText::AsTyped ? tail.typed : tail.text;
  const auto nextCut = [&](std::size_t from) {
    std::size_t at = commandTail.find(kSpace, from);
    while (at != std::string_view::npos && !tail.Cuts(at)) at = commandTail.find(kSpace, at + 1);
    return at;
  };
  const std::size_t firstSpace = nextCut(0);
  if (firstSpace == std::string_view::npos) {
    return {std::string(commandTail), std::string(commandTail), {}};
  }
  const std::size_t secondSpace = nextCut(firstSpace + 1);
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

bool LogNameBeginsAnArgument(const CommandTail& tail, const TailParts& parts) {
  if (parts.logName.empty()) return true;
  // The log name is the rest of the tail after the second space.
  const std::size_t secondSpace = tail.text.size() - parts.logName.size() - 1;
  return tail.JoinsArguments(secondSpace);
}

}  // namespace tarvek
