/*
 * Turns findings with their verdicts into output text, either as a padded table or as one JSON
 * object a line. The table takes two passes, because the width of path A's column is known only
 * once each path A has been escaped and counted; the verdict and kind columns have fixed widths.
 * Both forms take their verdict and kind words from the same functions, so the words agree between
 * them.
 */
#include "tools/finding_lines.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/host_text.h"

namespace tarvek {
namespace {

constexpr std::string_view kColumnGap = "  ";
constexpr std::size_t kVerdictWidth = 19;  // "identical-but-title"
constexpr std::size_t kKindWidth = 9;      // "duplicate"

std::string_view KindName(FindingKind kind) {
  return kind == FindingKind::Duplicate ? "duplicate" : "possible";
}

// How a table shows a file: by its host path, or by its program path where it names none.
std::string ShownPath(const std::optional<std::string>& host,
                      const std::optional<std::string>& program) {
  return EscapedColumnText(host ? *host : program.value_or(std::string()));
}

// The characters of UTF-8 text, for the table's columns.
std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  // Continuation bytes of UTF-8 have the form 10xxxxxx, so counting the others counts characters:
  // "é" is C3 A9 and counts 1. A character that a terminal draws two columns wide still counts 1.
  for (const char c : text) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  const std::size_t characters = Characters(text);
  // A text wider than its column is kept whole, and the gap still follows it.
  if (characters < width) out.append(width - characters, ' ');
  out += kColumnGap;
}

std::string JsonPath(const std::optional<std::string>& path) {
  // The bare null stays distinct from an empty path, which would be "".
  return path ? JsonText(*path) : std::string("null");
}

}  // namespace

std::string FindingTable(std::span<const ShownFinding> findings) {
  std::vector<std::string> shownA;
  shownA.reserve(findings.size());
  std::size_t widthA = 0;
  for (const ShownFinding& finding : findings) {
    shownA.push_back(ShownPath(finding.a, finding.aProgram));
    widthA = std::max(widthA, Characters(shownA.back()));
  }
  std::string out;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const ShownFinding& finding = findings[i];
    AppendPadded(out, VerdictName(finding.verdict), kVerdictWidth);
    AppendPadded(out, KindName(finding.kind), kKindWidth);
    AppendPadded(out, shownA[i], widthA);
    // Path B stands last and unpadded, so no line ends in filling blanks.
    out += ShownPath(finding.b, finding.bProgram);
    out += '\n';
  }
  return out;
}

std::string FindingJsonLines(std::span<const ShownFinding> findings) {
  std::string out;
  for (const ShownFinding& finding : findings) {
    out += "{\"kind\": " + JsonText(KindName(finding.kind));
    out += ", \"verdict\": " + JsonText(VerdictName(finding.verdict));
    out += ", \"a\": " + JsonPath(finding.a);
    out += ", \"b\": " + JsonPath(finding.b);
    out += ", \"a_program\": " + JsonPath(finding.aProgram);
    out += ", \"b_program\": " + JsonPath(finding.bProgram);
    out += "}\n";
  }
  return out;
}

}  // namespace tarvek
