/*
 * GetDate and GetTime each take a fresh reading through Now, which splits one clock value into
 * local calendar fields and the nanoseconds within the second.
 */
#include <ctime>

#include "files/layer/dos.h"

// The clock of the file-system layer: the host's local time, with hundredths.

namespace tarvek::dos {
namespace {

constexpr long kNanosecondsPerHundredth = 10'000'000;

struct LocalNow {
  std::tm fields{};
  long nanoseconds = 0;
};

LocalNow Now() {
  LocalNow now;
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  ::localtime_r(&clock.tv_sec, &now.fields);
  now.nanoseconds = clock.tv_nsec;
  return now;
}

}  // namespace

Date GetDate() {
  const LocalNow now = Now();
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024.
  return Date{now.fields.tm_year + 1900, now.fields.tm_mon + 1, now.fields.tm_mday};
}

Time GetTime() {
  const LocalNow now = Now();
  // The division truncates: 987'654'321 nanoseconds give 98.
  return Time{now.fields.tm_hour, now.fields.tm_min, now.fields.tm_sec,
              static_cast<int>(now.nanoseconds / kNanosecondsPerHundredth)};
}

}  // namespace tarvek::dos
