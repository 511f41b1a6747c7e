#pragma once
// A finding of a log checked against its files as they are now: both program paths resolved as
// tarvek resolves them, and both files read again, whole, through the same file services.

#include <optional>
#include <string>
#include <string_view>

#include "console/log_file.h"
#include "files/failure.h"
#include "files/layer/dos_types.h"
#include "tools/verdict.h"

namespace tarvek {

// What a program path of a log names now.
struct NamedFile {
  std::string normalized;              // the path normalised, as tarvek opens it
  std::optional<dos::HostEntry> file;  // the regular file it reaches; none when it names none
};

// Normalises a program path as tarvek does (a relative one against the current directory) and
// finds the file it names as tarvek's open would. Returns the refusal of a path that
// normalisation refuses, which names no file; a path that names no regular file is no failure.
Failure NameFile(std::string_view programPath, NamedFile& named);

// A verdict, or the file that could not be read and the error number of the refusal.
struct FindingCheck {
  Verdict verdict = Verdict::Gone;
  int troubleNumber = 0;    // not 0: the check could not be made
  std::string troublePath;  // the host path of the file that could not be read
};

// Gone when either path names no file; no-longer when both name one file (tarvek never takes a
// file for its own duplicate) or when the headers no longer relate as `kind` says; otherwise
// the whole files decide: identical (a Duplicate whose files are equal), identical-but-title (a
// PossibleDuplicate whose files are equal after the title) or header-only. Only reads.
FindingCheck CheckFinding(FindingKind kind, const NamedFile& a, const NamedFile& b);

}  // namespace tarvek
