#pragma once
// The findings as the companions print them, one line each: the table for reading, whose
// columns can be cut back at their gaps, and JSON objects for a script. tarvek-log prints a
// log's findings through it, tarvek-scan a tree's, so that a user learns one format.

#include <optional>
#include <span>
#include <string>

#include "console/log_file.h"
#include "tools/verdict.h"

namespace tarvek {

// One finding with its verdict, as it is printed.
struct ShownFinding {
  FindingKind kind = FindingKind::Duplicate;
  Verdict verdict = Verdict::Gone;
  // The host paths of the two files; none where a path names no file.
  std::optional<std::string> a;
  std::optional<std::string> b;
  // The paths as tarvek names the files, in UTF-8; none where there is none.
  std::optional<std::string> aProgram;
  std::optional<std::string> bProgram;
};

// The table, a line each: the verdict, the kind ("duplicate" or "possible"), path A and path B,
// the first three padded to the widest of their column and two blanks after each. A path is the
// host path, or where there is none the program path, as EscapedColumnText shows it, so that
// every run of two or more blanks is a gap between columns.
std::string FindingTable(std::span<const ShownFinding> findings);

// One JSON object a line: {"kind": ..., "verdict": ..., "a": ..., "b": ..., "a_program": ...,
// "b_program": ...}, each path a JsonText string or null where there is none.
std::string FindingJsonLines(std::span<const ShownFinding> findings);

}  // namespace tarvek
