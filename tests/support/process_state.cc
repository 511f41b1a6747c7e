#include "process_state.h"

#include <fstream>
#include <string>

namespace tarvek::test {

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may hold blanks and parentheses; the state follows the last ")".
  const std::size_t end = line.rfind(") ");
  return end == std::string::npos ? '\0' : line[end + 2];
}

pid_t FirstChildOf(pid_t parent) {
  const std::string id = std::to_string(parent);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

}  // namespace tarvek::test
