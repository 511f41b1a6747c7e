/*
 * Folds options into one form as they come; conflicts wait for the settling call, after the last
 * option.
 */
#include "tools/report_form.h"

namespace tarvek {

bool ReadReportOption(std::string_view option, ReportForm& form) {
  if (option == "--json") {
    form.json = true;
  } else if (option == "--groups") {
    // An earlier -0 stands, so "-0 --groups" and "--groups -0" both give Null.
    if (!form.groupForm) form.groupForm = GroupForm::Text;
  } else if (option == "-0" || option == "--null") {
    form.groupForm = GroupForm::Null;
  } else {
    return false;
  }
  return true;
}

std::string SettleReportForm(ReportForm& form) {
  if (form.groupForm == GroupForm::Null && form.json) {
    return "-0 and --json are two forms of the groups: give one of them";
  }
  // With --json alone groupForm stays empty.
  if (form.groupForm && form.json) form.groupForm = GroupForm::Json;
  return {};
}

}  // namespace tarvek
