#pragma once
// How tarvek-log and tarvek-scan print what they found, as their options ask: the findings as a
// table or as JSON lines, or the groups of identical files in one of their forms.

#include <optional>
#include <string>
#include <string_view>

#include "tools/group_lines.h"

namespace tarvek {

struct ReportForm {
  bool json = false;                   // the findings as JSON lines
  std::optional<GroupForm> groupForm;  // the identical groups instead, in this form
};

// Takes --json, --groups, -0 or --null into the form; false for any other option.
bool ReadReportOption(std::string_view option, ReportForm& form);

// Settles the form once every option is read: --groups with --json asks for the groups as JSON.
// Returns the usage error of -0 with --json, which ask for two forms of the groups; empty when
// the form is sound.
std::string SettleReportForm(ReportForm& form);

}  // namespace tarvek
