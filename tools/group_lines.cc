#include "tools/group_lines.h"

#include "tools/host_text.h"

namespace tarvek {
namespace {

void AppendJsonGroup(std::string& out, const std::vector<std::string>& group) {
  out += "{\"identical\": [";
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (i > 0) out += ", ";
    out += JsonText(group[i]);
  }
  out += "]}\n";
}

// A group's paths a line each, and an empty line after them.
void AppendTextGroup(std::string& out, const std::vector<std::string>& group) {
  for (const std::string& path : group) out += EscapedHostText(path) + '\n';
  out += '\n';
}

}  // namespace

std::string GroupLines(const std::vector<std::vector<std::string>>& groups, GroupForm form) {
  std::string out;
  for (const std::vector<std::string>& group : groups) {
    switch (form) {
      case GroupForm::Text:
        AppendTextGroup(out, group);
        break;
      case GroupForm::Json:
        AppendJsonGroup(out, group);
        break;
    }
  }
  return out;
}

}  // namespace tarvek
