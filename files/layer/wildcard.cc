#include "files/layer/wildcard.h"

#include <algorithm>

#include "files/layer/code_page.h"

namespace tarvek::dos {
namespace {

// Reads one part (name or extension) of a pattern into slots [begin, end) of the template and
// returns the position where reading stopped.
std::size_t ReadPart(std::string_view component, std::size_t at, ElevenBytes& result,
                     std::size_t begin, std::size_t end) {
  std::size_t slot = begin;
  for (; at < component.size(); ++at) {
    const char c = static_cast<char>(UpperCaseByte(static_cast<uint8_t>(component[at])));
    if (c == '*') {
      // '*' fills the rest of the part; it does nothing once the part is full.
      while (slot < end) result[slot++] = '?';
      continue;
    }
    if (c != '?' && !IsShortNameCharacter(static_cast<uint8_t>(c))) break;
    // Characters beyond the part's length are read and thrown away.
    if (slot < end) result[slot++] = c;
  }
  return at;
}

}  // namespace

ElevenBytes MakeTemplate(std::string_view component) {
  ElevenBytes result;
  result.fill(' ');
  std::size_t at = ReadPart(component, 0, result, 0, kNamePartLength);
  if (at < component.size() && component[at] == '.') {
    ReadPart(component, at + 1, result, kNamePartLength, kNamePartLength + kExtensionLength);
  }
  return result;
}

ElevenBytes ElevenByteName(std::string_view shortName) {
  ElevenBytes result;
  result.fill(' ');
  if (shortName == "." || shortName == "..") {
    for (std::size_t i = 0; i < shortName.size(); ++i) result[i] = '.';
    return result;
  }
  const std::size_t dot = shortName.find('.');
  const std::string_view name = shortName.substr(0, dot);
  for (std::size_t i = 0; i < name.size() && i < kNamePartLength; ++i) result[i] = name[i];
  if (dot != std::string_view::npos) {
    const std::string_view extension = shortName.substr(dot + 1);
    for (std::size_t i = 0; i < extension.size() && i < kExtensionLength; ++i) {
      result[kNamePartLength + i] = extension[i];
    }
  }
  return result;
}

bool MatchesTemplate(const ElevenBytes& pattern, const ElevenBytes& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

bool HasWildcard(std::string_view component) {
  return std::any_of(component.begin(), component.end(), IsWildcard);
}

}  // namespace tarvek::dos
