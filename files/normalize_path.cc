#include "files/normalize_path.h"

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

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsWildcard(char c) {
  return c == '*' || c == '?';
}

// Bytes that name no file anywhere in a path: control bytes and the eleven punctuation marks
// the file system reserves.
bool IsInvalid(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

// Only the plain letters change; bytes above 127 keep their code.
char UpperAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view DropTrailingBlanksAndNuls(std::string_view spec) {
  while (!spec.empty() && (spec.back() == kBlank || spec.back() == '\0')) spec.remove_suffix(1);
  return spec;
}

// Appends one ordinary component (no separator in it) in its eight-three shape: a ninth
// character of the name part starts the extension behind an inserted dot, and the extension
// keeps three characters. Every character is checked, kept or not.
void AppendShapedComponent(std::string& result, std::string_view component,
                           const std::source_location& where) {
  if (component.front() == kBlank || component.front() == kDot) FatalError(kBadFileName, where);
  std::size_t nameLength = 0;
  std::size_t extensionLength = 0;
  bool inExtension = false;
  for (char c : component) {
    if (IsInvalid(c)) FatalError(kBadFileName, where);
    if (c == kDot) {
      if (inExtension) FatalError(kBadFileName, where);
      inExtension = true;
      result += kDot;
      continue;
    }
    if (!inExtension && nameLength == kNamePartLength) {
      inExtension = true;
      result += kDot;
    }
    if (inExtension) {
      if (extensionLength++ < kExtensionLength) result += UpperAsciiLetter(c);
    } else {
      ++nameLength;
      result += UpperAsciiLetter(c);
    }
  }
}

// Removes the component before a "..": result ends with the separator that closed it. A ".."
// with nothing left above the root is a bad name.
void RemoveLastComponent(std::string& result, std::size_t rootLength,
                         const std::source_location& where) {
  if (result.size() <= rootLength) FatalError(kBadFileName, where);
  std::size_t end = result.size() - 1;
  while (end > 0 && !IsSeparator(result[end - 1])) --end;
  result.resize(end);
}

// Copies the components of rest after what result already holds (which ends with a
// separator whenever a component begins), resolving "." and "..".
void AppendComponents(std::string& result, std::size_t rootLength, std::string_view rest,
                      const std::source_location& where) {
  std::size_t i = 0;
  while (i < rest.size()) {
    if (IsSeparator(rest[i])) {
      result += rest[i++];
      continue;
    }
    std::size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(i, end - i);
    bool dotEntry = component == "." || component == "..";
    if (component == "..") {
      RemoveLastComponent(result, rootLength, where);
    } else if (!dotEntry) {
      AppendShapedComponent(result, component, where);
    }
    // A dot entry takes the separator that closed it away with it.
    if (dotEntry && end < rest.size()) ++end;
    i = end;
  }
}

bool LastComponentHasWildcard(std::string_view path) {
  for (std::size_t i = path.size(); i > 0 && !IsSeparator(path[i - 1]); --i) {
    if (IsWildcard(path[i - 1])) return true;
  }
  return false;
}

}  // namespace

NormalizedPath NormalizePath(std::string_view spec, std::source_location where) {
  spec = DropTrailingBlanksAndNuls(spec);
  NormalizedPath normalized;
  std::string& result = normalized.path;
  result.reserve(kMaxPathLength + 4);

  std::size_t rootLength = 0;
  std::string_view rest = spec;
  if (spec.size() >= 2 && IsSeparator(spec[0]) && IsSeparator(spec[1])) {
    // A network-style name: no drive and no current directory; the two separators are its root.
    result.append(spec.substr(0, 2));
    rest.remove_prefix(2);
    rootLength = 2;
  } else {
    char drive = dos::GetCurrentDrive();
    if (spec.size() >= 2 && spec[1] == kColon) {
      drive = UpperAsciiLetter(spec[0]);
      rest.remove_prefix(2);
    }
    if (!dos::DriveExists(drive)) FatalError(kDeviceUnavailable, where);
    result += drive;
    result += kColon;
    rootLength = result.size() + 1;
    if (rest.empty() || !IsSeparator(rest.front())) {
      std::string directory;
      if (dos::GetCurrentDirectory(drive, directory) != dos::Error::None) {
        FatalError(kDeviceUnavailable, where);
      }
      result += kBackslash;
      result += directory;
      if (result.back() != kBackslash) result += kBackslash;
    }
  }

  AppendComponents(result, rootLength, rest, where);
  if (result.size() > kMaxPathLength) FatalError(kBadFileName, where);
  normalized.wildcard = LastComponentHasWildcard(result);
  return normalized;
}

}  // namespace tarvek
