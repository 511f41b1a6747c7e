#include "files/normalize_path.h"

#include <cstring>

#include "files/error_numbers.h"
#include "files/fatal_error.h"
#include "files/layer/code_page.h"
#include "files/layer/dos.h"
#include "files/layer/eight_three.h"

namespace tarvek {
namespace {

constexpr char kBackslash = '\\';
constexpr char kColon = ':';
constexpr char kDot = '.';
constexpr char kBlank = ' ';
// Room left after the result for the "*.*" that the listing appends to an empty last component.
constexpr std::size_t kPatternRoom = 3;
// The reason for a name that several entries have in other cases of its letters, none in its own.
constexpr const char* kOtherCase =
    " names no entry: those of that name differ from it in the case of their letters";
// What a helper answers instead of a position when it met a failure.
constexpr std::size_t kFailed = std::string_view::npos - 1;

// A refusal of the specification: the error, the specification as typed, and the rule.
Failure Refusal(int number, std::string_view spec, std::string reason) {
  return Failure(number, Utf8FromCp850(spec), std::move(reason));
}

// A component as a reason quotes it.
std::string Quoted(std::string_view component) {
  return '"' + Utf8FromCp850(component) + '"';
}

std::string_view DropTrailingBlanksAndNuls(std::string_view spec) {
  while (!spec.empty() && (spec.back() == kBlank || spec.back() == '\0')) spec.remove_suffix(1);
  return spec;
}

// Whether shaping changed a component beyond upper-casing it: a dot inserted or characters cut.
bool IsReshaped(std::string_view component, const ShapedComponent& shaped) {
  if (component.size() != shaped.length) return true;
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (UpperAsciiLetter(component[i]) != shaped.bytes[i]) return true;
  }
  return false;
}

// Writes the short name of the entry that the component stands for as the user typed it (the
// layer is asked about the directory written so far): so "mods.20242" reaches its own entry and
// not one that only shares its shape, and "stardust.mod" its own beside STARDUST.MOD. Returns
// false, writing nothing, when the directory holds no such entry.
// Sets otherCase, when given, as dos::ShortNameOfTyped does.
bool PutShortNameOfTyped(std::string& out, std::string_view typed, bool* otherCase = nullptr) {
  const std::string shortName = dos::ShortNameOfTyped(out, typed, otherCase);
  out.append(shortName);
  return !shortName.empty();
}

// Writes the ordinary component that begins at rest[i] in its eight-three shape, or, when the
// shape does not say what the user typed (characters cut, or letters in another case), as the
// short name of the entry that the component as typed (typedRest[i], in the same place) stands
// for. Sets whether it holds a wildcard. Returns the position of the separator that ends the
// component (or the end of rest), kRefusedForm, writing nothing, when the rules refuse its form,
// or kFailed for a component that begins with a blank, and for one whose upper-case form
// stands for another entry than the one it names as typed (none).
std::size_t PutShapedComponent(std::string& out, std::string_view rest, std::string_view typedRest,
                               std::size_t i, bool& wildcard, Failure& failure) {
  if (rest[i] == kBlank) {
    failure.reason = "a name in it begins with a blank";
    return kFailed;
  }
  ShapedComponent shaped;
  const std::size_t length = ShapeComponent(rest.substr(i), shaped);
  if (length == kRefusedForm) return kRefusedForm;
  wildcard = shaped.wildcard;
  const std::string_view component = rest.substr(i, length);
  const std::string_view typed = typedRest.substr(i, length);
  const bool reshaped = IsReshaped(component, shaped);
  // No entry's name holds a wildcard, and a shape that is the component as typed says it all.
  if (wildcard || (!reshaped && typed == component)) {
    out.append(shaped.text());
    return i + length;
  }
  bool otherCase = false;
  if (PutShortNameOfTyped(out, typed, &otherCase)) return i + length;
  // Several have the name in other cases: its shape, their upper-case form, names none of them.
  if (!reshaped && otherCase) {
    failure.reason = Quoted(typed) + kOtherCase;
    return kFailed;
  }
  out.append(shaped.text());
  return i + length;
}

// Takes back the component before a "..": the result ends with the separator that closed it.
// False for a ".." with nothing left above the root, a bad name.
bool RemoveLastComponent(std::string& out, std::size_t rootLength) {
  if (out.size() <= rootLength) return false;
  std::size_t end = out.size() - 1;
  while (end > 0 && !IsSeparator(out[end - 1])) --end;
  out.resize(end);
  return true;
}

bool EndsComponent(std::string_view rest, std::size_t i) {
  return i == rest.size() || IsSeparator(rest[i]);
}

// Resolves the component beginning with a dot at rest[i]: "." is dropped, ".." takes the
// component before it back; either takes the separator that closed it away with it. Returns the
// position after it, kRefusedForm for any other component beginning with a dot, or kFailed for a
// ".." above the root.
std::size_t ResolveDotEntry(std::string& out, std::size_t rootLength, std::string_view rest,
                            std::size_t i, Failure& failure) {
  std::size_t length = 0;
  if (EndsComponent(rest, i + 1)) {
    length = 1;
  } else if (rest[i + 1] == kDot && EndsComponent(rest, i + 2)) {
    if (!RemoveLastComponent(out, rootLength)) {
      failure.reason = "\"..\" leads above the root";
      return kFailed;
    }
    length = 2;
  } else {
    return kRefusedForm;
  }
  i += length;
  return i < rest.size() ? i + 1 : i;
}

// Writes the short name of the entry that a component the rules refuse for its form stands for
// as the user typed it (the layer is asked about the directory written so far): so "v2.0.3" or
// "a+b" typed in full reaches its entry. A C0 byte, ':' or a wildcard keeps the refusal, as does
// a component that names no entry. Returns the position of the separator that ends it, or
// kFailed.
std::size_t PutTypedHostName(std::string& out, std::string_view rest, std::string_view typedRest,
                             std::size_t i, Failure& failure) {
  std::size_t end = i;
  while (end < rest.size() && !IsSeparator(rest[end])) ++end;
  const std::string_view typed = typedRest.substr(i, end - i);
  for (const char c : typed) {
    if (!IsUntypable(c)) continue;
    failure.reason =
        Quoted(typed) + (IsWildcard(c) ? " is no eight-three name, so it holds no wildcard"
                                       : " holds a character that no name holds");
    return kFailed;
  }
  bool otherCase = false;
  if (!PutShortNameOfTyped(out, typed, &otherCase)) {
    failure.reason = otherCase
                         ? Quoted(typed) + kOtherCase
                         : Quoted(typed) + " is no eight-three name, and no entry has that name";
    return kFailed;
  }
  return end;
}

// Writes the components of rest, upper-cased, after what out already holds (which ends with a
// separator whenever a component begins); typedRest is rest as typed. Sets whether the last
// component holds a wildcard; false, with the reason set, for a component the rules refuse.
bool PutComponents(std::string& out, std::size_t rootLength, std::string_view rest,
                   std::string_view typedRest, bool& wildcard, Failure& failure) {
  wildcard = false;
  std::size_t i = 0;
  while (i < rest.size()) {
    char c = rest[i];
    if (IsSeparator(c)) {
      out.push_back(c);
      wildcard = false;
      ++i;
      continue;
    }
    std::size_t next = c == kDot ? ResolveDotEntry(out, rootLength, rest, i, failure)
                                 : PutShapedComponent(out, rest, typedRest, i, wildcard, failure);
    if (next == kRefusedForm) {
      next = PutTypedHostName(out, rest, typedRest, i, failure);
      wildcard = false;
    } else if (c == kDot) {
      wildcard = false;
    }
    if (next == kFailed) return false;
    i = next;
  }
  return true;
}

// Whether the ordinary component at rest[i] is already written as its shape, without a
// wildcard. Returns the position after the component, or npos when it is not.
std::size_t SkipComponentInShape(std::string_view rest, std::size_t i) {
  ShapedComponent shaped;
  const std::size_t length = ShapeComponent(rest.substr(i), shaped);
  if (length == kRefusedForm || shaped.wildcard || shaped.text() != rest.substr(i, length)) {
    return std::string_view::npos;
  }
  // A letter of the code page above 7Fh in lower case is the tail's to upper-case.
  for (const char c : shaped.text()) {
    if (UpperCaseByte(static_cast<uint8_t>(c)) != static_cast<uint8_t>(c)) {
      return std::string_view::npos;
    }
  }
  return i + length;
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
      i = SkipComponentInShape(spec, i);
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
  return SkipComponentInShape(spec, directory) == spec.size();
}

// Keeps a specification that needs no normalising as it is: a name in the directory that the
// last result began with, or a path already in normal form. Returns whether it did.
bool KeepNormalForm(std::string_view spec, NormalizedPath& normalized) {
  if (IsNameInKnownDirectory(spec, normalized)) {
    normalized.path.resize(normalized.normalDirectoryLength);
    normalized.path.append(spec, normalized.normalDirectoryLength);
    return true;
  }
  if (std::size_t directoryLength = 0; IsInNormalForm(spec, directoryLength)) {
    normalized.path.reserve(spec.size() + kPatternRoom);
    normalized.path.assign(spec);
    normalized.normalDirectoryLength = directoryLength;
    return true;
  }
  return false;
}

// Where an upper-cased specification starts from: the two separators of a network name (no
// drive and no current directory), or a drive, with its current directory when the path is
// relative.
struct PathRoot {
  std::string_view networkPrefix;
  char drive = 0;
  bool relative = false;
  std::string directory;
};

// Reads the root off the front of `rest`; asGiven is the specification for a refusal.
Failure TryReadRoot(std::string_view& rest, std::string_view asGiven, PathRoot& root) {
  if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    root.networkPrefix = rest.substr(0, 2);
    rest.remove_prefix(2);
    return {};
  }
  root.drive = dos::GetCurrentDrive();
  if (rest.size() >= 2 && rest[1] == kColon) {
    root.drive = UpperAsciiLetter(rest[0]);
    rest.remove_prefix(2);
  }
  if (!dos::DriveExists(root.drive)) {
    return Refusal(kDeviceUnavailable, asGiven,
                   "there is no drive " + Utf8FromCp850(std::string(1, root.drive)) +
                       ":, the host's root is drive C:");
  }
  root.relative = rest.empty() || !IsSeparator(rest.front());
  if (root.relative && dos::GetCurrentDirectory(root.drive, root.directory) != dos::Error::None) {
    return Refusal(kDeviceUnavailable, asGiven,
                   "the working directory has no name here: it was removed, or a directory "
                   "above it cannot be read");
  }
  return {};
}

// Writes the root as the result begins with it; returns its length, which ".." never goes
// above.
std::size_t PutRoot(std::string& out, const PathRoot& root) {
  // Room for the longest result that is not refused, and for a pattern after it, so that the
  // path normally costs no allocation; a longer one grows as any string does.
  out.clear();
  out.reserve(kMaxPathLength + kPatternRoom);
  if (!root.networkPrefix.empty()) {
    out.append(root.networkPrefix);
    return root.networkPrefix.size();
  }
  out.push_back(root.drive);
  out.push_back(kColon);
  if (root.relative) {
    out.push_back(kBackslash);
    out.append(root.directory);
    if (out.back() != kBackslash) out.push_back(kBackslash);
  }
  return 3;
}

// A directory given as the result gives it back (a full path with a host name typed in full,
// say) stays known, so that a next name in it is not looked up again.
void KeepTypedDirectoryKnown(std::string_view typed, NormalizedPath& normalized) {
  const std::size_t directoryLength = normalized.path.find_last_of("\\/") + 1;
  if (directoryLength > 0 && typed.substr(0, directoryLength) ==
                                 std::string_view(normalized.path).substr(0, directoryLength)) {
    normalized.normalDirectoryLength = directoryLength;
  }
}

}  // namespace

Failure TryNormalizePath(std::string_view spec, NormalizedPath& normalized) {
  const std::string_view asGiven = spec;
  const std::string_view typed = DropTrailingBlanksAndNuls(spec);
  normalized.wildcard = false;
  if (KeepNormalForm(typed, normalized)) return {};
  normalized.normalDirectoryLength = 0;
  // The rules work on the specification upper-cased as the command tail upper-cases it; the
  // letters as typed tell the layer which entry a name stands for.
  const std::string upper = UpperCase(typed);
  std::string_view rest = upper;
  PathRoot root;
  if (Failure failure = TryReadRoot(rest, asGiven, root)) return failure;
  const std::size_t rootLength = PutRoot(normalized.path, root);
  Failure failure;
  if (!PutComponents(normalized.path, rootLength, rest, typed.substr(upper.size() - rest.size()),
                     normalized.wildcard, failure)) {
    return Refusal(kBadFileName, asGiven, std::move(failure.reason));
  }
  if (normalized.path.size() > kMaxPathLength) {
    return Failure(kBadFileName, {},
                   "the path is longer than " + std::to_string(kMaxPathLength) + " characters");
  }
  KeepTypedDirectoryKnown(typed, normalized);
  return {};
}

bool IsNormalFullPath(std::string_view spec) {
  std::size_t directoryLength = 0;
  return spec == DropTrailingBlanksAndNuls(spec) && IsInNormalForm(spec, directoryLength);
}

bool UsesCurrentDirectory(std::string_view spec) {
  if (spec.size() >= 2 && spec[1] == kColon) spec.remove_prefix(2);
  return spec.empty() || !IsSeparator(spec.front());
}

NormalizedPath NormalizePath(std::string_view spec, std::source_location where) {
  NormalizedPath normalized;
  if (Failure failure = TryNormalizePath(spec, normalized)) FatalError(failure, where);
  return normalized;
}

}  // namespace tarvek
