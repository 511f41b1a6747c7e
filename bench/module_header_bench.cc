// One module header read through the program's own path (normalising, the open-for-writing
// test, the layer's open, seek, read and close) against the bare host open, read and close of
// the same 4 KiB file, in a directory four levels below a temporary directory. Run it with
// --benchmark_repetitions=20 and compare the "_min" lines.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/layer/dos.h"
#include "files/module_header.h"
#include "files/normalize_path.h"
#include "files/split_path.h"

namespace {

struct Fixture {
  std::string root;
  std::string hostPath;     // the file as the host names it
  std::string programPath;  // the file as the comparison pass names it

  Fixture() {
    char pattern[] = "/tmp/tarvek-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    std::string directory = root;
    for (const char* level : {"MUSIC", "MODS", "ROCK", "OLD"}) {
      directory += '/';
      directory += level;
      if (mkdir(directory.c_str(), 0755) != 0) std::abort();
    }
    hostPath = directory + "/SONG.MOD";
    std::vector<char> bytes(tarvek::kHeaderLength, 'm');
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    close(fd);
    // The directory's name in the program's terms, as the run set-up finds it.
    char previous[4096];
    if (getcwd(previous, sizeof previous) == nullptr || chdir(directory.c_str()) != 0) std::abort();
    programPath = "C:" + tarvek::CurrentDirectory("C") + "\\SONG.MOD";
    if (chdir(previous) != 0) std::abort();
  }

  ~Fixture() {
    unlink(hostPath.c_str());
    std::string directory = hostPath.substr(0, hostPath.rfind('/'));
    while (directory.size() > root.size()) {
      rmdir(directory.c_str());
      directory.resize(directory.rfind('/'));
    }
    rmdir(root.c_str());
  }
};

// The fastest repetition: on a busy machine the least disturbed one is the fairest figure.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

Fixture& TheFile() {
  static Fixture fixture;
  return fixture;
}

void BareOpenReadClose(benchmark::State& state) {
  const std::string& path = TheFile().hostPath;
  std::vector<char> buffer(tarvek::kHeaderLength);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t got = read(fd, buffer.data(), buffer.size());
    close(fd);
    if (got != static_cast<ssize_t>(buffer.size())) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BareOpenReadClose)->ComputeStatistics("min", Fastest);

void ReadModuleHeaderCall(benchmark::State& state) {
  const std::string& path = TheFile().programPath;
  for (auto _ : state) {
    tarvek::ModuleHeader header = tarvek::ReadModuleHeader(path);
    benchmark::DoNotOptimize(header.data());
  }
}
BENCHMARK(ReadModuleHeaderCall)->ComputeStatistics("min", Fastest);

// The layer's open (with the reader's first access), seek, read and close of the normalised
// path: the share of the file-system layer in the reader's cost.
void LayerOpenReadClose(benchmark::State& state) {
  const std::string path = tarvek::NormalizePath(TheFile().programPath).path;
  tarvek::ModuleHeader header;
  for (auto _ : state) {
    tarvek::dos::Handle handle = 0;
    std::size_t bytesRead = 0;
    if (tarvek::dos::Open(path, tarvek::kHeaderAccesses.front(), handle) !=
            tarvek::dos::Error::None ||
        tarvek::dos::Seek(handle, 0) != tarvek::dos::Error::None ||
        tarvek::dos::Read(handle, header, bytesRead) != tarvek::dos::Error::None ||
        tarvek::dos::Close(handle) != tarvek::dos::Error::None) {
      state.SkipWithError("layer failed");
      break;
    }
    benchmark::DoNotOptimize(header.data());
  }
}
BENCHMARK(LayerOpenReadClose)->ComputeStatistics("min", Fastest);

// The normalisation alone, the reader's own share of the work before the layer's open.
void NormalizeModulePath(benchmark::State& state) {
  const std::string& path = TheFile().programPath;
  for (auto _ : state) {
    tarvek::NormalizedPath normalized = tarvek::NormalizePath(path);
    benchmark::DoNotOptimize(normalized.path.data());
  }
}
BENCHMARK(NormalizeModulePath)->ComputeStatistics("min", Fastest);

}  // namespace
