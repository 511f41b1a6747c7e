// The help pages on the stream route: page 1 byte for byte, the key between the pages, the line
// structure of page 2, and no file created; and the usage text and version line of the options.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarvek::test {
namespace {

struct Row {
  int leading;
  std::string text;
  int trailing;
  std::size_t length;
};

// Page 1 after the title line, with the spaces around each text and the whole length.
const Row kPageOne[] = {
    {0, "", 0, 0},
    {0, "Usage:  TARVEK  sourcename.mod comparename.mod name.log", 0, 55},
    {0, "", 0, 0},
    {16, "sourcename.mod   by itself causes the program to", 0, 64},
    {33, "check only the files that match that", 0, 69},
    {33, "spec.  For example TARVEK C:\\A*.MOD", 0, 68},
    {33, "compares all A*.MOD files in C:\\", 0, 65},
    {0, "", 0, 0},
    {17, "comparename.mod this is file spec to compare the sourcename.mod", 0, 80},
    {33, "file spec against.  For example", 2, 66},
    {33, "TARVEK C:\\A*.MOD C:\\HOLD\\A*.MOD", 0, 64},
    {0, "", 0, 0},
    {22, "name.log   is the name of the file that you want to log", 0, 77},
    {33, "findings to.  If a log file is used, then", 0, 74},
    {33, "the comparename.mod specification must be", 1, 75},
    {33, "included.", 1, 43},
    {0, "", 0, 0},
    {0, "TARVEK reads file names that match the sourcename.mod specification.", 0, 68},
    {0, "It then compares the first 4096 bytes of that file(s) to all of the", 1, 68},
    {0, "files that match the comparename.MOD specification.", 0, 51},
    {0, "", 0, 0},
};

std::string PageOne() {
  ScreenStream page;
  page.TitleLine();
  for (const Row& row : kPageOne) {
    const std::string line =
        std::string(row.leading, ' ') + row.text + std::string(row.trailing, ' ');
    EXPECT_EQ(line.size(), row.length) << row.text;
    page.Line(line);
  }
  return page.bytes();
}

std::vector<std::string> LinesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t end; (end = bytes.find("\r\n")) != std::string_view::npos;) {
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  EXPECT_TRUE(bytes.empty()) << "unended line: " << bytes;
  return lines;
}

// Page 2: title, empty, four lines of terms, empty, three of the request, empty, three of the
// address indented by ten spaces, two empty, five in capitals; every line under 80.
void ExpectPageTwo(std::string_view bytes) {
  const std::vector<std::string> lines = LinesOf(bytes);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], ScreenStream::kTitleLine);
  for (int row : {2, 7, 11, 15, 16}) EXPECT_EQ(lines[row - 1], "") << row;
  for (int row = 1; row <= 21; ++row) {
    const std::string& line = lines[row - 1];
    EXPECT_LT(line.size(), 80u) << row;
    const bool text = (row >= 3 && row <= 6) || (row >= 8 && row <= 10) || row >= 17;
    if (text) {
      EXPECT_FALSE(line.empty() || line[0] == ' ') << row;
    }
    if (row >= 12 && row <= 14) {
      EXPECT_EQ(line.find_first_not_of(' '), 10u) << row;
    }
    if (row >= 17) {
      EXPECT_EQ(line.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << row;
    }
  }
}

std::size_t EntriesIn(const std::string& directory) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory),
                                                std::filesystem::directory_iterator()));
}

TEST(HelpPages, ShownForAnEmptyTailOrAQuestionMarkAnywhere) {
  const std::vector<std::string> tails[] = {{},
                                            {"   "},
                                            {"?"},
                                            {"a?.mod"},
                                            {"a*.mod", "b*.mod", "dups?.log"},
                                            {"?", "b.mod", "dups.log"},
                                            {"--", "?"}};
  const std::string pageOne = PageOne();
  for (const std::vector<std::string>& arguments : tails) {
    TempDir dir;
    RunOptions options;
    options.arguments = arguments;
    options.workingDirectory = dir.path();
    options.stdinBytes = std::string(1, 'x');  // the key that turns the page
    const ProgramResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.output.substr(0, pageOne.size()), pageOne);
    ExpectPageTwo(std::string_view(run.output).substr(pageOne.size()));
    EXPECT_EQ(EntriesIn(dir.path()), 0u) << "a file was created";
  }
}

// --help and -h, anywhere and before --version, print the plain usage text on standard output,
// without the screen: on a terminal no clear, no raw mode, no sequence at all. Nothing is run,
// nothing created.
TEST(UsageOption, PrintsThePlainUsageTextWithoutTheScreen) {
  const std::vector<std::string> tails[] = {{"--help"},
                                            {"-h", "dups.log"},
                                            {"a*.mod", "b*.mod", "dups.log", "--help"},
                                            {"--version", "-h"}};
  std::string usage;
  for (const std::vector<std::string>& arguments : tails) {
    TempDir dir;
    dir.WriteFile("a.mod", Module("a", 1));
    const ProgramResult run = RunProgram(arguments, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(run.output.starts_with("Usage: tarvek 'SOURCESPEC' ['COMPARESPEC' [LOGFILE]]\n"))
        << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
    if (usage.empty()) usage = run.output;
    EXPECT_EQ(run.output, usage);
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "a file was created";
  }
  // On a terminal: the same text, its line feeds made CR LF by the terminal alone.
  PtySession session({.argv = {TARVEK_BINARY, "--help"}});
  EXPECT_EQ(session.WaitForExit(), 0);
  std::string shown;
  for (const char c : usage) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(session.Output(), shown);
  EXPECT_TRUE(session.ModesRestored());
}

// The usage text names the companions, and its last line the manual page of each.
TEST(UsageOption, NamesEveryManualPage) {
  const std::string usage = RunProgram({"--help"}, "/").output;
  const std::size_t see = usage.rfind("\nSee ");
  ASSERT_NE(see, std::string::npos) << usage;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(TARVEK_SOURCE_DIR) + "/doc")) {
    if (entry.path().extension() != ".1") continue;
    const std::string page = entry.path().stem().string() + "(1)";
    EXPECT_NE(usage.find(page, see), std::string::npos) << page;
  }
}

// --version prints one line for scripts and people, without the screen, and runs nothing.
TEST(VersionOption, PrintsTheNameAndVersionAlone) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"*.mod", "*.mod", "dups.log", "--version"}}) {
    TempDir dir;
    dir.WriteFile("a.mod", Module("a", 1));
    const ProgramResult run = RunProgram(arguments, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "tarvek 1.2\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "a file was created";
  }
}

// Only a whole argument written exactly so is an option; after "--" none is, so a file named
// -h is reached as a specification.
TEST(ProgramOptions, EndAtTwoDashesAndAreWrittenExactly) {
  TempDir dir;
  dir.WriteFile("-h", Module("a", 1));
  dir.WriteFile("--help.mod", Module("a", 1));
  const std::string path = ProgramDirectory(dir.path());
  struct Case {
    std::vector<std::string> arguments;
    std::string source;
  };
  const Case cases[] = {
      {{"--", "-h"}, "-H"},
      {{"-H"}, "-H"},
      {{"./-h"}, "./-H"},
      {{"--help.mod"}, "--HELP.MOD"},
  };
  for (const Case& c : cases) {
    const ProgramResult run = RunProgram(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 0) << c.source;
    const std::string shown = c.source == "./-H" ? "C:./-H" : path + c.source;
    EXPECT_EQ(run.output, ScreenStream().TitleLine().Source(1, 1, shown, "a").bytes());
  }
}

// Standard input at its end (here /dev/null) answers the wait between the pages at once.
TEST(HelpPages, AnInputAtItsEndAnswersTheWaitBetweenThePages) {
  TempDir dir;
  const ProgramResult run = RunProgram({}, dir.path());
  const std::string pageOne = PageOne();
  ASSERT_EQ(run.output.substr(0, pageOne.size()), pageOne);
  ExpectPageTwo(std::string_view(run.output).substr(pageOne.size()));
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
}  // namespace tarvek::test
