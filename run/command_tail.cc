#include "run/command_tail.h"

#include <algorithm>

#include "files/layer/code_page.h"

namespace tarvek {
namespace {

constexpr char kSpace = ' ';
// A carriage return or a NUL ends the tail; neither belongs to it.
constexpr std::string_view kTailEnds("\r\0", 2);

}  // namespace

bool CommandTail::JoinsArguments(std::size_t position) const {
  return std::binary_search(joins.begin(), joins.end(), position);
}

CommandTail ReadCommandTail(std::span<const char* const> arguments) {
  CommandTail tail;
  std::string& text = tail.text;
  std::vector<std::size_t>& joins = tail.joins;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      joins.push_back(text.size());
      text.push_back(kSpace);
    }
    // Carried like host names, but a character that cannot be carried keeps its bytes. A
    // space is never part of a character, so each argument is carried as the joined text is.
    text += Cp850FromUtf8(arguments[i], std::nullopt);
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
  // The joins that the cuts left, counted from the new start.
  std::erase_if(joins,
                [&](std::size_t join) { return join < first || join - first >= text.size(); });
  for (std::size_t& join : joins) join -= first;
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

bool LogNameBeginsAnArgument(const CommandTail& tail, const TailParts& parts) {
  if (parts.logName.empty()) return true;
  // The log name is the rest of the tail after the second space.
  const std::size_t secondSpace = tail.text.size() - parts.logName.size() - 1;
  return tail.JoinsArguments(secondSpace);
}

}  // namespace tarvek
