#pragma once
// A failure of a file service as a value: the program's error number and what a person needs
// to act on it. Each service has a core that returns one (TryNormalizePath, TryFillNameList,
// TryReadModuleHeader, LookUpHostEntry): tarvek's flow ends the run with it through FatalError,
// a companion reports it and goes on.

#include <string>
#include <string_view>
#include <utility>

namespace tarvek {

struct Failure {
  Failure() = default;
  explicit Failure(int number, std::string subject = {}, std::string reason = {})
      : number(number), subject(std::move(subject)), reason(std::move(reason)) {}

  int number = 0;  // the error number (files/error_numbers.h); 0 while nothing failed
  // What failed, in UTF-8: the host path the failing call reached where there is one
  // ("/home/ann/mods/DUPS.LOG"), else the path as the program named it; empty when the reason
  // says it all.
  std::string subject;
  // Why, in UTF-8: the host's reason ("Permission denied"), or the rule that refused ("the path
  // is longer than 129 characters"); empty when the error's own text says it all.
  std::string reason;

  explicit operator bool() const { return number != 0; }
};

// The subject and the reason joined as a report shows them, "SUBJECT: REASON", either left out
// when it is empty; empty when both are.
std::string FailureDetail(const Failure& failure);

// The failure of a call of the file-system layer on a normalised program path, told by the
// layer's last error: the error number, the host path the path reaches (or the program path,
// carried into UTF-8, where it reaches none), and the host's reason or the layer's rule.
Failure LayerFailure(int number, std::string_view programPath);

}  // namespace tarvek
