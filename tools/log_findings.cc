#include "tools/log_findings.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "console/console.h"

namespace tarvek {
namespace {

// The date and time after the heading's label; '#' stands for a digit.
constexpr std::string_view kDateAndTimeForm = "##-##-#### ##:##:##";
constexpr char kAnyDigit = '#';
// A file channel counts its column in 8 bits, so the zones of a long line follow the wrapped
// count.
constexpr std::size_t kFileColumnCount = 256;
constexpr uint8_t kFirstPrintable = 0x20;

// Whether line is the heading, or with `front` only as much of it as a log cut inside it holds.
bool IsHeading(std::string_view line, bool front = false) {
  if (front && line.size() < kLogHeadingLabel.size()) return MayBeginLog(line);
  if (!line.starts_with(kLogHeadingLabel)) return false;
  const std::string_view rest = line.substr(kLogHeadingLabel.size());
  if (front ? rest.size() > kDateAndTimeForm.size() : rest.size() != kDateAndTimeForm.size()) {
    return false;
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const bool digit = rest[i] >= '0' && rest[i] <= '9';
    if (kDateAndTimeForm[i] == kAnyDigit ? !digit : rest[i] != kDateAndTimeForm[i]) return false;
  }
  return true;
}

std::string HexByte(uint8_t byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// Where the source path of a finding's rest (the line after its label) ends, when exactly one
// place fits the rule that wrote the line: blanks from there to the next zone, the compare path
// from the zone on.
struct Split {
  std::size_t sourceLength = 0;
  std::size_t compareStart = 0;
  int count = 0;  // how many places fit
};

Split SplitFinding(std::string_view rest, std::size_t labelLength) {
  Split split;
  // Neither path begins or ends with a blank: a specification holds none.
  if (rest.empty() || rest.front() == ' ' || rest.back() == ' ') return split;
  const auto zone = static_cast<std::size_t>(kPrintZoneWidth);
  for (std::size_t end = 1; end < rest.size(); ++end) {
    if (rest[end - 1] == ' ' || rest[end] != ' ') continue;
    const std::size_t column = (labelLength + end) % kFileColumnCount;
    const std::size_t compareStart = end + zone - column % zone;
    if (rest.find_first_not_of(' ', end) != compareStart) continue;
    split.sourceLength = end;
    split.compareStart = compareStart;
    ++split.count;
  }
  return split;
}

// The finding of a line, or the reason it is none.
std::optional<std::string> ReadFindingLine(std::string_view line, LoggedFinding& finding) {
  if (line.starts_with(kDuplicateLabel)) {
    finding.kind = FindingKind::Duplicate;
  } else if (line.starts_with(kPossibleDuplicateLabel)) {
    finding.kind = FindingKind::PossibleDuplicate;
  } else {
    return "no finding: it begins with neither \"" + std::string(kDuplicateLabel) + "\" nor \"" +
           std::string(kPossibleDuplicateLabel) + "\"";
  }
  const std::size_t labelLength = kDuplicateLabel.size();
  const std::string_view rest = line.substr(labelLength);
  const Split split = SplitFinding(rest, labelLength);
  if (split.count == 0) {
    return std::string(
        "its two paths cannot be told apart: no blanks up to a zone of 14 columns "
        "stand between them");
  }
  if (split.count > 1) {
    return std::string(
        "its two paths cannot be told apart: more than one run of blanks reaches "
        "a zone of 14 columns");
  }
  finding.source = rest.substr(0, split.sourceLength);
  finding.compare = rest.substr(split.compareStart);
  return std::nullopt;
}

}  // namespace

bool MayBeginLog(std::string_view front) {
  const std::size_t length = std::min(front.size(), kLogHeadingLabel.size());
  return front.substr(0, length) == kLogHeadingLabel.substr(0, length);
}

LogReading ReadLogFindings(std::string_view bytes) {
  LogReading reading;
  const auto refuse = [&reading](std::size_t line, std::string reason) {
    reading.findings.clear();
    reading.error = LogReadingError{line, std::move(reason)};
    return reading;
  };
  std::string_view first = bytes.substr(0, bytes.find('\n'));
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (bytes.empty()) return refuse(0, "not a TARVEK log: the file is empty");
  if (bytes.find('\n') == std::string_view::npos && IsHeading(first, true)) {
    reading.cutInside = 1;
    return reading;
  }
  if (!IsHeading(first)) {
    return refuse(0, "not a TARVEK log: it does not begin with the heading \"" +
                         std::string(kLogHeadingLabel) + "MM-DD-YYYY HH:MM:SS\"");
  }
  std::size_t number = 0;
  while (!bytes.empty() || number < 2) {
    ++number;
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      // What a run that did not finish leaves: the lines before are whole, this one is not.
      reading.cutInside = number;
      return reading;
    }
    if (end == 0 || bytes[end - 1] != '\r') return refuse(number, "it does not end in CR LF");
    const std::string_view line = bytes.substr(0, end - 1);
    bytes.remove_prefix(end + 1);
    for (const char c : line) {
      if (static_cast<uint8_t>(c) < kFirstPrintable) {
        return refuse(number, "it holds the control byte " + HexByte(static_cast<uint8_t>(c)) +
                                  ", which no log line holds");
      }
    }
    if (number == 1) continue;  // the heading, read above
    if (number == 2) {
      if (!line.empty()) return refuse(number, "it is not the empty line after the heading");
      continue;
    }
    LoggedFinding finding;
    finding.line = number;
    if (std::optional<std::string> reason = ReadFindingLine(line, finding)) {
      return refuse(number, std::move(*reason));
    }
    reading.findings.push_back(std::move(finding));
  }
  return reading;
}

}  // namespace tarvek
