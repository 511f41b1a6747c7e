#pragma once
// The table of open file channels that print statements may name, and the screen as a print
// target, so that the log can print to a file or, for the screen devices, through the screen's
// own rules.

#include "console/console.h"
#include "console/print_rules.h"

namespace tarvek {

// How a file behind a channel number was opened: only Output takes print statements; Input
// and Binary (the byte access of module files) are error 54.
enum class FileMode { Output, Input, Binary };

// Makes channel `number` (1 to 255) name an open file; target receives its print statements.
void RegisterFileChannel(Channel number, FileMode mode, PrintTarget* target);
void UnregisterFileChannel(Channel number);

// The target of a print statement on file channel `number`: error 52 when no file is open on
// it (0 and numbers above 255 included), error 54 when its file is not open for output.
PrintTarget& FileChannelTarget(Channel number,
                               std::source_location where = std::source_location::current());

// The screen as a print target, on whichever route the console took.
PrintTarget& ScreenTarget();

}  // namespace tarvek
