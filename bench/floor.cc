// The floor of a same-directory run: only the I/O and the compares that the comparison pass
// cannot do without, over the same files in the same order, so that the whole-run benchmark
// can set the program's time against it.
//
//   floor DIRECTORY [SUFFIX]
//
// Lists the regular, not hidden files of DIRECTORY whose names end in SUFFIX (compared without
// regard to letter case; every file when it is left out), sorted by their bytes as the
// program's directory order is. Then, for each file i: one open, read and close of its
// header; for each later file j: one open with read and write access, one read of 4096 bytes,
// one close, the whole-header compare and, when that differs, the compare after the title.
// Prints the comparisons made and the findings of each kind.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderLength = 4096;
constexpr size_t kTitleLength = 20;

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

bool EndsWith(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() &&
         strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

std::vector<std::string> ListModules(int directory, const std::string& path,
                                     const std::string& suffix) {
  DIR* stream = fdopendir(dup(directory));
  if (stream == nullptr) Fail("cannot list", path);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream)) {
    std::string name = entry->d_name;
    struct stat status;
    if (name[0] == '.' || !EndsWith(name, suffix)) continue;
    if (fstatat(directory, name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
    names.push_back(std::move(name));
  }
  closedir(stream);
  std::sort(names.begin(), names.end());
  return names;
}

// One open, one read of up to 4096 bytes, one close; the rest of the header is zero.
void ReadHeader(int directory, const std::string& name, unsigned char* header) {
  int file = openat(directory, name.c_str(), O_RDWR);
  if (file < 0) Fail("cannot open", name);
  ssize_t got = read(file, header, kHeaderLength);
  if (got < 0) Fail("cannot read", name);
  if (close(file) != 0) Fail("cannot close", name);
  std::memset(header + got, 0, kHeaderLength - static_cast<size_t>(got));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: floor DIRECTORY [SUFFIX]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string suffix = argc == 3 ? argv[2] : "";
  int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (directory < 0) Fail("cannot open", path);
  const std::vector<std::string> names = ListModules(directory, path, suffix);

  alignas(64) unsigned char sourceHeader[kHeaderLength];
  alignas(64) unsigned char compareHeader[kHeaderLength];
  long long duplicates = 0;
  long long possibleDuplicates = 0;
  long long comparisons = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    ReadHeader(directory, names[i], sourceHeader);
    for (size_t j = i + 1; j < names.size(); ++j) {
      ReadHeader(directory, names[j], compareHeader);
      ++comparisons;
      if (std::memcmp(sourceHeader, compareHeader, kHeaderLength) == 0) {
        ++duplicates;
      } else if (std::memcmp(sourceHeader + kTitleLength, compareHeader + kTitleLength,
                             kHeaderLength - kTitleLength) == 0) {
        ++possibleDuplicates;
      }
    }
  }
  close(directory);
  std::printf("files: %zu\ncomparisons: %lld\nduplicates: %lld\npossible duplicates: %lld\n",
              names.size(), comparisons, duplicates, possibleDuplicates);
  return 0;
}
