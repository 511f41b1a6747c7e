/*
 * Tests finished short names and shapes path components byte by byte, keeping no state between
 * calls. ShapeComponent sorts each byte through a 256-entry table built at compile time, while
 * IsValidShortName holds both parts of a name to the stricter set of IsShortNameCharacter. A
 * shaped component can therefore still hold a blank or a wildcard, which no valid short name does.
 */
#include "files/layer/eight_three.h"

namespace tarvek {
namespace {

constexpr char kDot = '.';
constexpr char kBlank = ' ';
constexpr char kColon = ':';
constexpr uint8_t kFirstNameByte = 0x20;  // the bytes below it name no file

enum class ComponentByte : uint8_t { Plain, Separator, Dot, Wildcard, Refused };

// How a shaped component takes each byte. The refused marks are those that the file system
// reserves and that have no other part in a path; the blank, '.', '*', '?', '\' and '/', which
// no short name holds either, each have one.
constexpr std::array<ComponentByte, 256> kComponentBytes = [] {
  // Value initialisation makes every byte Plain, because Plain is the enumerator with value 0; it
  // has to stay first.
  std::array<ComponentByte, 256> kinds{};
  for (int c = 0; c < kFirstNameByte; ++c) kinds[c] = ComponentByte::Refused;
  for (const unsigned char c : std::string_view("\"+,:;<=>[]|")) kinds[c] = ComponentByte::Refused;
  for (int c = 0; c < 256; ++c) {
    if (IsSeparator(static_cast<char>(c))) kinds[c] = ComponentByte::Separator;
    if (IsWildcard(static_cast<char>(c))) kinds[c] = ComponentByte::Wildcard;
  }
  kinds['.'] = ComponentByte::Dot;
  return kinds;
}();

ComponentByte KindOf(char c) {
  // Where char is signed, a byte from 80h up would be a negative index without the cast.
  return kComponentBytes[static_cast<unsigned char>(c)];
}

bool AreShortNameCharacters(std::string_view text) {
  for (const char c : text) {
    if (!IsShortNameCharacter(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

}  // namespace

bool IsShortNameCharacter(uint8_t byte) {
  if (byte >= 0x80) return true;
  if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) return true;
  constexpr std::string_view kMarks = "!#$%&'()-@^_`{}~";
  return kMarks.find(static_cast<char>(byte)) != std::string_view::npos;
}

bool IsValidShortName(std::string_view name) {
  const std::size_t dot = name.find(kDot);
  // Without a dot, find gives npos and substr takes the whole name.
  const std::string_view namePart = name.substr(0, dot);
  if (namePart.empty() || namePart.size() > kNamePartLength) return false;
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > kExtensionLength) return false;
    // A second dot fails here, as '.' is no short-name character: "A.B.C" leaves the extension
    // "B.C", which passes the length test.
    if (!AreShortNameCharacters(extension)) return false;
  }
  return AreShortNameCharacters(namePart);
}

std::size_t ShapeComponent(std::string_view text, ShapedComponent& shaped) {
  shaped = ShapedComponent{};
  if (text.empty() || text.front() == kBlank || text.front() == kDot) return kRefusedForm;
  std::size_t nameLength = 0;
  std::size_t extensionLength = 0;
  bool inExtension = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const ComponentByte kind = KindOf(c);
    if (kind == ComponentByte::Separator) break;
    if (kind == ComponentByte::Refused) return kRefusedForm;
    if (kind == ComponentByte::Dot) {
      if (inExtension) return kRefusedForm;
      inExtension = true;
      // Only one dot is ever written, so with the limits on both parts the bytes never exceed the
      // buffer's twelve.
      shaped.bytes[shaped.length++] = kDot;
      continue;
    }
    // "LONGFILENAME" gets its dot before the second N and comes out as "LONGFILE.NAM".
    if (!inExtension && nameLength == kNamePartLength) {
      inExtension = true;
      shaped.bytes[shaped.length++] = kDot;
    }
    std::size_t& partLength = inExtension ? extensionLength : nameLength;
    // Dropped characters have already passed the checks above, but a wildcard among them does not
    // set the flag.
    if (inExtension && partLength == kExtensionLength) continue;
    ++partLength;
    shaped.wildcard = shaped.wildcard || kind == ComponentByte::Wildcard;
    shaped.bytes[shaped.length++] = UpperAsciiLetter(c);
  }
  // This counts the bytes read, dropped ones included, so it can exceed shaped.length; text that
  // starts with a separator gives 0.
  return i;
}

bool IsUntypable(char c) {
  return static_cast<unsigned char>(c) < kFirstNameByte || c == kColon || IsSeparator(c) ||
         IsWildcard(c);
}

}  // namespace tarvek
