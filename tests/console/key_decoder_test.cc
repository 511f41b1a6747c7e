/*
 * Feeds the decoder the bytes a terminal sends and compares the keys it queues: one character for
 * a key with a character code, a zero byte and a scan code for the others. Each table row runs as
 * its own test: its reads go in one by one, a timeout follows where the row asks for it, and
 * nothing may be left pending. A last test looks at the decoder while a sequence is still
 * unfinished.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tarvek {
namespace {

using namespace std::string_literals;

// The braces make a string of exactly two bytes, so Scan(0x3B) is 00 3B. Built from a plain C
// string, it would end at the leading zero and be empty.
std::string Scan(uint8_t scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

struct KeyCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only characters
  // that GoogleTest accepts there.
  const char* name;
  // Each element is one Feed call, so where a sequence is cut matters: "\e" and "[A" in two reads
  // must still give one Up key.
  std::vector<std::string> reads;  // what the terminal sends, read by read
  // Set it only where the reads stop inside a sequence, because the test then also demands that
  // the decoder is pending.
  bool timeout;                    // silence follows the last read
  // In the order typed; an empty list means that the input is dropped without a key.
  std::vector<std::string> keys;
};

// In the xterm forms the number after the semicolon is 1 plus Shift 1, Alt 2, Ctrl 4 and Meta 8.
// So 6 is Ctrl with Shift and gives the Ctrl code, 7 is Alt with Ctrl and gives the Alt code, and
// 9 is Meta, taken as Alt. The s suffix on the "\0" row keeps the zero byte, which a plain literal
// would lose on conversion to a string.
const KeyCase kCases[] = {
    // Function keys as the various terminals send them.
    {"F1Ss3", {"\eOP"}, false, {Scan(0x3B)}},
    {"F1OldXterm", {"\e[11~"}, false, {Scan(0x3B)}},
    {"F1LinuxConsole", {"\e[[A"}, false, {Scan(0x3B)}},
    {"F5LinuxConsole", {"\e[[E"}, false, {Scan(0x3F)}},
    {"F5", {"\e[15~"}, false, {Scan(0x3F)}},
    {"F10", {"\e[21~"}, false, {Scan(0x44)}},
    {"F11", {"\e[23~"}, false, {Scan(0x85)}},
    {"F12", {"\e[24~"}, false, {Scan(0x86)}},
    {"ShiftF1", {"\e[1;2P"}, false, {Scan(0x54)}},
    {"CtrlF1", {"\e[1;5P"}, false, {Scan(0x5E)}},
    {"AltF1", {"\e[1;3P"}, false, {Scan(0x68)}},
    {"ShiftF1LoneModifier", {"\eO2P"}, false, {Scan(0x54)}},
    {"CtrlShiftF2CtrlWins", {"\e[1;6Q"}, false, {Scan(0x5F)}},
    {"ShiftF5", {"\e[15;2~"}, false, {Scan(0x58)}},
    {"ShiftF11", {"\e[23;2~"}, false, {Scan(0x87)}},
    {"CtrlF12", {"\e[24;5~"}, false, {Scan(0x8A)}},
    {"AltF12", {"\e[24;3~"}, false, {Scan(0x8C)}},
    {"AltCtrlF3AltWins", {"\e[1;7R"}, false, {Scan(0x6A)}},
    {"RxvtCtrlF1", {"\e[11^"}, false, {Scan(0x5E)}},
    {"RxvtShiftF6", {"\e[17$"}, false, {Scan(0x59)}},
    // Cursor and editing keys in both cursor-key modes.
    {"UpCsi", {"\e[A"}, false, {Scan(0x48)}},
    {"DownCsi", {"\e[B"}, false, {Scan(0x50)}},
    {"RightCsi", {"\e[C"}, false, {Scan(0x4D)}},
    {"LeftCsi", {"\e[D"}, false, {Scan(0x4B)}},
    {"UpSs3", {"\eOA"}, false, {Scan(0x48)}},
    {"DownSs3", {"\eOB"}, false, {Scan(0x50)}},
    {"RightSs3", {"\eOC"}, false, {Scan(0x4D)}},
    {"LeftSs3", {"\eOD"}, false, {Scan(0x4B)}},
    {"HomeCsi", {"\e[H"}, false, {Scan(0x47)}},
    {"HomeSs3", {"\eOH"}, false, {Scan(0x47)}},
    {"HomeTilde", {"\e[1~"}, false, {Scan(0x47)}},
    {"HomeRxvt", {"\e[7~"}, false, {Scan(0x47)}},
    {"EndCsi", {"\e[F"}, false, {Scan(0x4F)}},
    {"EndSs3", {"\eOF"}, false, {Scan(0x4F)}},
    {"EndTilde", {"\e[4~"}, false, {Scan(0x4F)}},
    {"EndRxvt", {"\e[8~"}, false, {Scan(0x4F)}},
    {"PgUp", {"\e[5~"}, false, {Scan(0x49)}},
    {"PgDn", {"\e[6~"}, false, {Scan(0x51)}},
    {"Ins", {"\e[2~"}, false, {Scan(0x52)}},
    {"Del", {"\e[3~"}, false, {Scan(0x53)}},
    {"ShiftUpIsUp", {"\e[1;2A"}, false, {Scan(0x48)}},
    {"CtrlUp", {"\e[1;5A"}, false, {Scan(0x8D)}},
    {"CtrlLeft", {"\e[1;5D"}, false, {Scan(0x73)}},
    {"CtrlHome", {"\e[1;5H"}, false, {Scan(0x77)}},
    {"CtrlPgDn", {"\e[6;5~"}, false, {Scan(0x76)}},
    {"CtrlIns", {"\e[2;5~"}, false, {Scan(0x92)}},
    {"AltDown", {"\e[1;3B"}, false, {Scan(0xA0)}},
    {"AltDel", {"\e[3;3~"}, false, {Scan(0xA3)}},
    {"MetaUpIsAlt", {"\e[1;9A"}, false, {Scan(0x98)}},
    {"AltUpByEscPrefix", {"\e\e[A"}, false, {Scan(0x98)}},
    {"RxvtShiftUp", {"\e[a"}, false, {Scan(0x48)}},
    {"RxvtCtrlUp", {"\eOa"}, false, {Scan(0x8D)}},
    {"ShiftTab", {"\e[Z"}, false, {Scan(0x0F)}},
    // Esc in front of a key is Alt.
    {"AltA", {"\ea"}, false, {Scan(0x1E)}},
    {"AltShiftX", {"\eX"}, false, {Scan(0x2D)}},
    {"Alt1", {"\e1"}, false, {Scan(0x78)}},
    {"Alt0", {"\e0"}, false, {Scan(0x81)}},
    {"AltEquals", {"\e="}, false, {Scan(0x83)}},
    {"AltBackspace", {"\e\x7f"}, false, {Scan(0x0E)}},
    {"AltEnter", {"\e\r"}, false, {Scan(0x1C)}},
    {"AltCtrlA", {"\e\x01"}, false, {Scan(0x1E)}},
    {"EscThenCommaHasNoAltForm", {"\e,"}, false, {"\x1b", ","}},
    {"EscAloneAfterSilence", {"\e"}, true, {"\x1b"}},
    {"EscThenLetterInLaterReads", {"\e", "a"}, false, {Scan(0x1E)}},
    {"AltOWhenSilenceFollows", {"\eO"}, true, {Scan(0x18)}},
    {"EscBracketWhenSilenceFollows", {"\e["}, true, {"\x1b", "["}},
    {"AltEscWhenSilenceFollows", {"\e\e"}, true, {Scan(0x01)}},
    {"CutOffSequenceIsDropped", {"\e[1;5"}, true, {}},
    // Bytes with a character code.
    {"BackspaceDel", {"\x7f"}, false, {"\b"}},
    {"BackspaceBs", {"\b"}, false, {"\b"}},
    {"EnterCr", {"\r"}, false, {"\r"}},
    {"EnterLf", {"\n"}, false, {"\r"}},
    {"SsKeypadEnter", {"\eOM"}, false, {"\r"}},
    {"Tab", {"\t"}, false, {"\t"}},
    {"CtrlC", {"\x03"}, false, {"\x03"}},
    {"CtrlZ", {"\x1a"}, false, {"\x1a"}},
    {"CtrlAt", {"\0"s}, false, {Scan(0x03)}},
    {"Letters", {"aZ9 "}, false, {"a", "Z", "9", " "}},
    {"Utf8EAcute", {"\xc3\xa9"}, false, {"\x82"}},
    {"Utf8SharpS", {"\xc3\x9f"}, false, {"\xe1"}},
    {"Utf8WithoutCodePageFormDropped", {"\xe2\x98\x83x"}, false, {"x"}},
    {"InvalidUtf8Dropped", {"\xff\xc3(x"}, false, {"(", "x"}},
    // Sequences arriving in pieces, several keys in one read.
    {"SplitCsi", {"\e[1;", "5A"}, false, {Scan(0x8D)}},
    {"SplitAfterEsc", {"\e", "[A"}, false, {Scan(0x48)}},
    {"SplitSs3", {"\eO", "P"}, false, {Scan(0x3B)}},
    {"SplitLinuxConsole", {"\e[", "[", "B"}, false, {Scan(0x3C)}},
    {"SplitUtf8", {"\xc3", "\xa9"}, false, {"\x82"}},
    {"SeveralKeysInOneRead", {"\eOP\e[24~a\x7f"}, false, {Scan(0x3B), Scan(0x86), "a", "\b"}},
    // What is not a key is dropped.
    {"UnknownNumberDropped", {"\e[99~x"}, false, {"x"}},
    {"DeviceReplyDropped", {"\e[?1;2cx"}, false, {"x"}},
    {"MouseReportDropped", {"\e[<0;10;5Mx"}, false, {"x"}},
    {"PasteMarkerDropped", {"\e[200~x\e[201~"}, false, {"x"}},
    {"UnknownSs3Dropped", {"\eOzx"}, false, {"x"}},
    {"ControlByteEndsASequence", {"\e[1\x03"}, false, {"\x03"}},
};

class KeyDecoding : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, Keys) {
  const KeyCase& test = GetParam();
  KeyDecoder decoder;
  std::deque<std::string> keys;
  // All reads append to one queue, so the result shows whether the decoder carried its state from
  // one read to the next.
  for (const std::string& read : test.reads) decoder.Feed(read, keys);
  if (test.timeout) {
    // Checked before Timeout, which settles what is held: "\eO" becomes Alt+O, "\e[" becomes two
    // keys, and "\e[1;5" gives none.
    EXPECT_TRUE(decoder.Pending());
    decoder.Timeout(keys);
  }
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), test.keys);
  // Holds for rows without a timeout too: "\e," must release both Esc and the comma at once, not
  // wait for silence.
  EXPECT_FALSE(decoder.Pending());
}

// The lambda names each test after its row, as in KeyDecoder/KeyDecoding.Keys/F5; without it
// GoogleTest would number them, and adding a row would shift the names.
INSTANTIATE_TEST_SUITE_P(KeyDecoder, KeyDecoding, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, WaitsOnAnUnfinishedSequenceWithoutTakingKeys) {
  // One decoder serves all the starts, so this also needs Timeout to clear its state: an Esc left
  // over from the first round would change the meaning of the next.
  KeyDecoder decoder;
  std::deque<std::string> keys;
  // The last start is two bytes of a three-byte UTF-8 character, which must be held like an escape
  // sequence.
  for (const char* start : {"\e", "\e[", "\e[1;", "\eO", "\e[[", "\xe2\x98"}) {
    decoder.Feed(start, keys);
    // PrintToString escapes the control bytes, so a failure message does not send them raw to the
    // terminal.
    EXPECT_TRUE(decoder.Pending()) << testing::PrintToString(std::string(start));
    EXPECT_TRUE(keys.empty());
    decoder.Timeout(keys);
    // Timeout may have queued keys, such as Esc for a lone "\e"; left in place, they would fail
    // the next round's check for an empty queue.
    keys.clear();
  }
}

}  // namespace
}  // namespace tarvek
