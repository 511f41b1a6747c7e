#pragma once
// A scoped temporary directory for tests, with small helpers to put files in it and read them
// back. The directory and everything in it (read-only files, unreadable subdirectories, FIFOs)
// is removed when the object goes out of scope.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::test {

class TempDir {
 public:
  // Creates a fresh directory /tmp/tvXXXXXX (a valid eight-three name whatever else /tmp
  // holds); aborts the test program when that is impossible.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The absolute host path of the directory, without a trailing '/'.
  const std::string& path() const { return path_; }

  // The absolute host path of a name relative to the directory.
  std::string Join(std::string_view relative) const;

  // Writes a file (creating or replacing it) with exactly these bytes; returns its host path.
  std::string WriteFile(std::string_view relative, std::string_view bytes) const;
  std::string WriteFile(std::string_view relative, const std::vector<uint8_t>& bytes) const;

  // Makes a subdirectory (and any missing parents); returns its host path.
  std::string MakeDirectory(std::string_view relative) const;

  // The whole content of a file as bytes; a missing file fails the current test and gives {}.
  std::vector<uint8_t> ReadFile(std::string_view relative) const;
  std::string ReadFileText(std::string_view relative) const;

  // The names in a directory of the tree ("" for the directory itself), every kind of entry and
  // dangling links included, sorted by bytes: to show that a run created or removed nothing.
  std::vector<std::string> Names(std::string_view relative = {}) const;

 private:
  std::string path_;
};

// Removes a host directory tree, making read-only and unreadable directories writable first.
// Never follows symbolic links out of the tree.
void RemoveTree(const std::string& path);

}  // namespace tarvek::test
