#include "files/layer/short_names.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>

#include "files/layer/code_page.h"
#include "files/layer/device_names.h"
#include "files/layer/eight_three.h"
#include "files/layer/name_index.h"

namespace tarvek::dos {
namespace {

// An alias is a basis (the first characters of the name part), '~', characters of a hash of the
// host name, and the extension. Its forms, in the order they are tried: the basis gives up
// characters to a longer hash, so that the name part stays at eight characters at most. No hash
// character is '~', so the number of characters after an alias's last '~' tells its form, and
// aliases of two forms never coincide.
struct AliasForm {
  std::size_t basisLength;
  std::size_t hashLength;
  std::size_t lowerDigits;  // the base-36 digits of the hash that the shorter forms take
};
constexpr std::array<AliasForm, 3> kAliasForms = {{{5, 2, 0}, {3, 4, 2}, {1, 6, 6}}};
constexpr std::size_t kLongestBasis = kAliasForms.front().basisLength;

// The hash of an alias is FNV-1a of 64 bits (offset basis CBF29CE484222325h, prime 100000001B3h)
// over the bytes of the host name as the host stores them, written in base 36 over 0-9A-Z.
// Each form takes digits of its own, from the lowest digit up: the form of two characters the
// lowest two, that of four the next four, that of six the next six, each written most
// significant digit first. So two names that share an alias in one form share one in the next
// only by chance. The hash is fixed, so that a name gets the same alias on every machine and in
// every run.
constexpr uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001B3ULL;
constexpr std::string_view kHashDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

uint64_t AliasHash(std::string_view hostName) {
  uint64_t hash = kFnvOffsetBasis;
  for (const char c : hostName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

// 36 to the n: how many values n hash characters hold.
uint64_t HashValues(std::size_t characters) {
  uint64_t values = 1;
  for (std::size_t i = 0; i < characters; ++i) values *= kHashDigits.size();
  return values;
}

struct AliasParts {
  std::string basis;  // at most kLongestBasis characters
  std::string extension;
  uint64_t hash = 0;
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
  parts.basis = AliasText(hasExtension ? name.substr(0, dot) : name, kLongestBasis);
  if (hasExtension) parts.extension = AliasText(name.substr(dot + 1), kExtensionLength);
  // A name of nothing but blanks and dots still needs a basis.
  if (parts.basis.empty()) parts.basis.push_back('_');
  return parts;
}

// The alias of a form with these hash characters (a value below 36 to the form's hash length).
std::string AliasWith(const AliasParts& parts, const AliasForm& form, uint64_t value) {
  std::string alias = parts.basis.substr(0, form.basisLength);
  alias += '~';
  const std::size_t hashStart = alias.size();
  alias.append(form.hashLength, '0');
  for (std::size_t i = alias.size(); i > hashStart; value /= kHashDigits.size()) {
    alias[--i] = kHashDigits[value % kHashDigits.size()];
  }
  if (!parts.extension.empty()) {
    alias += '.';
    alias += parts.extension;
  }
  return alias;
}

// The value of a form's hash characters.
uint64_t HashDigitsOf(const AliasParts& parts, const AliasForm& form) {
  return parts.hash / HashValues(form.lowerDigits) % HashValues(form.hashLength);
}

std::string AliasOf(const AliasParts& parts, const AliasForm& form) {
  return AliasWith(parts, form, HashDigitsOf(parts, form));
}

// Every short name an entry may hold, in the order it takes them: its own name when that is a
// valid short name, then its alias of each form. Each depends on the entry's host name alone.
struct Candidates {
  std::array<std::string, 1 + kAliasForms.size()> names;
  std::size_t count = 0;

  // Adds a name unless the entry has it already (its own name can be one of its aliases).
  void Add(std::string name) {
    if (std::find(names.begin(), names.begin() + count, name) != names.begin() + count) return;
    names[count++] = std::move(name);
  }
  std::span<const std::string> All() const { return {names.data(), count}; }
};

Candidates CandidatesOf(const std::string& hostName) {
  Candidates candidates;
  const std::string upper = UpperCase(CarryHostName(hostName));
  if (IsValidShortName(upper) && DeviceNameOf(upper) == DeviceName::None) candidates.Add(upper);
  AliasParts parts = SplitForAlias(upper);
  parts.hash = AliasHash(hostName);
  for (const AliasForm& form : kAliasForms) candidates.Add(AliasOf(parts, form));
  return candidates;
}

// Gives names that stay unique and valid to the entries whose every own name is contested,
// which takes a hash that agrees by chance with other names' in two, four and six characters
// (40,000 names of one basis reach it about once in 4,000 such directories, a few hundred never in
// practice): in directory order, each takes the first value after its own six hash characters
// (counted on in base 36, 000000 after ZZZZZZ) whose alias no entry may hold and none took before
// it. Only these names depend on the order of the other entries.
void GiveLastResortAliases(const std::vector<std::size_t>& pending,
                           const std::vector<std::string>& hostNames, const NameIndex& claims,
                           std::vector<std::string>& shortNames) {
  const AliasForm& form = kAliasForms.back();
  const uint64_t values = HashValues(form.hashLength);
  std::unordered_set<std::string> given;
  for (const std::size_t i : pending) {
    AliasParts parts = SplitForAlias(UpperCase(CarryHostName(hostNames[i])));
    parts.hash = AliasHash(hostNames[i]);
    for (uint64_t step = 1;; ++step) {
      std::string alias = AliasWith(parts, form, (HashDigitsOf(parts, form) + step) % values);
      if (!claims.Holds(alias) && given.insert(alias).second) {
        shortNames[i] = std::move(alias);
        break;
      }
    }
  }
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
  // Each name with the entry that may hold it, or marked as one that several entries may hold.
  std::vector<Candidates> candidates;
  candidates.reserve(hostNames.size());
  NameIndex claims;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    candidates.push_back(CandidatesOf(hostNames[i]));
    for (const std::string& name : candidates.back().All()) claims.AddUnique(name, i);
  }
  // A name that two entries may hold is contested, and names neither of them: each takes its
  // first name that no other entry may hold.
  std::vector<std::string> shortNames(hostNames.size());
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    const std::span<const std::string> names = candidates[i].All();
    const auto own =
        std::find_if(names.begin(), names.end(),
                     [&claims, i](const std::string& name) { return claims.Find(name) == i; });
    if (own != names.end()) {
      shortNames[i] = *own;
    } else {
      pending.push_back(i);
    }
  }
  GiveLastResortAliases(pending, hostNames, claims, shortNames);
  return shortNames;
}

std::string NormalizedShape(std::string_view hostName) {
  return ShapeOf(UpperCase(CarryHostName(hostName)));
}

std::string TypedHostName(std::string_view hostName) {
  std::string typed = UpperCase(Cp850FromUtf8(hostName, std::nullopt));
  if (typed.empty() || typed.front() == ' ') return {};
  for (const char c : typed) {
    if (IsUntypable(c)) return {};
  }
  return typed;
}

}  // namespace tarvek::dos
