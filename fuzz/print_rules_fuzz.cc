// The print rules on the screen model: whatever is printed, moved, cleared or written directly,
// the print position stays on the screen (rows 1 to 25, columns 1 to 81, 81 the pending column).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/print_rules.h"
#include "console/screen.h"
#include "console/screen_target.h"
#include "fuzz/check.h"

namespace {

// Reads the input one byte at a time; zero bytes once it is used up.
class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return next_ >= size_; }
  uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
  std::string Text(std::size_t length) {
    std::string text;
    while (text.size() < length && !Done()) text += static_cast<char>(Byte());
    return text;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

void CheckPosition(const tarvek::Screen& screen) {
  FUZZ_CHECK(screen.row() >= 1 && screen.row() <= tarvek::kScreenRows);
  FUZZ_CHECK(screen.column() >= 1 && screen.column() <= tarvek::kScreenWidth + 1);
}

// The number form: a sign (blank or minus), the digits without leading zeros, one blank.
void CheckNumberText(int16_t number) {
  const std::string text = tarvek::NumberText(number);
  FUZZ_CHECK(text.size() >= 3 && text.back() == ' ');
  FUZZ_CHECK(text[0] == (number < 0 ? '-' : ' '));
  const std::string digits = text.substr(1, text.size() - 2);
  FUZZ_CHECK(digits.find_first_not_of("0123456789") == std::string::npos);
  FUZZ_CHECK(digits == "0" || digits[0] != '0');
  FUZZ_CHECK(std::stol(digits) == (number < 0 ? -static_cast<long>(number) : number));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input input(data, size);
  tarvek::Screen screen;
  screen.SetBellHandler([] {});
  screen.Start(1 + input.Byte() % tarvek::kScreenRows, 1 + input.Byte() % tarvek::kScreenWidth);
  CheckPosition(screen);
  tarvek::ScreenPrintTarget target(screen);
  while (!input.Done()) {
    switch (input.Byte() % 6) {
      case 0:
        screen.SetPosition(1 + input.Byte() % tarvek::kScreenRows,
                           1 + input.Byte() % tarvek::kScreenWidth);
        break;
      case 1: {
        const auto separator = static_cast<tarvek::Separator>(input.Byte() % 3);
        tarvek::PrintText(target, input.Text(input.Byte() % 200), separator);
        break;
      }
      case 2: {
        const auto number = static_cast<int16_t>(input.Byte() << 8 | input.Byte());
        CheckNumberText(number);
        tarvek::PrintText(target, tarvek::NumberText(number), tarvek::Separator::Join);
        break;
      }
      case 3:
        screen.WriteDirectByte(input.Byte());
        break;
      case 4:
        screen.EndOfLine();
        break;
      default:
        screen.Clear();
        break;
    }
    CheckPosition(screen);
  }
  return 0;
}
