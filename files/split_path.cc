#include "files/split_path.h"

#include <algorithm>

#include "files/layer/dos.h"
#include "files/layer/eight_three.h"

namespace tarvek {
namespace {

constexpr std::string_view kRootDirectory = "\\";

// '/' separates like '\': a specification typed in the host's form must give the directory
// that the listing searches, or the comparison would open files of the same names elsewhere.
bool EndsComponent(char c) {
  return c == ':' || IsSeparator(c);
}

// The drive's current directory, closed by a separator; the root, and a drive the platform
// cannot report, give "\".
std::string DefaultDirectory(std::string_view drive) {
  std::string directory = CurrentDirectory(drive);
  if (directory != kRootDirectory) directory += '\\';
  return directory;
}

// "." or "..", also with the trailing blanks (and NULs) that the listing drops from a
// specification: the compare specification of the three-argument form ends with a blank.
bool IsDotDirectory(std::string_view name) {
  name = name.substr(0, name.find_last_not_of(std::string_view(" \0", 2)) + 1);
  return name == "." || name == "..";
}

// The separator that closes a directory ending in "." or "..": the one the specification used
// last, so that "/srv/mods/.." stays in the host's form; '\' when it has none.
char ClosingSeparator(std::string_view spec) {
  const auto last = std::find_if(spec.rbegin(), spec.rend(), IsSeparator);
  return last == spec.rend() ? '\\' : *last;
}

}  // namespace

PathParts SplitPath(std::string_view spec) {
  PathParts parts;
  if (spec.empty()) return parts;

  std::string_view directory;
  std::string_view name = spec;
  const auto last = std::find_if(spec.rbegin(), spec.rend(), EndsComponent);
  if (last != spec.rend()) {
    const std::size_t end = static_cast<std::size_t>(spec.rend() - last);
    directory = spec.substr(0, end);
    name = spec.substr(end);
  }
  // "." and ".." name a directory, not a file: the listing lists that directory, so the names
  // it lists must be read there.
  const bool dotDirectory = IsDotDirectory(name);
  if (dotDirectory) {
    directory = spec.substr(0, spec.size() - name.size() + name.find_last_of('.') + 1);
    name = {};
  }

  std::string_view drive;
  if (directory.size() >= 2 && directory[1] == ':') {
    drive = directory.substr(0, 1);
    directory.remove_prefix(2);
  }

  std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    parts.extension = name.substr(dot);
    name = name.substr(0, dot);
  }
  parts.name = name;

  parts.drive = drive.empty() ? std::string(1, CurrentDrive()) : std::string(drive);
  parts.directory = directory.empty() ? DefaultDirectory(parts.drive) : std::string(directory);
  if (dotDirectory) parts.directory += ClosingSeparator(spec);
  parts.drive += ':';
  return parts;
}

char CurrentDrive() {
  return dos::GetCurrentDrive();
}

std::string CurrentDirectory(std::string_view driveLetter) {
  if (driveLetter.empty()) return {};
  const char drive = UpperAsciiLetter(driveLetter.front());
  std::string directory;
  if (dos::GetCurrentDirectory(drive, directory) != dos::Error::None) return {};
  return '\\' + directory;
}

}  // namespace tarvek
