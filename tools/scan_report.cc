#include "tools/scan_report.h"

#include <map>

#include "files/host_lookup.h"
#include "files/layer/code_page.h"
#include "files/normalize_path.h"
#include "tools/finding_lines.h"
#include "tools/identical_groups.h"
#include "tools/two_views.h"

namespace tarvek {
namespace {

// The program paths that tarvek shows for the files, each asked of the layer once.
class ProgramPaths {
 public:
  const std::optional<std::string>& Of(const FileRef& file) {
    auto found = paths_.find(file.file);
    if (found == paths_.end()) {
      // None where the layer cannot name the file, or names it beyond the program's bound.
      std::optional<std::string> shown;
      std::string path;
      if (!ProgramPathOf(file.Path(), path) && path.size() <= kMaxPathLength) {
        shown = Utf8FromCp850(path);
      }
      found = paths_.emplace(file.file, std::move(shown)).first;
    }
    return found->second;
  }

 private:
  std::map<const ScanFile*, std::optional<std::string>> paths_;
};

dos::HostEntry EntryOf(const FileRef& file) {
  dos::HostEntry entry;
  entry.path = file.Path();
  entry.identity = file.file->identity;
  return entry;
}

// The groups of files that are identical as whole files.
std::vector<std::vector<dos::HostEntry>> IdenticalGroupsOf(const std::vector<ScanPair>& pairs) {
  IdenticalGroups groups;
  for (const ScanPair& pair : pairs) {
    if (pair.verdict == Verdict::Identical) groups.Join(EntryOf(pair.a), EntryOf(pair.b));
  }
  return groups.Groups();
}

}  // namespace

std::vector<std::string> ViewWarnings(const std::vector<ScanPair>& pairs, const ReportForm& form) {
  ViewCheck views;
  std::vector<std::string> warnings;
  if (form.groupForm) {
    for (const std::vector<dos::HostEntry>& group : IdenticalGroupsOf(pairs)) {
      if (std::optional<std::string> warning = views.GroupWarning(group)) {
        warnings.push_back(std::move(*warning));
      }
    }
    return warnings;
  }
  for (const ScanPair& pair : pairs) {
    if (pair.verdict != Verdict::Identical) continue;
    if (std::optional<std::string> warning = views.PairWarning(EntryOf(pair.a), EntryOf(pair.b))) {
      warnings.push_back(std::move(*warning));
    }
  }
  return warnings;
}

std::string Report(const std::vector<ScanPair>& pairs, const ReportForm& form) {
  if (form.groupForm) return GroupLines(IdenticalGroupsOf(pairs), *form.groupForm);
  std::vector<ShownFinding> shown;
  shown.reserve(pairs.size());
  ProgramPaths programPaths;
  for (const ScanPair& pair : pairs) {
    ShownFinding& finding = shown.emplace_back();
    finding.kind = pair.kind;
    finding.verdict = pair.verdict;
    finding.a = pair.a.Path();
    finding.b = pair.b.Path();
    // Only JSON shows them, and each costs the layer a reading of the file's directory.
    if (form.json) {
      finding.aProgram = programPaths.Of(pair.a);
      finding.bProgram = programPaths.Of(pair.b);
    }
  }
  return form.json ? FindingJsonLines(shown) : FindingTable(shown);
}

}  // namespace tarvek
