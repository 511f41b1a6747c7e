// Listing a directory of many long host names that share their first words, as a collection
// ripped track by track names its files ("Track number 00001 of The Long Collection.mod"):
// giving out the short names alone, and a whole listing through the file-system layer of a
// real directory of such files (reading it, a stat of every entry, the names, the indexes and
// the search over them); and the short names alone of many names that keep their own form. The
// argument is the number of names. Run it with
// --benchmark_repetitions=5 and compare the "_min" lines.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "files/layer/dos.h"
#include "files/layer/short_names.h"

namespace {

constexpr int kFewNames = 4000;
constexpr int kManyNames = 40000;

// The host names of a directory of count tracks, in directory order (sorted by bytes).
std::vector<std::string> TrackNames(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Track number %05d of The Long Collection.mod", i);
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A temporary directory holding count empty track files, made once for each count and
// removed when the benchmark program ends.
class TrackDirectory {
 public:
  explicit TrackDirectory(int count) : names_(TrackNames(count)) {
    char pattern[] = "/tmp/tarvek-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
    for (const std::string& name : names_) {
      const int fd = open((path_ + '/' + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) std::abort();
      close(fd);
    }
  }
  ~TrackDirectory() {
    for (const std::string& name : names_) unlink((path_ + '/' + name).c_str());
    rmdir(path_.c_str());
  }
  TrackDirectory(const TrackDirectory&) = delete;
  TrackDirectory& operator=(const TrackDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::vector<std::string> names_;
  std::string path_;
};

TrackDirectory& DirectoryOf(int count) {
  static std::map<int, TrackDirectory> directories;
  return directories.try_emplace(count, count).first->second;
}

// The fastest repetition: on a busy machine the least disturbed one is the fairest figure.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

void MakeShortNamesOfTracks(benchmark::State& state) {
  const std::vector<std::string> names = TrackNames(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::string> shortNames = tarvek::dos::MakeShortNames(names);
    benchmark::DoNotOptimize(shortNames.data());
  }
}
BENCHMARK(MakeShortNamesOfTracks)
    ->Arg(kFewNames)
    ->Arg(kManyNames)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

// The host names of a directory of count modules that keep their own eight-three names, as a
// collection copied from the old system names its files ("N0000001.MOD"), in directory order.
std::vector<std::string> EightThreeNames(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%07d.MOD", i);
    names.emplace_back(name);
  }
  return names;
}

// A name that keeps its own form still has its aliases weighed, which it takes should another
// entry contend for its name.
void MakeShortNamesOfEightThreeNames(benchmark::State& state) {
  const std::vector<std::string> names = EightThreeNames(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::string> shortNames = tarvek::dos::MakeShortNames(names);
    benchmark::DoNotOptimize(shortNames.data());
  }
}
BENCHMARK(MakeShortNamesOfEightThreeNames)
    ->Arg(kFewNames)
    ->Arg(kManyNames)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

// FindFirst reads the directory afresh, so every iteration lists it from the host up.
void ListTrackDirectory(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const TrackDirectory& directory = DirectoryOf(count);
  char previous[4096];
  if (getcwd(previous, sizeof previous) == nullptr || chdir(directory.path().c_str()) != 0) {
    std::abort();
  }
  std::string current;
  if (tarvek::dos::GetCurrentDirectory('C', current) != tarvek::dos::Error::None) std::abort();
  const std::string pattern = "C:\\" + current + "\\*.*";
  for (auto _ : state) {
    tarvek::dos::SearchRecord record;
    int listed = 0;
    for (tarvek::dos::Error e = tarvek::dos::FindFirst(pattern, 0, record);
         e == tarvek::dos::Error::None; e = tarvek::dos::FindNext(record)) {
      ++listed;
    }
    if (listed != count) state.SkipWithError("not every file was listed");
  }
  if (chdir(previous) != 0) std::abort();
}
BENCHMARK(ListTrackDirectory)
    ->Arg(kFewNames)
    ->Arg(kManyNames)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace
