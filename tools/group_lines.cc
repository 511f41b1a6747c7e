/*
 * Builds the output for all groups as one string, handing each group to a helper by the form asked
 * for. The text and NUL forms share a helper and differ in the ending character and in whether
 * paths are escaped.
 */
#include "tools/group_lines.h"

#include "tools/host_text.h"

namespace tarvek {
namespace {

void AppendJsonGroup(std::string& out, const std::vector<dos::HostEntry>& group) {
  out += "{\"identical\": [";
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (i > 0) out += ", ";
    out += JsonText(group[i].path);
  }
  out += "]}\n";
}

// A group's paths, each ended by `end`, and one more `end` after them.
void AppendEndedGroup(std::string& out, const std::vector<dos::HostEntry>& group, char end,
                      bool escaped) {
  for (const dos::HostEntry& file : group) {
    out += escaped ? EscapedHostText(file.path) : file.path;
    out += end;
  }
  out += end;
}

}  // namespace

std::string GroupLines(const std::vector<std::vector<dos::HostEntry>>& groups, GroupForm form) {
  std::string out;
  for (const std::vector<dos::HostEntry>& group : groups) {
    switch (form) {
      case GroupForm::Text:
        AppendEndedGroup(out, group, '\n', true);
        break;
      case GroupForm::Json:
        AppendJsonGroup(out, group);
        break;
      case GroupForm::Null:
        // The paths stay raw so that they still name their files; no host path holds a NUL, so two
        // in a row can only end a group.
        AppendEndedGroup(out, group, '\0', false);
        break;
    }
  }
  return out;
}

}  // namespace tarvek
