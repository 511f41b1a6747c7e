#pragma once
// The screen model as a print target: what the print rules write on the display route.

#include "console/print_rules.h"
#include "console/screen.h"

namespace tarvek {

// Prints into a Screen: each byte through the control table, each line end by the screen's
// end-of-line rule.
class ScreenPrintTarget : public PrintTarget {
 public:
  explicit ScreenPrintTarget(Screen& screen) : screen_(screen) {}

  bool IsScreen() const override { return true; }
  // The pending column W + 1 reads as W, so that any non-empty item after it ends the line first.
  int Column() const override { return screen_.column() - 1; }
  int Width() const override { return kScreenWidth; }
  void Write(std::string_view bytes) override { screen_.Write(bytes); }
  void EndLine() override { screen_.EndOfLine(); }

 private:
  Screen& screen_;
};

}  // namespace tarvek
