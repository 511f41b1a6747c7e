#pragma once
// The log file: a dated header and one line per logged finding, on LogChannel, written out in
// blocks of 512 bytes and closed at every end of the run.

#include <functional>
#include <source_location>
#include <string_view>

#include "files/header_relation.h"

namespace tarvek {

// The front of the log's header line, before its date and time.
inline constexpr std::string_view kLogHeadingLabel = "TARVEK Log File ..... ";
// The labels in front of a finding line, one for each kind, of one length.
inline constexpr std::string_view kDuplicateLabel = "Duplicates....: ";
inline constexpr std::string_view kPossibleDuplicateLabel = "Possible Dupes: ";
static_assert(kDuplicateLabel.size() == kPossibleDuplicateLabel.size());

// Creates or replaces the log (or opens the device it names) and writes its header line and an
// empty line. The file is locked for the run: one that another run holds ends this run with
// error 70 before anything is read or written. An existing file is replaced only when it is
// empty or begins with the heading of a log; any other ends the run with error 58 before
// anything is written, and one that cannot be read to be checked with the error of that
// refusal. Every failure ends the run through the fatal error report.
void OpenLog(std::string_view logName,
             std::source_location where = std::source_location::current());

// One finding line: the kind's label, the source path, the zone gap, the compare path. A block
// that cannot be written out is a fatal error, reported at `where`.
void LogFinding(FindingKind kind, std::string_view sourcePath, std::string_view comparePath,
                std::source_location where = std::source_location::current());

// Writes out what the buffer holds (cutting the old contents first when still pending) and
// commits it to the disk, so that the file holds every line logged so far: before every wait
// for a key, where the program may be killed. The commit is made by a helper process (a file
// system may never answer it); awaitCommit waits until the descriptor it is given is readable,
// and tells whether it was. Returns false when it was not (the program then ends without the
// commit); true when the log is committed, or when no log is open or it goes to the screen. A
// failure is a fatal error, reported at the place of the last log operation.
bool WriteOutLog(const std::function<bool(int)>& awaitCommit);

// Writes out what the buffer holds (cutting the old contents first when still pending) and
// releases the file; nothing when no log is open. Failures are fatal errors, and the log is
// released before they are reported.
void CloseLog(std::source_location where = std::source_location::current());

}  // namespace tarvek
