#pragma once
// Path splitting: drive, directory, name and extension of a specification, with the current
// drive and its current directory filled in where the specification leaves them out. Works on
// the text alone and never fails.

#include <string>
#include <string_view>

namespace tarvek {

struct PathParts {
  std::string drive;      // empty, or the drive character and ':'
  std::string directory;  // as typed, or the drive's current directory, ending with a separator
  std::string name;
  std::string extension;  // from the first '.' of the last component, the '.' included
};

// Splits spec; '\', '/' and ':' end components. A last component that is exactly "." or ".."
// names a directory and stays in the directory part, closed by the separator that the
// specification used last ('\' when it has none): "SUB\.." gives "SUB\..\", "C:.." gives
// "C:" and "..\". A specification of any length is split in full.
PathParts SplitPath(std::string_view spec);

// The letter of the current drive, upper case.
char CurrentDrive();

// '\' and the current directory of the drive named by the first character of driveLetter
// ("\" for the root), or the empty text when the platform cannot report it.
std::string CurrentDirectory(std::string_view driveLetter);

}  // namespace tarvek
