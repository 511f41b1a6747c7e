#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "files/layer/code_page.h"

namespace tarvek {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kCsiIntroducer = '[';
constexpr uint8_t kSs3Introducer = 'O';
constexpr uint8_t kRxvtShiftFinal = '$';
constexpr uint8_t kLinuxFunctionIntroducer = '[';  // ESC [ [ A to E: F1 to F5
// Longer sequences are garbage, not keys; they are dropped rather than waited on.
constexpr std::size_t kLongestSequence = 32;
constexpr int kLargestParameter = 9999;
constexpr std::size_t kMostParameters = 4;

// The keys that the terminal names by a sequence or a C0 byte (below 20h).
// clang-format off
enum class NamedKey : uint8_t {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del,
  Tab, Enter, Backspace, Escape,
  Count
};
// clang-format on

enum Modifier : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };

// A key as the PC keyboard reports it: a character code, or 00h and a scan code. Both zero
// means the combination reports nothing.
struct PcCode {
  uint8_t character = 0;
  uint8_t scan = 0;
  bool Present() const { return character != 0 || scan != 0; }
};

constexpr PcCode Char(uint8_t character) {
  return {character, 0};
}
constexpr PcCode Scan(uint8_t scan) {
  return {0, scan};
}

struct KeyCodes {
  PcCode plain, shift, ctrl, alt;
};

// Indexed by NamedKey. Shift with a cursor key reports the plain key.
constexpr std::array<KeyCodes, static_cast<std::size_t>(NamedKey::Count)> kKeyCodes = {{
    {Scan(0x3B), Scan(0x54), Scan(0x5E), Scan(0x68)},  // F1
    {Scan(0x3C), Scan(0x55), Scan(0x5F), Scan(0x69)},  // F2
    {Scan(0x3D), Scan(0x56), Scan(0x60), Scan(0x6A)},  // F3
    {Scan(0x3E), Scan(0x57), Scan(0x61), Scan(0x6B)},  // F4
    {Scan(0x3F), Scan(0x58), Scan(0x62), Scan(0x6C)},  // F5
    {Scan(0x40), Scan(0x59), Scan(0x63), Scan(0x6D)},  // F6
    {Scan(0x41), Scan(0x5A), Scan(0x64), Scan(0x6E)},  // F7
    {Scan(0x42), Scan(0x5B), Scan(0x65), Scan(0x6F)},  // F8
    {Scan(0x43), Scan(0x5C), Scan(0x66), Scan(0x70)},  // F9
    {Scan(0x44), Scan(0x5D), Scan(0x67), Scan(0x71)},  // F10
    {Scan(0x85), Scan(0x87), Scan(0x89), Scan(0x8B)},  // F11
    {Scan(0x86), Scan(0x88), Scan(0x8A), Scan(0x8C)},  // F12
    {Scan(0x47), Scan(0x47), Scan(0x77), Scan(0x97)},  // Home
    {Scan(0x48), Scan(0x48), Scan(0x8D), Scan(0x98)},  // Up
    {Scan(0x49), Scan(0x49), Scan(0x84), Scan(0x99)},  // PgUp
    {Scan(0x4B), Scan(0x4B), Scan(0x73), Scan(0x9B)},  // Left
    {Scan(0x4D), Scan(0x4D), Scan(0x74), Scan(0x9D)},  // Right
    {Scan(0x4F), Scan(0x4F), Scan(0x75), Scan(0x9F)},  // End
    {Scan(0x50), Scan(0x50), Scan(0x91), Scan(0xA0)},  // Down
    {Scan(0x51), Scan(0x51), Scan(0x76), Scan(0xA1)},  // PgDn
    {Scan(0x52), Scan(0x52), Scan(0x92), Scan(0xA2)},  // Ins
    {Scan(0x53), Scan(0x53), Scan(0x93), Scan(0xA3)},  // Del
    {Char(0x09), Scan(0x0F), Scan(0x94), Scan(0xA5)},  // Tab
    {Char(0x0D), Char(0x0D), Char(0x0A), Scan(0x1C)},  // Enter
    {Char(0x08), Char(0x08), Char(0x7F), Scan(0x0E)},  // Backspace
    {Char(0x1B), Char(0x1B), Char(0x1B), Scan(0x01)},  // Escape
}};

// C0 bytes that are keys of their own rather than Ctrl with a letter.
constexpr struct {
  uint8_t byte;
  NamedKey key;
} kKeyBytes[] = {
    {0x09, NamedKey::Tab},       {0x0D, NamedKey::Enter},     {0x0A, NamedKey::Enter},
    {0x7F, NamedKey::Backspace}, {0x08, NamedKey::Backspace},
};

// Ctrl+@ (the byte 00h) reports no character but the scan code of its key.
constexpr uint8_t kCtrlAtScan = 0x03;

// Alt with a letter, a digit, "-" or "=": 00h and the key's scan code; Alt with Ctrl and a
// letter reports the same. Zero where Alt gives nothing.
constexpr std::array<uint8_t, 256> kAltScans = [] {
  std::array<uint8_t, 256> scans{};
  constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int letter = 0; letter < 26; ++letter) {
    scans['A' + letter] = scans['a' + letter] = scans[1 + letter] = kLetters[letter];
  }
  constexpr uint8_t kDigitRow[] = {0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81};
  constexpr char kDigitRowKeys[] = "1234567890";
  for (int i = 0; i < 10; ++i) scans[static_cast<uint8_t>(kDigitRowKeys[i])] = kDigitRow[i];
  scans['-'] = 0x82;
  scans['='] = 0x83;
  return scans;
}();

// A final byte that names a key, with the modifiers it implies.
struct FinalKey {
  uint8_t final;
  NamedKey key;
  uint8_t modifiers = 0;
};

// CSI with a letter: xterm and its kin (CSI 1;5A for Ctrl+Up), rxvt's shifted cursor keys.
constexpr FinalKey kCsiLetterKeys[] = {
    {'A', NamedKey::Up},           {'B', NamedKey::Down},
    {'C', NamedKey::Right},        {'D', NamedKey::Left},
    {'H', NamedKey::Home},         {'F', NamedKey::End},
    {'P', NamedKey::F1},           {'Q', NamedKey::F2},
    {'R', NamedKey::F3},           {'S', NamedKey::F4},
    {'Z', NamedKey::Tab, kShift},  {'a', NamedKey::Up, kShift},
    {'b', NamedKey::Down, kShift}, {'c', NamedKey::Right, kShift},
    {'d', NamedKey::Left, kShift},
};

// SS3: cursor keys in application mode, F1 to F4, keypad Enter, rxvt's Ctrl cursor keys.
constexpr FinalKey kSs3Keys[] = {
    {'A', NamedKey::Up},          {'B', NamedKey::Down},         {'C', NamedKey::Right},
    {'D', NamedKey::Left},        {'H', NamedKey::Home},         {'F', NamedKey::End},
    {'P', NamedKey::F1},          {'Q', NamedKey::F2},           {'R', NamedKey::F3},
    {'S', NamedKey::F4},          {'M', NamedKey::Enter},        {'a', NamedKey::Up, kCtrl},
    {'b', NamedKey::Down, kCtrl}, {'c', NamedKey::Right, kCtrl}, {'d', NamedKey::Left, kCtrl},
};

// The Linux console's ESC [ [ A to E.
constexpr FinalKey kLinuxFunctionKeys[] = {
    {'A', NamedKey::F1}, {'B', NamedKey::F2}, {'C', NamedKey::F3},
    {'D', NamedKey::F4}, {'E', NamedKey::F5},
};

// CSI number ~: the editing keys and the function keys (11 to 15 from old xterm and rxvt, 1 and
// 4 from the Linux console, tmux and screen, 7 and 8 from rxvt).
constexpr struct {
  int number;
  NamedKey key;
} kNumberedKeys[] = {
    {1, NamedKey::Home}, {2, NamedKey::Ins},  {3, NamedKey::Del},  {4, NamedKey::End},
    {5, NamedKey::PgUp}, {6, NamedKey::PgDn}, {7, NamedKey::Home}, {8, NamedKey::End},
    {11, NamedKey::F1},  {12, NamedKey::F2},  {13, NamedKey::F3},  {14, NamedKey::F4},
    {15, NamedKey::F5},  {17, NamedKey::F6},  {18, NamedKey::F7},  {19, NamedKey::F8},
    {20, NamedKey::F9},  {21, NamedKey::F10}, {23, NamedKey::F11}, {24, NamedKey::F12},
};

// The finals of the numbered form: "~" with a modifier parameter, and rxvt's "$" (Shift), "^"
// (Ctrl) and "@" (Ctrl+Shift).
constexpr struct {
  uint8_t final;
  uint8_t modifiers;
} kNumberedFinals[] = {{'~', 0}, {kRxvtShiftFinal, kShift}, {'^', kCtrl}, {'@', kCtrl | kShift}};

template <typename Table, typename Match>
auto Find(const Table& table, Match match) -> decltype(&table[0]) {
  for (const auto& entry : table) {
    if (match(entry)) return &entry;
  }
  return nullptr;
}

// A decoded key: a named key or a character byte (code page 850), with its modifiers.
struct KeyEvent {
  std::optional<NamedKey> key;
  uint8_t character = 0;
  uint8_t modifiers = 0;
};

KeyEvent Named(NamedKey key, uint8_t modifiers = 0) {
  return {key, 0, modifiers};
}
KeyEvent Character(uint8_t character) {
  return {std::nullopt, character, 0};
}

// Alt wins over Ctrl, Ctrl over Shift, as the PC keyboard has it.
PcCode CodeOf(const KeyEvent& event) {
  if (event.key) {
    const KeyCodes& codes = kKeyCodes[static_cast<std::size_t>(*event.key)];
    if (event.modifiers & kAlt) return codes.alt;
    if (event.modifiers & kCtrl) return codes.ctrl;
    if (event.modifiers & kShift) return codes.shift;
    return codes.plain;
  }
  if (event.modifiers & kAlt) return Scan(kAltScans[event.character]);
  if (event.character == 0) return Scan(kCtrlAtScan);
  return Char(event.character);
}

// xterm's modifier parameter: 1 plus the bits Shift 1, Alt 2, Ctrl 4 and Meta 8 (taken as Alt).
uint8_t ModifiersOf(int parameter) {
  if (parameter < 2) return 0;
  const int bits = (parameter - 1) & 0x0F;
  uint8_t modifiers = 0;
  if (bits & 1) modifiers |= kShift;
  if (bits & (2 | 8)) modifiers |= kAlt;
  if (bits & 4) modifiers |= kCtrl;
  return modifiers;
}

enum class StepKind { Key, Unknown, Incomplete };

// What the bytes at the front of the input make: a key, bytes to drop, or the start of
// something that needs more bytes.
struct Step {
  StepKind kind;
  std::size_t length = 0;
  KeyEvent event;
};

Step KeyStep(std::size_t length, KeyEvent event) {
  return {StepKind::Key, length, event};
}
Step UnknownStep(std::size_t length) {
  return {StepKind::Unknown, length, {}};
}
Step IncompleteStep() {
  return {StepKind::Incomplete, 0, {}};
}

// The parameters, intermediates and final byte of a CSI or SS3 sequence.
struct Sequence {
  StepKind kind;
  std::size_t length = 0;  // with the introducer
  std::array<int, kMostParameters> parameters{};
  std::size_t parameterCount = 0;
  bool privateOrIntermediate = false;
  uint8_t final = 0;
};

bool IsParameterByte(uint8_t byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool IsIntermediateByte(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool IsFinalByte(uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

Sequence ReadSequence(std::string_view in, std::size_t start) {
  Sequence sequence{StepKind::Incomplete};
  int* parameter = nullptr;
  std::size_t at = start;
  for (; at < in.size() && at < kLongestSequence; ++at) {
    const auto byte = static_cast<uint8_t>(in[at]);
    // rxvt ends its shifted editing and function keys with "$", which is otherwise an
    // intermediate byte.
    if (IsFinalByte(byte) || (byte == kRxvtShiftFinal && !sequence.privateOrIntermediate)) {
      sequence.kind = StepKind::Key;
      sequence.length = at + 1;
      sequence.final = byte;
      return sequence;
    }
    if (IsIntermediateByte(byte) || (IsParameterByte(byte) && byte >= '<')) {
      sequence.privateOrIntermediate = true;  // mouse reports, replies, other protocols
    } else if (byte == ';') {
      parameter = nullptr;
    } else if (byte == ':') {
      sequence.privateOrIntermediate = true;  // sub-parameters belong to other protocols
    } else if (IsParameterByte(byte)) {       // a digit
      if (parameter == nullptr) {
        if (sequence.parameterCount == kMostParameters) continue;
        parameter = &sequence.parameters[sequence.parameterCount++];
      }
      *parameter = std::min(*parameter * 10 + (byte - '0'), kLargestParameter);
    } else {
      // A byte that cannot stand in a sequence: what came before it is dropped, and the byte is
      // decoded on its own.
      sequence.kind = StepKind::Unknown;
      sequence.length = at;
      return sequence;
    }
  }
  if (at == kLongestSequence) {
    sequence.kind = StepKind::Unknown;
    sequence.length = at;
  }
  return sequence;
}

// The modifier parameter of a letter final: the second parameter, or a lone first one as some
// terminals send it (ESC O 5 A).
uint8_t LetterModifiers(const Sequence& sequence) {
  if (sequence.parameterCount >= 2) return ModifiersOf(sequence.parameters[1]);
  if (sequence.parameterCount == 1) return ModifiersOf(sequence.parameters[0]);
  return 0;
}

template <std::size_t N>
Step LetterKey(const Sequence& sequence, const FinalKey (&table)[N]) {
  const FinalKey* entry = Find(table, [&](const FinalKey& e) { return e.final == sequence.final; });
  if (entry == nullptr) return UnknownStep(sequence.length);
  return KeyStep(sequence.length, Named(entry->key, entry->modifiers | LetterModifiers(sequence)));
}

Step NumberedKey(const Sequence& sequence, uint8_t impliedModifiers) {
  const int number = sequence.parameterCount > 0 ? sequence.parameters[0] : 0;
  const auto* entry = Find(kNumberedKeys, [&](const auto& e) { return e.number == number; });
  if (entry == nullptr) return UnknownStep(sequence.length);
  const uint8_t modifiers = sequence.parameterCount >= 2 ? ModifiersOf(sequence.parameters[1]) : 0;
  return KeyStep(sequence.length, Named(entry->key, impliedModifiers | modifiers));
}

Step CsiKey(const Sequence& sequence) {
  const auto* numbered =
      Find(kNumberedFinals, [&](const auto& e) { return e.final == sequence.final; });
  if (numbered != nullptr) return NumberedKey(sequence, numbered->modifiers);
  return LetterKey(sequence, kCsiLetterKeys);
}

Step ParseKey(std::string_view in, bool timedOut, bool altPrefixAllowed);

// Esc in front of a key is Alt with that key; where Alt gives the key no code, the Esc is the
// Esc key and the key follows on its own.
Step AltPrefixed(std::string_view in, bool timedOut) {
  const Step rest = ParseKey(in.substr(1), timedOut, false);
  if (rest.kind == StepKind::Incomplete) return rest;
  if (rest.kind == StepKind::Key) {
    KeyEvent event = rest.event;
    event.modifiers |= kAlt;
    if (CodeOf(event).Present()) return KeyStep(1 + rest.length, event);
  }
  return KeyStep(1, Named(NamedKey::Escape));
}

// A sequence cut off by the timeout: Esc with only its introducer is Alt with that byte, a
// longer start of a sequence is dropped.
Step CutOffSequence(std::string_view in) {
  if (in.size() == 2) return AltPrefixed(in, true);
  return UnknownStep(in.size());
}

Step ParseCsi(std::string_view in, bool timedOut) {
  if (in.size() > 2 && static_cast<uint8_t>(in[2]) == kLinuxFunctionIntroducer) {
    if (in.size() < 4) return timedOut ? UnknownStep(in.size()) : IncompleteStep();
    const auto final = static_cast<uint8_t>(in[3]);
    const FinalKey* entry =
        Find(kLinuxFunctionKeys, [&](const FinalKey& e) { return e.final == final; });
    return entry != nullptr ? KeyStep(4, Named(entry->key)) : UnknownStep(4);
  }
  const Sequence sequence = ReadSequence(in, 2);
  if (sequence.kind == StepKind::Incomplete) {
    return timedOut ? CutOffSequence(in) : IncompleteStep();
  }
  if (sequence.kind == StepKind::Unknown || sequence.privateOrIntermediate) {
    return UnknownStep(sequence.length);
  }
  return CsiKey(sequence);
}

Step ParseSs3(std::string_view in, bool timedOut) {
  const Sequence sequence = ReadSequence(in, 2);
  if (sequence.kind == StepKind::Incomplete) {
    return timedOut ? CutOffSequence(in) : IncompleteStep();
  }
  if (sequence.kind == StepKind::Unknown || sequence.privateOrIntermediate) {
    return UnknownStep(sequence.length);
  }
  return LetterKey(sequence, kSs3Keys);
}

Step ParseEscape(std::string_view in, bool timedOut, bool altPrefixAllowed) {
  if (in.size() == 1) return timedOut ? KeyStep(1, Named(NamedKey::Escape)) : IncompleteStep();
  const auto second = static_cast<uint8_t>(in[1]);
  if (second == kCsiIntroducer) return ParseCsi(in, timedOut);
  if (second == kSs3Introducer) return ParseSs3(in, timedOut);
  if (!altPrefixAllowed) return KeyStep(1, Named(NamedKey::Escape));
  return AltPrefixed(in, timedOut);
}

// A UTF-8 character becomes its code page 850 byte; one without is dropped, and so is a byte
// that is not UTF-8.
Step ParseUtf8(std::string_view in, bool timedOut) {
  const std::size_t length = Utf8Length(static_cast<uint8_t>(in[0]));
  for (std::size_t i = 1; i < length && i < in.size(); ++i) {
    if ((static_cast<uint8_t>(in[i]) & 0xC0) != 0x80) return UnknownStep(1);
  }
  if (in.size() < length) return timedOut ? UnknownStep(in.size()) : IncompleteStep();
  char32_t character = 0;
  bool valid = false;
  const std::size_t taken = DecodeUtf8(in, character, valid);
  if (!valid) return UnknownStep(taken);
  const int byte = Cp850FromUnicode(character);
  if (byte < 0) return UnknownStep(taken);
  return KeyStep(taken, Character(static_cast<uint8_t>(byte)));
}

Step ParseKey(std::string_view in, bool timedOut, bool altPrefixAllowed) {
  const auto byte = static_cast<uint8_t>(in[0]);
  if (byte == kEscape) return ParseEscape(in, timedOut, altPrefixAllowed);
  if (byte >= 0x80) return ParseUtf8(in, timedOut);
  const auto* named = Find(kKeyBytes, [&](const auto& e) { return e.byte == byte; });
  return KeyStep(1, named != nullptr ? Named(named->key) : Character(byte));
}

std::string KeyText(PcCode code) {
  if (code.character != 0) return std::string(1, static_cast<char>(code.character));
  return std::string{'\0', static_cast<char>(code.scan)};
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::deque<std::string>& keys) {
  pending_.append(bytes);
  Decode(false, keys);
}

void KeyDecoder::Timeout(std::deque<std::string>& keys) {
  Decode(true, keys);
}

void KeyDecoder::Decode(bool timedOut, std::deque<std::string>& keys) {
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const Step step = ParseKey(rest, timedOut, true);
    if (step.kind == StepKind::Incomplete) break;
    if (step.kind == StepKind::Key) {
      const PcCode code = CodeOf(step.event);
      if (code.Present()) keys.push_back(KeyText(code));
    }
    rest.remove_prefix(step.length);
  }
  pending_.erase(0, pending_.size() - rest.size());
}

}  // namespace tarvek
