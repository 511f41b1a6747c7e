/*
 * Builds the companions' messages and writes their output. The usage complaints all end in
 * Complain, which escapes the subject but not the message, so a caller escapes host text that it
 * puts into a message.
 */
#include "tools/tool_messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/host_text.h"

namespace tarvek {

void Complain(std::string_view program, std::string_view subject, std::string_view message) {
  std::string line(program);
  line += ": ";
  if (!subject.empty()) line += EscapedHostText(subject) + ": ";
  line += message;
  line += '\n';
  // One write for the whole line, so that another thread's output to stderr cannot land inside it.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void ComplainOfUsage(std::string_view program, std::string_view message) {
  Complain(program, {}, message);
  const std::string hint = "Try '" + std::string(program) + " --help' for more information.\n";
  std::fwrite(hint.data(), 1, hint.size(), stderr);
}

void ComplainOfOption(std::string_view program, std::string_view option) {
  ComplainOfUsage(program, "unknown option '" + EscapedHostText(option) + "'");
}

bool PrintOut(std::string_view program, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // ferror also catches a write that failed inside fwrite, after which the flush may have nothing
  // left to do and succeed.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Complain(program, "write error", std::strerror(errno));
    return false;
  }
  return true;
}

std::optional<int> AnswerCommonOptions(std::string_view program, const ToolArguments& arguments,
                                       std::string_view usage, std::string_view version,
                                       const CommonOptionCodes& codes) {
  // The help wins over an unknown option, but an unknown option wins over --version.
  if (arguments.help) return PrintOut(program, usage) ? codes.success : codes.trouble;
  if (!arguments.badOption.empty()) {
    ComplainOfOption(program, arguments.badOption);
    return codes.usage;
  }
  if (arguments.version) return PrintOut(program, version) ? codes.success : codes.trouble;
  return std::nullopt;
}

}  // namespace tarvek
