#include "run/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace tarvek {
namespace {

CommandTail CommandTailOf(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ReadCommandTail(argv);
}

std::string TailOf(const std::vector<std::string>& arguments) {
  return CommandTailOf(arguments).text;
}

TEST(ReadCommandTail, JoinsUpperCasesAndTrims) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  };
  const Case cases[] = {
      {{}, ""},
      {{"   ", " "}, ""},
      {{"a*.mod"}, "A*.MOD"},
      {{"a*.mod", "b*.mod", "dups.log"}, "A*.MOD B*.MOD DUPS.LOG"},
      // Spaces inside one (quoted) argument survive; only the ends are trimmed.
      {{"  a*.mod  b*.mod  "}, "A*.MOD  B*.MOD"},
      {{"a*.mod", "", "x.log"}, "A*.MOD  X.LOG"},
      // A tab is an ordinary character, kept at the end of the last argument.
      {{"a*.mod\t"}, "A*.MOD\t"},
      // A carriage return ends the tail.
      {{"a.mod", "b.mod\rc.log"}, "A.MOD B.MOD"},
      {{"  \r a.mod"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TailOf(c.arguments), c.tail) << c.tail;
  }
}

TEST(ReadCommandTail, CarriesUtf8IntoCodePage850) {
  // U+00FC (u diaeresis) is 81h, whose upper-case form is 9Ah; U+00E9 (e acute) is 82h -> 90h;
  // U+00C4 (A diaeresis) is already upper case, 8Eh.
  EXPECT_EQ(TailOf({"\xC3\xBC\xC3\xA9\xC3\x84.mod"}), "\x9A\x90\x8E.MOD");
  // A character without a code page 850 form (the euro sign) and a byte that is not UTF-8 keep
  // their bytes, which are then upper-cased like any other (82h -> 90h, 81h -> 9Ah).
  EXPECT_EQ(TailOf({"\xE2\x82\xAC"
                    "a"}),
            "\xE2\x90\xAC"
            "A");
  EXPECT_EQ(TailOf({"\xFF"
                    "b\x81"}),
            "\xFF"
            "B\x9A");
}

// Where the arguments meet, counted in the tail as it is left: after the carrying into code
// page 850, the cut at a carriage return and the trimming.
TEST(ReadCommandTail, KnowsWhichBlanksJoinArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
    std::vector<std::size_t> joins;
  };
  const Case cases[] = {
      {{"a.mod", "b.mod", "x.log"}, "A.MOD B.MOD X.LOG", {5, 11}},
      {{"a.mod b.mod", "x.log"}, "A.MOD B.MOD X.LOG", {11}},
      {{"a.mod", "b c.mod"}, "A.MOD B C.MOD", {5}},
      {{"  a b  ", "c"}, "A B   C", {5}},
      {{"", "a", ""}, "A", {}},
      {{"a", "", "x"}, "A  X", {1, 2}},
      {{"\xC3\xBC", "b"}, "\x9A B", {1}},  // u diaeresis is one byte in code page 850
      {{"a\rb", "c"}, "A", {}},
  };
  for (const Case& c : cases) {
    const CommandTail tail = CommandTailOf(c.arguments);
    EXPECT_EQ(tail.text, c.tail);
    EXPECT_EQ(tail.joins, c.joins) << c.tail;
  }
}

// The log is named by an argument of its own; two specifications may share one.
TEST(LogNameBeginsAnArgument, OnlyAfterABlankThatJoinsArguments) {
  struct Case {
    std::vector<std::string> arguments;
    bool ownArgument;
  };
  const Case cases[] = {
      {{"a.mod"}, true},
      {{"a.mod", "b.mod"}, true},
      {{"a.mod b.mod"}, true},
      {{"a.mod", "b.mod", "dups.log"}, true},
      {{"a.mod b.mod", "dups.log"}, true},
      {{"a.mod", "b.mod", "my dups.log"}, true},
      {{"a.mod", "", "dups.log"}, true},
      {{"sanx.mod", "../flat/sanxion (copy).mod"}, false},
      {{"a.mod b.mod dups.log"}, false},
      {{"a.mod", "b.mod dups.log"}, false},
      {{"a.mod  b.mod"}, false},
      {{"a.mod", "b.mod ", "dups.log"}, false},
  };
  for (const Case& c : cases) {
    const CommandTail tail = CommandTailOf(c.arguments);
    EXPECT_EQ(LogNameBeginsAnArgument(tail, CutCommandTail(tail)), c.ownArgument) << tail.text;
  }
}

// An argument that holds a blank is one specification when, taken whole, it names an entry; its
// directory part keeps its blanks when it names a directory; any other blank cuts.
TEST(CutCommandTail, KeepsTheBlanksOfAnArgumentThatNamesAnEntry) {
  test::TempDir dir;
  dir.MakeDirectory("Incoming Downloads");
  dir.WriteFile("Incoming Downloads/Song.mod", "");
  dir.WriteFile("Acid Jazz (Remastered Version).mod", "");
  dir.WriteFile("A.MOD", "");
  dir.WriteFile("B.MOD", "");
  const test::WorkingDirectory inDir(dir.path());
  struct Case {
    std::vector<std::string> arguments;
    std::string source, compare, log;
  };
  const Case cases[] = {
      {{"Incoming Downloads/"}, "INCOMING DOWNLOADS/", "INCOMING DOWNLOADS/", ""},
      {{"Incoming Downloads/*.mod", "*.mod"}, "INCOMING DOWNLOADS/*.MOD", "*.MOD", ""},
      {{"*.mod", "incoming downloads\\*.mod", "my dups.log"},
       "*.MOD",
       "INCOMING DOWNLOADS\\*.MOD ",
       "MY DUPS.LOG"},
      {{"Acid Jazz (Remastered Version).mod"},
       "ACID JAZZ (REMASTERED VERSION).MOD",
       "ACID JAZZ (REMASTERED VERSION).MOD",
       ""},
      {{"Incoming Downloads/Song.mod", "Incoming Downloads/Nosuch.mod"},
       "INCOMING DOWNLOADS/SONG.MOD",
       "INCOMING DOWNLOADS/NOSUCH.MOD",
       ""},
      // A blank after the directory cuts, as a name that no entry has cuts: two specifications
      // may share an argument.
      {{"Incoming Downloads/*.mod *.mod"}, "INCOMING DOWNLOADS/*.MOD", "*.MOD", ""},
      {{"A.MOD B.MOD"}, "A.MOD", "B.MOD", ""},
      {{"Nowhere Else/*.mod"}, "NOWHERE", "ELSE/*.MOD", ""},
      {{"a.mod", "sanxion (copy).mod"}, "A.MOD", "SANXION ", "(COPY).MOD"},
  };
  for (const Case& c : cases) {
    const TailParts parts = CutCommandTail(CommandTailOf(c.arguments));
    EXPECT_EQ(parts.sourceSpec, c.source) << c.arguments[0];
    EXPECT_EQ(parts.compareSpec, c.compare) << c.arguments[0];
    EXPECT_EQ(parts.logName, c.log) << c.arguments[0];
  }
}

TEST(WantsHelp, EmptyTailOrAQuestionMarkAnywhere) {
  EXPECT_TRUE(WantsHelp(""));
  EXPECT_TRUE(WantsHelp("?"));
  EXPECT_TRUE(WantsHelp("A?.MOD"));
  EXPECT_TRUE(WantsHelp("A*.MOD B*.MOD X?.LOG"));
  EXPECT_FALSE(WantsHelp("A*.MOD"));
}

TEST(CutCommandTail, AtTheFirstAndSecondSpace) {
  struct Case {
    std::string tail, source, compare, log;
  };
  const Case cases[] = {
      {"A*.MOD", "A*.MOD", "A*.MOD", ""},
      {"A*.MOD B*.MOD", "A*.MOD", "B*.MOD", ""},
      // The compare specification keeps the second space.
      {"A*.MOD B*.MOD DUPS.LOG", "A*.MOD", "B*.MOD ", "DUPS.LOG"},
      {"A*.MOD B*.MOD DUPS.LOG X", "A*.MOD", "B*.MOD ", "DUPS.LOG X"},
      {"A*.MOD  X.LOG", "A*.MOD", " ", "X.LOG"},
      {"A*.MOD  B*.MOD", "A*.MOD", " ", "B*.MOD"},
      {"A*.MOD B*.MOD  X.LOG", "A*.MOD", "B*.MOD ", " X.LOG"},
      {"A\tB", "A\tB", "A\tB", ""},
  };
  for (const Case& c : cases) {
    const TailParts parts = CutCommandTail(CommandTail{c.tail, c.tail, {}, {}});
    EXPECT_EQ(parts.sourceSpec, c.source) << c.tail;
    EXPECT_EQ(parts.compareSpec, c.compare) << c.tail;
    EXPECT_EQ(parts.logName, c.log) << c.tail;
  }
}

}  // namespace
}  // namespace tarvek
