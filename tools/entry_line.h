#pragma once
// One line of tarvek-dir's listing: an entry of the listing as tarvek names it and as the host
// names it, in columns, with nothing in it that a terminal would take as a control.

#include <string>

#include "files/layer/dos_types.h"

namespace tarvek {

// Where the host name begins on a line, counted from 1: every column before it has its width,
// unless a size has more than ten digits.
inline constexpr std::size_t kHostNameColumn = 46;

// The line of a found entry, without its line end: the short name (in UTF-8) in 12 columns, two
// blanks, the size in bytes right-aligned in 10 ("<DIR>" for a directory, "<DEVICE>" for a
// device name), two blanks, the date as MM-DD-YYYY, two blanks, the time as HH:MM, two blanks
// and the escaped host name (nothing after the time for a device name).
std::string EntryLine(const dos::SearchRecord& found);

}  // namespace tarvek
