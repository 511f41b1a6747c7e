#pragma once
// The findings of a TARVEK log read back from its bytes: the heading checked, and every finding
// line split into its kind and its two paths by the rule that wrote it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/log_file.h"

namespace tarvek {

// One finding line of a log.
struct LoggedFinding {
  FindingKind kind = FindingKind::Duplicate;
  // The two program paths exactly as the log holds them, in code page 850.
  std::string source;
  std::string compare;
  std::size_t line = 0;  // counted from 1
};

// Why a log cannot be read: on which line (counted from 1; 0 for the log as a whole).
struct LogReadingError {
  std::size_t line = 0;
  std::string reason;
};

struct LogReading {
  std::vector<LoggedFinding> findings;
  std::optional<LogReadingError> error;  // set when the log cannot be read; findings empty then
  // The line that the log ends inside (counted from 1), as a run that did not finish leaves it;
  // 0 when it ends after a whole line. The findings are those of the whole lines before it.
  std::size_t cutInside = 0;
};

// Reads the bytes of a log: the heading "TARVEK Log File ..... MM-DD-YYYY HH:MM:SS", an empty
// line, then finding lines, each ending in CR LF. A finding line is its kind's label, the source
// path, the blanks up to the next print zone of 14 columns (counted as the log's channel counts
// them, in 8 bits) and the compare path; it is read only when exactly one split of it follows
// that rule. Anything else is refused, never guessed at: another line, a control byte, a line
// without CR LF. A log that ends inside a line (a heading cut short included) is read up to
// that line, which is not read, and says where it ends.
LogReading ReadLogFindings(std::string_view bytes);

// Whether bytes can be the front of a log: they begin as the heading does, as far as they go.
// For a reader that turns away what is no log before reading all of it.
bool MayBeginLog(std::string_view front);

}  // namespace tarvek
