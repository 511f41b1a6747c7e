#include "console/print_rules.h"

#include <charconv>
#include <cstdlib>

namespace tarvek {

std::string NumberText(int16_t number) {
  // A sign place, at most five digits, a trailing blank.
  char text[7];
  text[0] = number < 0 ? '-' : ' ';
  const int magnitude = std::abs(static_cast<int>(number));
  char* end = std::to_chars(text + 1, text + sizeof text - 1, magnitude).ptr;
  *end++ = ' ';
  return std::string(text, end);
}

}  // namespace tarvek
