// The findings as the companions print them: a table whose columns are cut back at their gaps
// whatever the names hold, and JSON lines with null where a path is missing.

#include "tools/finding_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvek::test {
namespace {

// What printf '%b' makes of an escaped text: "\\" and "\xHH" become their bytes.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
    } else if (text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      out += text[++i];
    }
  }
  return out;
}

// A line cut at its runs of two or more blanks, as a reader of the table cuts it.
std::vector<std::string> Columns(std::string_view line) {
  std::vector<std::string> columns;
  while (!line.empty()) {
    const std::size_t gap = line.find("  ");
    columns.emplace_back(line.substr(0, gap));
    if (gap == std::string_view::npos) break;
    line.remove_prefix(std::min(line.find_first_not_of(' ', gap), line.size()));
  }
  return columns;
}

TEST(FindingTable, EveryColumnIsCutBackToItsPathWhateverTheNameHolds) {
  const std::vector<std::string> paths = {
      "/mods/Acid Jazz (Remastered Version).mod",
      "/mods/two  blanks.mod",
      "/mods/ leading and trailing .mod ",
      "/mods/   ",
      "/mods/new\nline.mod",
      "/mods/caf\xE9 \\ back.mod",
      "/mods/\u202Edom.3pm",
      "/mods/M\xC3\xB6rk\xC3\xB6\tt.mod",
  };
  std::vector<ShownFinding> findings;
  for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
    ShownFinding finding;
    finding.verdict = i % 2 ? Verdict::IdenticalButTitle : Verdict::Identical;
    finding.kind = i % 2 ? FindingKind::PossibleDuplicate : FindingKind::Duplicate;
    finding.a = paths[i];
    finding.b = paths[i + 1];
    findings.push_back(finding);
  }
  const std::string table = FindingTable(findings);
  std::string_view rest = table;
  for (const ShownFinding& finding : findings) {
    const std::size_t end = rest.find('\n');
    ASSERT_NE(end, std::string_view::npos) << table;
    const std::vector<std::string> columns = Columns(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    ASSERT_EQ(columns.size(), 4u) << table;
    EXPECT_EQ(columns[0], VerdictName(finding.verdict));
    EXPECT_EQ(Unescaped(columns[2]), *finding.a);
    EXPECT_EQ(Unescaped(columns[3]), *finding.b);
    // Nothing in a column acts on a terminal.
    for (const std::string& column : columns) {
      for (const char c : column) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << column;
    }
  }
  EXPECT_EQ(rest, "");
}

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
