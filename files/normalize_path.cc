#include "files/normalize_path.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "console/fatal_error.h"
#include "files/dos.h"

namespace tarvek {
namespace {

constexpr char kBackslash = '\\';
constexpr char kColon = ':';
constexpr char kDot = '.';
constexpr char kBlank = ' ';
constexpr std::size_t kNamePartLength = 8;
constexpr std::size_t kExtensionLength = 3;
// Room left after the result for the "*.*" that the listing appends to an empty last component.
constexpr std::size_t kPatternRoom = 3;

enum class CharClass : uint8_t { Plain, Separator, Dot, Wildcard, Invalid };

// What the writing of a component answers when the rules refuse its form.
constexpr std::size_t kRefusedForm = std::string_view::npos;

// One table lookup per byte: the path is normalised on every header read.
constexpr std::array<CharClass, 256> kCharClasses = [] {
  std::array<CharClass, 256> classes{};
  // Control bytes and the eleven punctuation marks that the file system reserves name no file.
  for (int c = 0; c < 0x20; ++c) classes[c] = CharClass::Invalid;
  for (unsigned char c : std::string_view("\"+,:;<=>[]|")) classes[c] = CharClass::Invalid;
  classes['\\'] = CharClass::Separator;
  classes['/'] = CharClass::Separator;
  classes['.'] = CharClass::Dot;
  classes['*'] = CharClass::Wildcard;
  classes['?'] = CharClass::Wildcard;
  return classes;
}();

// The upper-case form of each plain byte, and 0 for every byte that needs a closer look.
constexpr std::array<char, 256> kPlainUpperCase = [] {
  std::array<char, 256> upper{};
  for (int c = 0; c < 256; ++c) {
    if (kCharClasses[c] != CharClass::Plain) continue;
    upper[c] = static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
  }
  return upper;
}();

CharClass ClassOf(char c) {
  return kCharClasses[static_cast<unsigned char>(c)];
}

bool IsSeparator(char c) {
  return ClassOf(c) == CharClass::Separator;
}

// Only the plain letters change; bytes above 127 keep their code.
char UpperAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view DropTrailingBlanksAndNuls(std::string_view spec) {
  while (!spec.empty() && (spec.back() == kBlank || spec.back() == '\0')) spec.remove_suffix(1);
  return spec;
}

// Writes the result in place into a string sized once for the longest it can grow to, so that
// a normalisation costs at most one allocation.
class PathWriter {
 public:
  PathWriter(std::string& out, std::size_t capacity) : out_(out) {
    out_.resize(capacity);
    begin_ = out_.data();
    end_ = begin_;
  }
  void Put(char c) { *end_++ = c; }
  void Append(std::string_view text) {
    for (char c : text) Put(c);
  }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  char operator[](std::size_t i) const { return begin_[i]; }
  void Truncate(std::size_t size) { end_ = begin_ + size; }
  std::string_view text() const { return {begin_, size()}; }
  // The hot loop writes through a pointer of its own: a byte written through the writer's
  // member could be the member itself, so the compiler would reload it after every byte.
  char* end() const { return end_; }
  void SetEnd(char* end) { end_ = end; }
  void Finish() { out_.resize(size()); }

 private:
  std::string& out_;
  char* begin_ = nullptr;
  char* end_ = nullptr;
};

// Writes the ordinary component that begins at rest[i] in its eight-three shape: a ninth
// character of the name part starts the extension behind an inserted dot, and the extension
// keeps three characters. Every character is checked, kept or not. Returns the position of
// the separator that ends the component (or the end of rest) and sets whether the component
// holds a wildcard; returns kRefusedForm, writing nothing, for a character that no eight-three
// name holds or a second dot.
std::size_t PutShapedComponent(PathWriter& out, std::string_view rest, std::size_t i,
                               bool& wildcard, const std::source_location& where) {
  if (rest[i] == kBlank) FatalError(kBadFileName, where);
  char* put = out.end();
  std::size_t nameLength = 0;
  std::size_t extensionLength = 0;
  bool inExtension = false;
  bool anyWildcard = false;
  // The common bytes first: plain characters while the name part has room.
  for (; i < rest.size() && nameLength < kNamePartLength; ++i, ++nameLength) {
    char upper = kPlainUpperCase[static_cast<unsigned char>(rest[i])];
    if (upper == 0) break;
    *put++ = upper;
  }
  for (; i < rest.size(); ++i) {
    char c = rest[i];
    CharClass kind = ClassOf(c);
    if (kind == CharClass::Separator) break;
    if (kind == CharClass::Invalid) return kRefusedForm;
    if (kind == CharClass::Dot) {
      if (inExtension) return kRefusedForm;
      inExtension = true;
      *put++ = kDot;
      continue;
    }
    if (!inExtension && nameLength == kNamePartLength) {
      inExtension = true;
      *put++ = kDot;
    }
    if (inExtension && extensionLength++ >= kExtensionLength) continue;
    if (!inExtension) ++nameLength;
    anyWildcard = anyWildcard || kind == CharClass::Wildcard;
    *put++ = UpperAsciiLetter(c);
  }
  out.SetEnd(put);
  wildcard = anyWildcard;
  return i;
}

// Takes back the component before a "..": the result ends with the separator that closed it.
// A ".." with nothing left above the root is a bad name.
void RemoveLastComponent(PathWriter& out, std::size_t rootLength,
                         const std::source_location& where) {
  if (out.size() <= rootLength) FatalError(kBadFileName, where);
  std::size_t end = out.size() - 1;
  while (end > 0 && !IsSeparator(out[end - 1])) --end;
  out.Truncate(end);
}

bool EndsComponent(std::string_view rest, std::size_t i) {
  return i == rest.size() || IsSeparator(rest[i]);
}

// Resolves the component beginning with a dot at rest[i]: "." is dropped, ".." takes the
// component before it back; either takes the separator that closed it away with it. Returns the
// position after it, or kRefusedForm for any other component beginning with a dot.
std::size_t ResolveDotEntry(PathWriter& out, std::size_t rootLength, std::string_view rest,
                            std::size_t i, const std::source_location& where) {
  std::size_t length = 0;
  if (EndsComponent(rest, i + 1)) {
    length = 1;
  } else if (rest[i + 1] == kDot && EndsComponent(rest, i + 2)) {
    RemoveLastComponent(out, rootLength, where);
    length = 2;
  } else {
    return kRefusedForm;
  }
  i += length;
  return i < rest.size() ? i + 1 : i;
}

// Writes, as it stands, a component that the rules refuse for its form when the directory
// written so far holds an entry whose host name it is (the layer is asked): so "v2.0.3" or
// "a+b" typed in full reaches its entry. A control byte, ':' or a wildcard keeps the refusal, as
// does a component that names no entry. Returns the position of the separator that ends it.
std::size_t PutTypedHostName(PathWriter& out, std::string_view rest, std::size_t i,
                             const std::source_location& where) {
  const std::size_t start = out.size();
  for (; i < rest.size() && !IsSeparator(rest[i]); ++i) {
    const char c = rest[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == kColon || ClassOf(c) == CharClass::Wildcard) {
      FatalError(kBadFileName, where);
    }
    out.Put(UpperAsciiLetter(c));
  }
  if (out.size() == start || !dos::HoldsTypedHostName(out.text())) FatalError(kBadFileName, where);
  return i;
}

// Writes the components of rest after what out already holds (which ends with a separator
// whenever a component begins). Returns whether the last component holds a wildcard.
bool PutComponents(PathWriter& out, std::size_t rootLength, std::string_view rest,
                   const std::source_location& where) {
  bool wildcard = false;
  std::size_t i = 0;
  while (i < rest.size()) {
    char c = rest[i];
    if (IsSeparator(c)) {
      out.Put(c);
      wildcard = false;
      ++i;
      continue;
    }
    const std::size_t next = c == kDot ? ResolveDotEntry(out, rootLength, rest, i, where)
                                       : PutShapedComponent(out, rest, i, wildcard, where);
    if (next == kRefusedForm) {
      i = PutTypedHostName(out, rest, i, where);
      wildcard = false;
    } else {
      if (c == kDot) wildcard = false;
      i = next;
    }
  }
  return wildcard;
}

// The bytes that stand in a normalised component as they are: plain and already upper-case.
constexpr std::array<bool, 256> kKeptAsIs = [] {
  std::array<bool, 256> kept{};
  for (int c = 0; c < 256; ++c) kept[c] = kPlainUpperCase[c] == static_cast<char>(c) && c != 0;
  return kept;
}();

std::size_t SkipKeptAsIs(std::string_view text, std::size_t i) {
  while (i < text.size() && kKeptAsIs[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

// Whether an ordinary component, from rest[i] to the next separator, is already written as the
// shaping would write it: one to eight characters kept as they are, then at most a dot and three
// more. Returns the position after the component, or npos when it is not in that form.
std::size_t SkipComponentInForm(std::string_view rest, std::size_t i) {
  if (rest[i] == kBlank) return std::string_view::npos;
  const std::size_t name = i;
  i = SkipKeptAsIs(rest, i);
  if (i == name || i - name > kNamePartLength) return std::string_view::npos;
  if (i < rest.size() && rest[i] == kDot) {
    const std::size_t extension = ++i;
    i = SkipKeptAsIs(rest, i);
    if (i - extension > kExtensionLength) return std::string_view::npos;
  }
  return EndsComponent(rest, i) ? i : std::string_view::npos;
}

// Whether spec is a full path of the host drive already in normal form, so that normalising it
// gives it back unchanged and without a wildcard. Every path the listing hands on is one. Sets
// directoryLength to the length of its directory, up to and with the last separator.
bool IsInNormalForm(std::string_view spec, std::size_t& directoryLength) {
  if (spec.size() < 3 || spec.size() > kMaxPathLength || spec[1] != kColon ||
      spec[0] != dos::GetCurrentDrive() || !IsSeparator(spec[2])) {
    return false;
  }
  std::size_t i = 2;
  while (i < spec.size()) {
    if (IsSeparator(spec[i])) {
      directoryLength = ++i;
    } else {
      i = SkipComponentInForm(spec, i);
      if (i == std::string_view::npos) return false;
    }
  }
  return true;
}

// Whether spec is a name in the directory in normal form that `normalized` begins with, in
// normal form itself: then only the name is new. Every header the pass reads is one.
bool IsNameInKnownDirectory(std::string_view spec, const NormalizedPath& normalized) {
  const std::size_t directory = normalized.normalDirectoryLength;
  if (directory == 0 || spec.size() <= directory || spec.size() > kMaxPathLength ||
      normalized.path.size() < directory ||
      std::memcmp(spec.data(), normalized.path.data(), directory) != 0) {
    return false;
  }
  return SkipComponentInForm(spec, directory) == spec.size();
}

}  // namespace

void NormalizePathInto(std::string_view spec, NormalizedPath& normalized,
                       std::source_location where) {
  spec = DropTrailingBlanksAndNuls(spec);
  normalized.wildcard = false;
  if (IsNameInKnownDirectory(spec, normalized)) {
    normalized.path.resize(normalized.normalDirectoryLength);
    normalized.path.append(spec, normalized.normalDirectoryLength);
    return;
  }
  if (std::size_t directoryLength = 0; IsInNormalForm(spec, directoryLength)) {
    normalized.path.reserve(spec.size() + kPatternRoom);
    normalized.path.assign(spec);
    normalized.normalDirectoryLength = directoryLength;
    return;
  }
  normalized.normalDirectoryLength = 0;
  std::string_view rest = spec;
  std::string_view prefix;
  char drive = 0;
  std::string directory;
  bool networkName = spec.size() >= 2 && IsSeparator(spec[0]) && IsSeparator(spec[1]);
  if (networkName) {
    // No drive and no current directory: the two separators are the root.
    prefix = spec.substr(0, 2);
    rest.remove_prefix(2);
  } else {
    drive = dos::GetCurrentDrive();
    if (spec.size() >= 2 && spec[1] == kColon) {
      drive = UpperAsciiLetter(spec[0]);
      rest.remove_prefix(2);
    }
    if (!dos::DriveExists(drive)) FatalError(kDeviceUnavailable, where);
  }
  bool relative = !networkName && (rest.empty() || !IsSeparator(rest.front()));
  if (relative && dos::GetCurrentDirectory(drive, directory) != dos::Error::None) {
    FatalError(kDeviceUnavailable, where);
  }

  // The shaping adds at most one dot for every nine characters of rest.
  std::size_t capacity = 2 + 2 + directory.size() + rest.size() + rest.size() / 9 + 1;
  PathWriter out(normalized.path, capacity + kPatternRoom);
  std::size_t rootLength = prefix.size();
  if (networkName) {
    out.Append(prefix);
  } else {
    out.Put(drive);
    out.Put(kColon);
    rootLength = 3;
    if (relative) {
      out.Put(kBackslash);
      out.Append(directory);
      if (out[out.size() - 1] != kBackslash) out.Put(kBackslash);
    }
  }
  normalized.wildcard = PutComponents(out, rootLength, rest, where);
  out.Finish();
  if (normalized.path.size() > kMaxPathLength) FatalError(kBadFileName, where);
  // A directory given as this gives it back (a full path with a host name typed in full, say)
  // stays known, so that a next name in it is not looked up again.
  const std::size_t directoryLength = normalized.path.find_last_of("\\/") + 1;
  if (directoryLength > 0 && spec.substr(0, directoryLength) ==
                                 std::string_view(normalized.path).substr(0, directoryLength)) {
    normalized.normalDirectoryLength = directoryLength;
  }
}

bool IsNormalFullPath(std::string_view spec) {
  std::size_t directoryLength = 0;
  return spec == DropTrailingBlanksAndNuls(spec) && IsInNormalForm(spec, directoryLength);
}

NormalizedPath NormalizePath(std::string_view spec, std::source_location where) {
  NormalizedPath normalized;
  NormalizePathInto(spec, normalized, where);
  return normalized;
}

}  // namespace tarvek
