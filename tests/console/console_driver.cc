// A small program that drives the console through its public operations, one command per group
// of arguments, so the tests can watch the real console under a pseudo-terminal or with
// redirected streams:
//   clear | move ROW COLUMN | text TEXT | line TEXT | number N | bell | direct TEXT |
//   keys N (takes N keys by polling and prints each as "key XX YY") |
//   poll (polls once and prints the key, or "no key") | waitkey | flush |
//   sleep MS (shows the screen, then sleeps) | spin (polls for ever) | fatal (MoveCursor(26, 5)) |
//   crash (raises SIGSEGV) | file PATH TEXT (creates a host file with TEXT, kept open)
// TEXT may hold \xHH for any byte. The program ends through the normal end (exit code 0).

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/program_end.h"

namespace {

using namespace tarvek;

std::string Unescape(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

std::string KeyLine(const std::string& key) {
  std::string line = "key";
  for (unsigned char byte : key) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", byte);
    line += hex;
  }
  return line;
}

void TakeKeys(int count) {
  std::string lines[16];
  for (int taken = 0; taken < count && taken < 16;) {
    const std::string key = PollKey();
    if (key.empty()) {
      usleep(1000);
      continue;
    }
    lines[taken++] = KeyLine(key);
  }
  for (int i = 0; i < count && i < 16; ++i) PrintItem(kScreenChannel, lines[i], Separator::EndLine);
}

}  // namespace

int main(int argc, char** argv) {
  StartConsole();
  for (int i = 1; i < argc; ++i) {
    const std::string_view command = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? Unescape(argv[++i]) : std::string(); };
    if (command == "clear") {
      ClearScreen();
    } else if (command == "move") {
      const int row = std::stoi(next());
      MoveCursor(row, std::stoi(next()));
    } else if (command == "text") {
      PrintItem(kScreenChannel, next(), Separator::Join);
    } else if (command == "line") {
      PrintItem(kScreenChannel, next(), Separator::EndLine);
    } else if (command == "number") {
      PrintItem(kScreenChannel, static_cast<int16_t>(std::stoi(next())), Separator::Join);
    } else if (command == "bell") {
      SoundBell();
    } else if (command == "direct") {
      WriteDirect(next());
    } else if (command == "keys") {
      TakeKeys(std::stoi(next()));
    } else if (command == "poll") {
      const std::string key = PollKey();
      PrintItem(kScreenChannel, key.empty() ? "no key" : KeyLine(key), Separator::EndLine);
    } else if (command == "waitkey") {
      // The driver opens no log: no commit comes before the wait.
      (void)WaitForKey();
    } else if (command == "flush") {
      FlushKeyboard();
    } else if (command == "sleep") {
      WriteDirect("");  // direct output draws the screen at once
      usleep(static_cast<useconds_t>(std::stoi(next())) * 1000);
    } else if (command == "spin") {
      for (;;) {
        PollKey();
        usleep(1000);
      }
    } else if (command == "file") {
      const std::string path = next();
      const std::string bytes = next();
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return 3;
      }
      // Left open to the end, as a log is: it must never receive the screen's bytes.
    } else if (command == "crash") {
      raise(SIGSEGV);
    } else if (command == "fatal") {
      MoveCursor(26, 5);
    } else {
      std::fprintf(stderr, "console_driver: unknown command %s\n", argv[i]);
      return 2;
    }
  }
  EndProgram(0);
}
