// One comparison line printed into the screen model with the terminal renderer live (its frame
// check in the path, no frame due), plus one key test with no key waiting, against the bare
// host open, read and close of a 4 KiB file, in the same run. The console runs on a
// pseudo-terminal of this process (display and keyboard routes), drained by a thread, while
// the benchmark's own report still goes to the real standard output.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"

namespace {

constexpr std::size_t kFileLength = 4096;
constexpr int kFirstFindingRow = 9;
constexpr int kPathColumn = 5;

// The console's terminal: a pseudo-terminal standing on standard input and output while a
// console benchmark runs, standard output given back in between for the report.
class ConsoleOnPty {
 public:
  ConsoleOnPty() {
    winsize size{};
    size.ws_row = tarvek::kScreenRows;
    size.ws_col = tarvek::kScreenWidth;
    int master = -1;
    if (openpty(&master, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    // Reads and drops whatever the console draws, so its writes never block.
    std::thread([master] {
      char sink[4096];
      while (read(master, sink, sizeof sink) > 0) {
      }
    }).detach();
    realOutput_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    Take();
    tarvek::StartConsole();
    tarvek::ClearScreen();
    tarvek::PrintItem(tarvek::kScreenChannel, "Comparing..:", tarvek::Separator::EndLine);
    Give();
  }
  void Take() { dup2(slave_, STDOUT_FILENO); }
  void Give() { dup2(realOutput_, STDOUT_FILENO); }

 private:
  int slave_ = -1;
  int realOutput_ = -1;
};

ConsoleOnPty& Console() {
  static ConsoleOnPty console;
  return console;
}

void ComparisonLineAndKeyTest(benchmark::State& state) {
  using tarvek::kScreenChannel;
  using tarvek::Separator;
  ConsoleOnPty& console = Console();
  const std::string path = "C:\\MUSIC\\MODS\\ROCK\\OLD\\SON.MOD";  // 30 bytes
  const std::string blanks8(8, ' ');
  const std::string blanks12(12, ' ');
  console.Take();
  for (auto _ : state) {
    tarvek::MoveCursor(kFirstFindingRow, kPathColumn);
    tarvek::PrintItem(kScreenChannel, "Comparing..:  ", Separator::Join);
    tarvek::PrintItem(kScreenChannel, path, Separator::Join);
    tarvek::PrintItem(kScreenChannel, blanks8, Separator::Join);
    tarvek::PrintItem(kScreenChannel, blanks12, Separator::EndLine);
    benchmark::DoNotOptimize(tarvek::PollKey());
  }
  console.Give();
}
BENCHMARK(ComparisonLineAndKeyTest);

// The key test alone, for the share of the figure above that is not the line.
void KeyTestWithNoKeyWaiting(benchmark::State& state) {
  ConsoleOnPty& console = Console();
  console.Take();
  for (auto _ : state) benchmark::DoNotOptimize(tarvek::PollKey());
  console.Give();
}
BENCHMARK(KeyTestWithNoKeyWaiting);

struct FourKilobyteFile {
  std::string path;
  FourKilobyteFile() {
    char pattern[] = "/tmp/tarvek-console-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    const std::vector<char> bytes(kFileLength, 'm');
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    close(fd);
    path = pattern;
  }
  ~FourKilobyteFile() { unlink(path.c_str()); }
};

void BareOpenReadClose(benchmark::State& state) {
  static const FourKilobyteFile file;
  char buffer[kFileLength];
  for (auto _ : state) {
    const int fd = open(file.path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
    close(fd);
  }
}
BENCHMARK(BareOpenReadClose);

}  // namespace
