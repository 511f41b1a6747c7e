/*
 * Formats date and time fields as zero-padded text independently of each other, so rounding past
 * midnight leaves the date unchanged.
 */
#include "console/log_time.h"

#include <cstdio>

namespace tarvek {
namespace {

constexpr int kRoundingHundredths = 50;
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;

}  // namespace

std::string DateText(const dos::Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

std::string TimeText(const dos::Time& time) {
  int hours = time.hours;
  int minutes = time.minutes;
  int seconds = time.seconds;
  // The && increments the seconds only when rounding up: 10:59:59.50 reaches 60 seconds, then 60
  // minutes, and becomes 11:00:00.
  if (time.hundredths >= kRoundingHundredths && ++seconds == kSecondsPerMinute) {
    seconds = 0;
    if (++minutes == kMinutesPerHour) {
      minutes = 0;
      ++hours;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
  return text;
}

}  // namespace tarvek
