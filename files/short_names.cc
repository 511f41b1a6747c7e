#include "files/short_names.h"

#include <unordered_set>

#include "files/code_page.h"
#include "files/device_names.h"
#include "files/eight_three.h"

namespace tarvek::dos {
namespace {

constexpr std::size_t kAliasBasisLength = 6;

struct AliasParts {
  std::string basis;
  std::string extension;
};

// Appends the alias form of one character: blanks and dots are dropped, a character that may
// not stand in a short name becomes '_'.
void AppendAliasCharacter(std::string& out, char c) {
  if (c == ' ' || c == '.') return;
  out += IsShortNameCharacter(static_cast<uint8_t>(c)) ? c : '_';
}

std::string AliasText(std::string_view text, std::size_t limit) {
  std::string out;
  for (const char c : text) {
    if (out.size() == limit) break;
    AppendAliasCharacter(out, c);
  }
  return out;
}

// Splits an upper-case carried name into the basis and extension of its alias. Trailing dots do
// not count; the extension follows the last dot, unless only dots and blanks stand before it
// (".hidden"), when the whole name is the basis.
AliasParts SplitForAlias(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string_view::npos &&
                            name.substr(0, dot).find_first_not_of(". ") != std::string_view::npos;
  AliasParts parts;
  parts.basis = AliasText(hasExtension ? name.substr(0, dot) : name, kAliasBasisLength);
  if (hasExtension) parts.extension = AliasText(name.substr(dot + 1), kExtensionLength);
  // A name of nothing but blanks and dots still needs a basis.
  if (parts.basis.empty()) parts.basis.push_back('_');
  return parts;
}

std::string AliasWithTail(const AliasParts& parts, unsigned number) {
  const std::string digits = std::to_string(number);
  std::string alias = parts.basis.substr(0, kNamePartLength - 1 - digits.size());
  alias += '~';
  alias += digits;
  if (!parts.extension.empty()) {
    alias += '.';
    alias += parts.extension;
  }
  return alias;
}

// The eight-three shape that path normalisation gives an upper-case component; empty when it
// refuses the component.
std::string ShapeOf(std::string_view upper) {
  ShapedComponent shaped;
  if (ShapeComponent(upper, shaped) != upper.size()) return {};  // refused, or a separator in it
  return std::string(shaped.text());
}

}  // namespace

std::string CarryHostName(std::string_view hostName) {
  // A C0 byte (below 20h) has a code page form but no place in a short name: the validity test
  // of the short name refuses it, as it does the replacement.
  return Cp850FromUtf8(hostName, kInvalidCharacter);
}

std::vector<std::string> MakeShortNames(const std::vector<std::string>& hostNames) {
  std::vector<std::string> shortNames(hostNames.size());
  std::unordered_set<std::string> taken;
  // First every name that already is a short name keeps it, the first in directory order
  // winning a case collision, so that an alias never takes a name another entry holds as its own.
  std::vector<std::string> upperNames(hostNames.size());
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    upperNames[i] = UpperCase(CarryHostName(hostNames[i]));
    const std::string& upper = upperNames[i];
    if (IsValidShortName(upper) && DeviceNameOf(upper) == DeviceName::None &&
        taken.insert(upper).second) {
      shortNames[i] = upper;
    }
  }
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!shortNames[i].empty()) continue;
    const AliasParts parts = SplitForAlias(upperNames[i]);
    for (unsigned number = 1;; ++number) {
      std::string alias = AliasWithTail(parts, number);
      if (taken.insert(alias).second) {
        shortNames[i] = std::move(alias);
        break;
      }
    }
  }
  return shortNames;
}

std::string NormalizedShape(std::string_view hostName) {
  return ShapeOf(UpperCase(CarryHostName(hostName)));
}

std::string TypedHostName(std::string_view hostName) {
  std::string typed = UpperCase(Cp850FromUtf8(hostName, std::nullopt));
  if (typed.empty() || typed.front() == ' ' || !ShapeOf(typed).empty()) return {};
  for (const char c : typed) {
    if (IsUntypable(c)) return {};
  }
  return typed;
}

}  // namespace tarvek::dos
