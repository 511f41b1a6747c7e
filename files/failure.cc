/*
 * Builds the Failure value for a refused layer call and formats such values for a report.
 */
#include "files/failure.h"

#include <cstring>

#include "files/layer/code_page.h"
#include "files/layer/dos.h"

namespace tarvek {

std::string FailureDetail(const Failure& failure) {
  std::string detail = failure.subject;
  if (!detail.empty() && !failure.reason.empty()) detail += ": ";
  detail += failure.reason;
  return detail;
}

Failure LayerFailure(int number, std::string_view programPath) {
  // Copied first, so that nothing HostPathOf does in the layer can change the answer reported.
  const dos::ExtendedError answer = dos::GetExtendedError();
  Failure failure;
  failure.number = number;
  failure.subject = dos::HostPathOf(programPath);
  if (failure.subject.empty()) failure.subject = Utf8FromCp850(programPath);
  // A rule of the layer wins over a host error; with neither, the reason stays empty.
  if (*answer.rule != '\0') {
    failure.reason = answer.rule;
  } else if (answer.hostError != 0) {
    failure.reason = std::strerror(answer.hostError);
  }
  return failure;
}

}  // namespace tarvek
