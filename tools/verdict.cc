/*
 * Maps a verdict to its fixed word; the views point at string literals, so they never dangle.
 */
#include "tools/verdict.h"

namespace tarvek {

std::string_view VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Identical:
      return "identical";
    case Verdict::IdenticalButTitle:
      return "identical-but-title";
    case Verdict::HeaderOnly:
      return "header-only";
    case Verdict::NoLonger:
      return "no-longer";
    case Verdict::Gone:
      return "gone";
  }
  // Reached only by a value that is no enumerator, such as one cast from 7.
  return "gone";
}

}  // namespace tarvek
