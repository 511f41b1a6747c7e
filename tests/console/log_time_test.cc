#include "console/log_time.h"

#include <gtest/gtest.h>

namespace tarvek {
namespace {

struct TimeCase {
  dos::Time time;
  const char* text;
};

TEST(LogTime, RoundsToTheNearestSecondWithoutWrappingTheHours) {
  const TimeCase cases[] = {
      {{21, 15, 41, 73}, "21:15:42"},  // 73 hundredths add a second
      {{0, 0, 0, 49}, "00:00:00"},     // 49 do not
      {{12, 30, 58, 50}, "12:30:59"},  // 50 do, and nothing carries
      {{9, 59, 59, 99}, "10:00:00"},   // carried through the seconds and the minutes
      {{13, 7, 59, 50}, "13:08:00"},   // carried into the minutes only
      {{23, 59, 59, 50}, "24:00:00"},  // the day that is ending, hours not wrapped
      {{23, 59, 59, 49}, "23:59:59"},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(TimeText(c.time), c.text) << c.time.hours << ":" << c.time.minutes << ":"
                                        << c.time.seconds << "." << c.time.hundredths;
  }
}

TEST(LogTime, DateIsMonthDayYearWithLeadingZeros) {
  EXPECT_EQ(DateText({1994, 3, 7}), "03-07-1994");
  EXPECT_EQ(DateText({2026, 12, 31}), "12-31-2026");
  EXPECT_EQ(DateText({1980, 1, 1}), "01-01-1980");
}

}  // namespace
}  // namespace tarvek
