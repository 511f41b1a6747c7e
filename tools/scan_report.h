#pragma once
// What tarvek-scan prints of its pairs: what tarvek-log prints of its findings, through the same
// writers, so that a user learns one format.

#include <string>
#include <vector>

#include "tools/report_form.h"
#include "tools/scan_pairs.h"

namespace tarvek {

// The report of the pairs, in their order: the table or JSON lines of the findings (with the
// program paths tarvek shows, none where a file has none within the program's bound), or the
// groups of files identical as whole files, each in the order of its files.
std::string Report(const std::vector<ScanPair>& pairs, const ReportForm& form);

// The warnings that go with the report: each pair of identical files (or group, for the groups)
// that joins a FUSE file system with another, or two of them, may be two views of one file.
std::vector<std::string> ViewWarnings(const std::vector<ScanPair>& pairs, const ReportForm& form);

}  // namespace tarvek
