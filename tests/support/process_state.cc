#include "process_state.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tarvek::test {

namespace {

// The fields of /proc/PID/stat after the name, the state first; empty once the process is gone.
std::string StatAfterName(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may hold blanks and parentheses; the state follows the last ")".
  const std::size_t end = line.rfind(") ");
  return end == std::string::npos ? std::string() : line.substr(end + 2);
}

// The exit code's place among those fields: the 52nd field of the line, the state its 3rd.
constexpr std::size_t kExitCodeField = 52 - 3;

}  // namespace

char ProcessState(pid_t pid) {
  const std::string fields = StatAfterName(pid);
  return fields.empty() ? '\0' : fields[0];
}

std::optional<int> EndOfUnreaped(pid_t pid) {
  std::istringstream line(StatAfterName(pid));
  std::vector<std::string> fields{std::istream_iterator<std::string>(line),
                                  std::istream_iterator<std::string>()};
  if (fields.size() <= kExitCodeField || fields[0] != "Z") return std::nullopt;
  return std::stoi(fields[kExitCodeField]);
}

pid_t FirstChildOf(pid_t parent) {
  const std::string id = std::to_string(parent);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

}  // namespace tarvek::test
