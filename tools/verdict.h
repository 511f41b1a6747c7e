#pragma once
// What the whole files of a pair say of its finding: the verdicts that the companions give, and
// the words they print for them.

#include <string_view>

namespace tarvek {

enum class Verdict { Identical, IdenticalButTitle, HeaderOnly, NoLonger, Gone };

// The verdict's word: "identical", "identical-but-title", "header-only", "no-longer", "gone".
std::string_view VerdictName(Verdict verdict);

}  // namespace tarvek
