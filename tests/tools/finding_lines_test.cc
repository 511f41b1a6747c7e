// The findings as the companions print them: the table and JSON lines, with null where a path
// is missing.

#include "tools/finding_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvek::test {
namespace {

// A file that names no host file is shown by its program path, and where it has none of
// either, JSON says null.
TEST(FindingLines, AMissingPathIsTheProgramPathInTheTableAndNullInJson) {
  ShownFinding gone;
  gone.kind = FindingKind::PossibleDuplicate;
  gone.a = "/mods/a.mod";
  gone.aProgram = "C:MODS/A.MOD";
  gone.bProgram = "C:MODS/B.MOD";
  ShownFinding scanned;
  scanned.verdict = Verdict::HeaderOnly;
  scanned.a = "/mods/c.mod";
  scanned.b = "/mods/deep/d.mod";
  const std::vector<ShownFinding> findings = {gone, scanned};
  EXPECT_EQ(FindingTable(findings),
            "gone                 possible   /mods/a.mod  C:MODS/B.MOD\n"
            "header-only          duplicate  /mods/c.mod  /mods/deep/d.mod\n");
  EXPECT_EQ(FindingJsonLines(findings),
            R"({"kind": "possible", "verdict": "gone", "a": "/mods/a.mod", "b": null, )"
            R"("a_program": "C:MODS/A.MOD", "b_program": "C:MODS/B.MOD"})"
            "\n"
            R"({"kind": "duplicate", "verdict": "header-only", "a": "/mods/c.mod", )"
            R"("b": "/mods/deep/d.mod", "a_program": null, "b_program": null})"
            "\n");
}

}  // namespace
}  // namespace tarvek::test
