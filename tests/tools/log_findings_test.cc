// Reading a log back: finding lines written by the log channel's own print rules split into the
// paths they were written from, and every log that cannot be read refused on its line.

#include "tools/log_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/file_target.h"
#include "console/print_rules.h"

namespace tarvek::test {
namespace {

constexpr std::string_view kHeading = "TARVEK Log File ..... 03-07-1994 21:15:42\r\n\r\n";

class Collected final : public ByteSink {
 public:
  void Put(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A finding line as the log channel writes it: the label, the source with NextZone, the
// compare path with EndLine.
std::string WrittenLine(FindingKind kind, std::string_view source, std::string_view compare) {
  Collected sink;
  FilePrintTarget target(sink);
  PrintText(target, kind == FindingKind::Duplicate ? kDuplicateLabel : kPossibleDuplicateLabel,
            Separator::Join);
  PrintText(target, source, Separator::NextZone);
  PrintText(target, compare, Separator::EndLine);
  return sink.bytes();
}

TEST(ReadLogFindings, TheWorkedExampleGivesItsTwoFindings) {
  const std::string log = std::string(kHeading) +
                          "Duplicates....: C:\\MUSIC\\MODS\\A.MOD       C:\\MUSIC\\MODS\\B.MOD\r\n"
                          "Possible Dupes: C:\\MUSIC\\MODS\\ABCDEFGH.MOD              "
                          "C:\\MUSIC\\MODS\\XY.MOD\r\n";
  const LogReading reading = ReadLogFindings(log);
  ASSERT_FALSE(reading.error) << reading.error->reason;
  ASSERT_EQ(reading.findings.size(), 2u);
  EXPECT_EQ(reading.findings[0].kind, FindingKind::Duplicate);
  EXPECT_EQ(reading.findings[0].source, "C:\\MUSIC\\MODS\\A.MOD");
  EXPECT_EQ(reading.findings[0].compare, "C:\\MUSIC\\MODS\\B.MOD");
  EXPECT_EQ(reading.findings[0].line, 3u);
  EXPECT_EQ(reading.findings[1].kind, FindingKind::PossibleDuplicate);
  EXPECT_EQ(reading.findings[1].source, "C:\\MUSIC\\MODS\\ABCDEFGH.MOD");
  EXPECT_EQ(reading.findings[1].compare, "C:\\MUSIC\\MODS\\XY.MOD");
  EXPECT_EQ(reading.findings[1].line, 4u);
  EXPECT_TRUE(ReadLogFindings(kHeading).findings.empty());
  EXPECT_FALSE(ReadLogFindings(kHeading).error);
}

// Every line the channel writes reads back as the paths it was written from: sources that end
// on a zone, a source so long that the channel's 8-bit column wraps, code page 850 bytes, and
// paths with blanks, which are read when only one split fits.
TEST(ReadLogFindings, LinesAsTheChannelWritesThemReadBack) {
  const std::string longSource = "C:" + std::string(240, 'D') + "/A.MOD";
  const std::pair<std::string, std::string> cases[] = {
      {"C:DEMO/ACIDCOPY.MOD", "C:DEMO/ACIDJ~RK.MOD"},
      {"C:\\MUSIC\\MODS\\ABCDEFGH.MOD", "C:\\MUSIC\\MODS\\XY.MOD"},
      {"C:X.MOD", "C:Y.MOD"},
      {"C:\\A\\BB.MOD", "Z"},
      {longSource, "C:B.MOD"},
      {longSource + "X", "C:B.MOD"},
      {longSource + "XY", "C:B.MOD"},
      {"C:DEMO/M\x99RK\x99.MOD", "C:\\\x81\x82\xFF.MOD"},
      {"C:A B.MOD", "C:C.MOD"},
      {"C:A.MOD", "C:B C.MOD"},
  };
  std::string log(kHeading);
  for (const auto& [source, compare] : cases) {
    log += WrittenLine(FindingKind::PossibleDuplicate, source, compare);
  }
  const LogReading reading = ReadLogFindings(log);
  ASSERT_FALSE(reading.error) << reading.error->line << ": " << reading.error->reason;
  ASSERT_EQ(reading.findings.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(reading.findings[i].source, cases[i].first);
    EXPECT_EQ(reading.findings[i].compare, cases[i].second);
  }
}

TEST(ReadLogFindings, WhatCannotBeReadIsRefusedOnItsLine) {
  const std::string heading(kHeading);
  const std::string good = WrittenLine(FindingKind::Duplicate, "C:A.MOD", "C:B.MOD");
  ASSERT_EQ(good, "Duplicates....: C:A.MOD     C:B.MOD\r\n");
  struct Case {
    std::string bytes;
    std::size_t line;
    std::string_view reason;  // its beginning
  };
  const Case cases[] = {
      {"", 0, "not a TARVEK log: the file is empty"},
      {"M.K.\0\0\0", 0, "not a TARVEK log"},
      {"TARVEK Log File ..... 3-7-1994 21:15:42\r\n\r\n", 0, "not a TARVEK log"},
      {"TARVEK Log File ..... 03-07-1994 21:15:42 \r\n\r\n", 0, "not a TARVEK log"},
      {"TARVEK Log File ..... 3-07", 0, "not a TARVEK log"},
      {"TARVEK Log File ..... 03-07-1994 21:15:42\n\n", 1, "it does not end in CR LF"},
      {"TARVEK Log File ..... 03-07-1994 21:15:42\r\nX\r\n", 2, "it is not the empty line"},
      {heading + good + "Duplicates....: C:A.MOD     C:B.MOD\n", 4, "it does not end in CR LF"},
      {heading + good + "\r\n", 4, "no finding"},
      {heading + "Duplicates...: C:A.MOD      C:B.MOD\r\n", 3, "no finding"},
      {heading + "Duplicates....: C:A.MOD\tC:B.MOD\r\n", 3, "it holds the control byte 0x09"},
      {heading + "Duplicates....: C:A.MOD\r\r\n", 3, "it holds the control byte 0x0D"},
      // One blank too few, or too many, before the compare path; none at all; a blank at
      // either end.
      {heading + "Duplicates....: C:A.MOD    C:B.MOD\r\n", 3, "its two paths cannot be told"},
      {heading + "Duplicates....: C:A.MOD      C:B.MOD\r\n", 3, "its two paths cannot be told"},
      {heading + "Duplicates....: C:A.MOD\r\n", 3, "its two paths cannot be told"},
      {heading + "Duplicates....:  C:A.MOD    C:B.MOD\r\n", 3, "its two paths cannot be told"},
      {heading + "Duplicates....: C:A.MOD     C:B.MOD \r\n", 3, "its two paths cannot be told"},
      // Two places fit: "A" then "B             C", or "A           B" then "C".
      {heading + "Duplicates....: A           B             C\r\n", 3,
       "its two paths cannot be told apart: more than one"},
  };
  for (const Case& c : cases) {
    const LogReading reading = ReadLogFindings(c.bytes);
    ASSERT_TRUE(reading.error) << c.bytes;
    EXPECT_EQ(reading.error->line, c.line) << c.bytes;
    EXPECT_TRUE(reading.error->reason.starts_with(c.reason)) << reading.error->reason;
    EXPECT_TRUE(reading.findings.empty());
  }
}

// A run that did not finish leaves a log that ends inside a line, the heading's included: the
// whole lines before it are read, and the cut line is not.
TEST(ReadLogFindings, ALogCutInsideALineGivesTheWholeLinesBeforeIt) {
  const std::string heading(kHeading);
  const std::string good = WrittenLine(FindingKind::Duplicate, "C:A.MOD", "C:B.MOD");
  struct Case {
    std::string bytes;
    std::size_t cutInside;
    std::size_t findings;
  };
  const Case cases[] = {
      {"TARVEK Lo", 1, 0},
      {"TARVEK Log File ..... 03-0", 1, 0},
      {"TARVEK Log File ..... 03-07-1994 21:15:42", 1, 0},
      {"TARVEK Log File ..... 03-07-1994 21:15:42\r", 1, 0},
      {"TARVEK Log File ..... 03-07-1994 21:15:42\r\n", 2, 0},
      {"TARVEK Log File ..... 03-07-1994 21:15:42\r\n\r", 2, 0},
      {heading + "Duplicates....: C:A.MOD     C:B.MO", 3, 0},
      {heading + good + "Duplicates....: C:A.MOD     C:B.MOD", 4, 1},
      {heading + good + good + "Dup", 5, 2},
      {heading + good + good + "\r", 5, 2},
      {heading + good + std::string(300, '\0'), 4, 1},
      {heading + good, 0, 1},
  };
  for (const Case& c : cases) {
    const LogReading reading = ReadLogFindings(c.bytes);
    ASSERT_FALSE(reading.error) << c.bytes << ": " << reading.error->reason;
    EXPECT_EQ(reading.cutInside, c.cutInside) << c.bytes;
    ASSERT_EQ(reading.findings.size(), c.findings) << c.bytes;
    for (const LoggedFinding& finding : reading.findings) {
      EXPECT_EQ(finding.source, "C:A.MOD");
      EXPECT_EQ(finding.compare, "C:B.MOD");
    }
  }
}

TEST(MayBeginLog, OnlyTheHeadingsFront) {
  EXPECT_TRUE(MayBeginLog(""));
  EXPECT_TRUE(MayBeginLog("TARVEK Lo"));
  EXPECT_TRUE(MayBeginLog(kHeading));
  EXPECT_FALSE(MayBeginLog("TARVEK Lx"));
  EXPECT_FALSE(MayBeginLog(std::string(64 * 1024, '\0')));
}

}  // namespace
}  // namespace tarvek::test
