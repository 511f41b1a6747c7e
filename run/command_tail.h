#pragma once
// The command tail: the program's arguments as one text in the program's character set, with
// the places where one argument meets the next; the help decision; and the cutting of the tail
// into the two specifications and the log name.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek {

// The tail and where its arguments meet.
struct CommandTail {
  std::string text;
  // The same text with its letters as the user typed them, byte for byte in the places of
  // text's: a host name typed in full stands first for the entry of those bytes.
  std::string typed;
  // The positions in text of the blanks that join two arguments, ascending; every other blank
  // of text came from inside an argument (a quoted name with a blank in it).
  std::vector<std::size_t> joins;
  // The positions in text of the blanks that do not cut it, ascending: those of an argument
  // that is one specification (WholeSpecificationLength).
  std::vector<std::size_t> kept;

  // Whether the blank at position joins two arguments.
  bool JoinsArguments(std::size_t position) const;
  // Whether the blank at position cuts the tail: it is not a kept one.
  bool Cuts(std::size_t position) const;
};

// How much of an argument holding a blank, as the tail carries it (code page 850, as typed), is
// one specification whose blanks do not cut the tail: all of it when, taken whole, it names
// an existing regular file or directory; else its directory part, up to and with its last
// separator, when that names an existing directory; else nothing. Each is found as tarvek finds
// a path. So a name that the shell's completion typed with its blanks stays whole
// ("Incoming Downloads/*.mod", "Acid Jazz (Remastered Version).mod"), while 'A.MOD B.MOD' and
// 'new/*.mod *.mod' are still two specifications.
std::size_t WholeSpecificationLength(std::string_view argument);

// The arguments (argv[1] onwards, no option among them) joined by single spaces, carried into
// code page 850 (a byte that cannot be carried passes through unchanged), stopped at the first
// carriage return or NUL, upper-cased and trimmed of spaces at both ends; typed is the same but
// for the upper-casing. Inner spaces stay as they are; those of an argument that is one
// specification are kept from cutting the tail.
CommandTail ReadCommandTail(std::span<const char* const> arguments);

// Whether the tail asks for the help pages: it is empty or holds a '?' anywhere.
bool WantsHelp(std::string_view commandTail);

// The three texts cut from the tail at its first and second space.
struct TailParts {
  std::string sourceSpec;
  std::string compareSpec;  // ends with the second space when a log name follows
  std::string logName;      // empty when no log is wanted
};

// Which text of a tail is cut: the upper-cased one, or the same as typed.
enum class TailText { UpperCase, AsTyped };

// Cuts a tail that is not empty and neither begins nor ends with a space at the spaces that cut
// it: none gives the whole tail as both specifications; one gives the two parts; a second ends
// the compare specification (the space kept) and everything after it is the log name. The
// typed text has its blanks where the upper-cased one has them, and is cut at the same places.
TailParts CutCommandTail(const CommandTail& commandTail, TailText which = TailText::UpperCase);

// Whether the log name cut from the tail is an argument of its own: the second space, in front
// of it, joins two arguments. True when no log is named.
bool LogNameBeginsAnArgument(const CommandTail& tail, const TailParts& parts);

}  // namespace tarvek
