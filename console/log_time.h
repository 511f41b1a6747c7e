#pragma once
// The date and the time as the log's header line writes them.

#include <string>

#include "files/layer/dos_types.h"

namespace tarvek {

// mm-dd-yyyy, each part with leading zeros: 7 March 1994 is "03-07-1994".
std::string DateText(const dos::Date& date);

// hh:mm:ss rounded to the nearest second: 50 hundredths or more add a second, carried into the
// minutes and the hours. The hours are not wrapped, so 23:59:59.50 is "24:00:00".
std::string TimeText(const dos::Time& time);

}  // namespace tarvek
