// tarvek-dir end to end: the built program on real directories, its lines against the names
// that the built tarvek lists there, its messages and exit codes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "files/layer/code_page.h"
#include "tests/run/run_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/entry_line.h"
#include "tools/host_text.h"

namespace tarvek::test {
namespace {

// Listings show clock times, so the zone is pinned: with TZ=UTC a file stamped kMarch1994 reads
// 21:15 on whatever machine the tests run.
const std::vector<std::string> kUtcEnvironment = {"TZ=UTC", "PATH=/usr/bin:/bin"};

// The directory becomes the working directory of the child process, so relative arguments are
// resolved against it. Tests that pass "/" hand over absolute paths, which shows that the result
// does not hang on where the program was started.
ProgramResult RunTarvekDir(std::vector<std::string> arguments, const std::string& directory) {
  RunOptions options;
  options.program = TARVEK_DIR_BINARY;
  options.arguments = std::move(arguments);
  options.workingDirectory = directory;
  options.environment = kUtcEnvironment;
  return RunProgram(options);
}

// Cuts only at complete line ends: text after the last one is dropped, so "a\nb" gives just "a",
// while an empty line in the middle stays as "". The line end is a parameter because tarvek-dir
// ends its lines in LF and tarvek in CR LF.
std::vector<std::string> Lines(std::string_view text, std::string_view end = "\n") {
  std::vector<std::string> lines;
  for (std::size_t at = text.find(end); at != std::string_view::npos; at = text.find(end)) {
    lines.emplace_back(text.substr(0, at));
    text.remove_prefix(at + end.size());
  }
  return lines;
}

// Whether a line of tarvek-dir's is a directory's.
bool IsDirectoryLine(std::string_view line) {
  // The short name takes 12 characters and a gap of two, so the size field starts at offset 14 and
  // is 10 wide; "<DIR>" stands at its right edge behind five blanks. The line must have at least
  // 14 bytes, or substr throws.
  return line.substr(14, 10) == "     <DIR>";
}

// The short names of tarvek-dir's lines of files, carried back into code page 850.
std::vector<std::string> ListedShortNames(const ProgramResult& listing) {
  // TarvekNames returns the bytes tarvek printed, which are in code page 850, while tarvek-dir
  // prints UTF-8. Converting here lets the two lists be compared byte for byte, order included.
  std::vector<std::string> names;
  for (const std::string& line : Lines(listing.output)) {
    // The names from tarvek hold files alone, so directory lines have to go before the two lists
    // can be equal.
    if (IsDirectoryLine(line)) continue;
    names.push_back(Cp850FromUtf8(line.substr(0, line.find(' ')), std::nullopt));
  }
  return names;
}

// The first column of every line: the short names in UTF-8.
std::vector<std::string> FirstColumn(const ProgramResult& listing) {
  // Directory lines stay in here, unlike in ListedShortNames, and the text stays UTF-8, so tests
  // can compare the result with plain literals that name files and directories alike.
  std::vector<std::string> names;
  for (const std::string& line : Lines(listing.output))
    names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// The names that tarvek lists in a directory, in its order: the last component of every
// "Source File:" line of a run of '*.*' with itself, logged so that no finding waits.
std::vector<std::string> TarvekNames(const std::string& directory) {
  // The log goes into a temporary directory of its own. Inside the listed directory, NAMES.LOG
  // would be a file that '*.*' matches and would turn up among the names.
  TempDir logDirectory;
  RunOptions options;
  options.arguments = {"*.*", "*.*", logDirectory.Join("NAMES.LOG")};
  options.workingDirectory = directory;
  options.stdinTerminal = true;
  const ProgramResult run = RunProgram(options);
  // An EXPECT, since the ASSERT macros return without a value and so do not compile in a function
  // that returns a vector. After a failed run the function still returns whatever names it found.
  EXPECT_EQ(run.exitCode, 0) << run.output;
  constexpr std::string_view kSourceFile = "Source File:  ";
  std::vector<std::string> names;
  for (const std::string& line : Lines(run.output, "\r\n")) {
    if (!line.starts_with(kSourceFile)) continue;
    // Blanks behind the path are cut off first, so that they do not end up in the name. Then the
    // part after the last separator of either kind is kept: "C:\\MODS/A.MOD   " gives "A.MOD".
    const std::string path = line.substr(0, line.find_last_not_of(' ') + 1);
    names.push_back(path.substr(path.find_last_of("\\/") + 1));
  }
  return names;
}

// Every byte of the output is printable UTF-8 or a line end: nothing a terminal would act on.
void ExpectNothingRaw(std::string_view output) {
  // Takes one character off the front per pass. A failed ASSERT leaves only this helper, so the
  // calling test goes on to its next statement with the failure recorded.
  while (!output.empty()) {
    char32_t character = 0;
    bool valid = false;
    const std::size_t taken = DecodeUtf8(output, character, valid);
    ASSERT_TRUE(valid) << "invalid UTF-8 before: " << output;
    // These controls are valid UTF-8 and lie far above the C0 and C1 ranges, so the range checks
    // below would let them pass, though they can reorder the text a terminal shows.
    const bool bidi = (character >= 0x202A && character <= 0x202E) ||
                      (character >= 0x2066 && character <= 0x2069);
    // Refuses C0 controls other than the line feed, DEL, and the C1 range 0x80 to 0x9F. The
    // no-break space, 0xA0, is the first character past that range and passes.
    ASSERT_TRUE(character == '\n' || (character >= 0x20 && character != 0x7F &&
                                      (character < 0x80 || character > 0x9F) && !bidi))
        << "control character " << static_cast<uint32_t>(character) << " before: " << output;
    output.remove_prefix(taken);
  }
}

// Sets the access and modification times together, to a whole second. Call it after the last write
// to a file, or after the last entry made in a directory, since either of these sets the
// modification time anew.
void SetModified(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// 1994-03-07 21:15:42 UTC.
constexpr std::time_t kMarch1994 = 763074942;

TEST(TarvekDir, NamesAreTarvekNamesOnTheDemoCollection) {
  const std::string demo = std::string(TARVEK_SOURCE_DIR) + "/examples/demo";
  const ProgramResult listing = RunTarvekDir({demo}, "/");
  ASSERT_EQ(listing.exitCode, 0) << listing.errors;
  const std::vector<std::string> names = ListedShortNames(listing);
  // The fixed count keeps the comparison below from passing on two lists that are both empty or
  // both cut short.
  EXPECT_EQ(names.size(), 14u);
  EXPECT_EQ(names, TarvekNames(demo));
}

TEST(TarvekDir, NamesAreTarvekNamesWhereAliasesCollide) {
  TempDir dir;
  std::uint8_t seed = 0;
  // The seed goes up before each call, so no two files in this test are made from the same one.
  const auto write = [&](const std::string& name) { dir.WriteFile(name, Module(name, ++seed)); };
  // Long names sharing a basis.
  for (int k = 1; k <= 11; ++k) write("Song Title " + std::to_string(100 + k) + ".mod");
  // Case-only twins; old device names; names the eight-three rules refuse.
  for (const char* name : {"TWIN.MOD", "Twin.mod", "twin.mod", "con.mod", "NUL", "prn.txt",
                           "com1.mod", "clock$.mod", "v2.0.3.mod", "tuxmath-data_2.0.3-9_all",
                           "a+b.mod", "[old].mod", " lead.mod", "trail .mod"}) {
    write(name);
  }
  // Carried into code page 850, or not: umlauts, a no-break space, a character without a code
  // page 850 form, bytes that are not UTF-8, control bytes, a backslash.
  for (const char* name : {"Mörkö.mod", "a\u00A0b.mod", "\u6B4C.mod", "\xFF\xFE.mod", "bell\a.mod",
                           "new\nline.mod", "back\\slash.mod"}) {
    write(name);
  }
  // Never listed: hidden, a directory, a FIFO, a dangling link.
  write(".hidden.mod");
  // The leading dot is what hides a name, so this one is left out just like ".hidden.mod".
  write("...dots");
  // tarvek-dir does print a line for this directory, but ListedShortNames drops it, so neither
  // list holds the name.
  dir.MakeDirectory("sub.mod");
  // Opening a FIFO for reading blocks until a writer comes, so a program that tried to read this
  // entry would hang and not merely list one name too many.
  ASSERT_EQ(::mkfifo(dir.Join("fifo.mod").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("nowhere", dir.Join("dangling.mod").c_str()), 0);

  const ProgramResult listing = RunTarvekDir({dir.path()}, "/");
  ASSERT_EQ(listing.exitCode, 0) << listing.errors;
  ExpectNothingRaw(listing.output);
  const std::vector<std::string> names = ListedShortNames(listing);
  // 11 song titles, 14 names from the second group and 7 from the third make 32; the entries
  // written after them add nothing.
  EXPECT_EQ(names.size(), 32u);
  EXPECT_EQ(names, TarvekNames(dir.path()));
}

// A user deletes a duplicate by the name a finding shows, then a new download arrives: every
// other file keeps its name in both programs, and the deleted file's name names nothing.
TEST(TarvekDir, NamesStayWithTheirFilesAsFilesComeAndGo) {
  TempDir dir;
  // The three files get the same title and seed, so they are duplicates of one another, and only
  // their names can tell them apart.
  for (const char* name : {"Stardust copy1.mod", "Stardust copy2.mod", "Stardust original.mod"}) {
    dir.WriteFile(name, Module("Stardust", 1));
  }
  dir.WriteFile("Stardust remix.mod", Module("Stardust remix", 2));
  const std::vector<std::string> before = TarvekNames(dir.path());
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(ListedShortNames(RunTarvekDir({dir.path()}, "/")), before);
  // The second short name is used as the pattern, the way a user would look up which host file a
  // finding means. Host names sort by bytes, so before[1] belongs to "Stardust copy2.mod".
  const std::vector<std::string> copy2 = Lines(RunTarvekDir({dir.path(), before[1]}, "/").output);
  ASSERT_EQ(copy2.size(), 1u);
  // The host name starts at offset 45: 24 characters of short name and size, two blanks, 10 of
  // date, two blanks, 5 of time, two blanks.
  ASSERT_EQ(copy2[0].substr(45), "Stardust copy2.mod");
  ASSERT_EQ(::unlink(dir.Join(copy2[0].substr(45)).c_str()), 0);

  const std::vector<std::string> deleted = TarvekNames(dir.path());
  // The full list is compared, so the three remaining files must keep both their names and their
  // order once the second is gone.
  EXPECT_EQ(deleted, (std::vector<std::string>{before[0], before[2], before[3]}));
  EXPECT_EQ(ListedShortNames(RunTarvekDir({dir.path()}, "/")), deleted);
  // The freed name must match no file at all; if it had passed to another copy, a user repeating
  // the deletion would remove the wrong file.
  EXPECT_EQ(RunTarvekDir({dir.path(), before[1]}, "/").output, "");

  // "live" sorts after "copy1" and before "original", so the new file takes index 1, where the
  // deleted one stood. That is why downloaded[1] is the one compared with EXPECT_NE: the place is
  // the same, but the old name must not come back.
  dir.WriteFile("Stardust live.mod", Module("Stardust live", 3));
  const std::vector<std::string> downloaded = TarvekNames(dir.path());
  ASSERT_EQ(downloaded.size(), 4u);
  EXPECT_EQ(downloaded[0], before[0]);
  EXPECT_NE(downloaded[1], before[1]);
  EXPECT_EQ(downloaded[2], before[2]);
  EXPECT_EQ(downloaded[3], before[3]);
  EXPECT_EQ(ListedShortNames(RunTarvekDir({dir.path()}, "/")), downloaded);
}

TEST(TarvekDir, LinesHoldShortNameSizeDateTimeAndHostName) {
  TempDir dir;
  for (const auto& [name, size] : {std::pair{"song.mod", 5000},
                                   {"Space Debris Remix.mod", 123},
                                   {"Mörkö.mod", 0},
                                   {"tab\there.mod", 7}}) {
    SetModified(dir.WriteFile(name, std::string(size, 'x')), kMarch1994);
  }
  // 7 March is day 66 of 1994, and 300 days later is day 366 of a year with 365, which gives 1
  // January 1995.
  SetModified(dir.WriteFile("big.mod", std::string(1234567, 'x')), kMarch1994 + 86400 * 300);
  const ProgramResult listing = RunTarvekDir({dir.path()}, "/");
  EXPECT_EQ(listing.exitCode, 0);
  EXPECT_EQ(listing.errors, "");
  // Lines follow the bytes of the host names, so capitals come before small letters and "Space
  // Debris Remix.mod" stands before "big.mod". Padding counts characters, not bytes: "MÖRKÖ.MOD"
  // is 9 characters in 11 bytes, and 14 blanks and the "0" bring it to 24 like the other lines.
  EXPECT_EQ(listing.output,
            "MÖRKÖ.MOD              0  03-07-1994  21:15  Mörkö.mod\n"
            "SPACE~NZ.MOD         123  03-07-1994  21:15  Space Debris Remix.mod\n"
            "BIG.MOD          1234567  01-01-1995  21:15  big.mod\n"
            "SONG.MOD            5000  03-07-1994  21:15  song.mod\n"
            "TAB_H~DF.MOD           7  03-07-1994  21:15  tab\\x09here.mod\n");
}

TEST(TarvekDir, PatternIsTakenAsTarvekTakesItFromTheDirectory) {
  TempDir dir;
  dir.MakeDirectory("music");
  dir.WriteFile("music/Acid Jazz (Remastered).mod", "a");
  dir.WriteFile("music/Mörkö.mod", "b");
  dir.WriteFile("music/song.mod", "c");
  dir.WriteFile("music/notes.txt", "d");
  const std::string music = dir.Join("music");
  struct Case {
    std::vector<std::string> arguments;
    std::string directory;
    std::vector<std::string> names;
  };
  // A relative pattern starts from the directory argument: "../music/S*.MOD" leaves "music" and
  // enters it again. An absolute one carries its own directory, letter case makes no difference,
  // and a pattern without a match gives an empty listing with exit code 0, not an error.
  const Case cases[] = {
      {{"music", "*.mod"}, dir.path(), {"ACIDJ~1S.MOD", "MÖRKÖ.MOD", "SONG.MOD"}},
      {{"music", "acidj~1s.mod"}, dir.path(), {"ACIDJ~1S.MOD"}},
      {{"music", "mörkö.*"}, dir.path(), {"MÖRKÖ.MOD"}},
      {{"music", "*.TXT"}, dir.path(), {"NOTES.TXT"}},
      {{"music", "NONE*.MOD"}, dir.path(), {}},
      // A path as a finding shows it, from where tarvek ran; an absolute pattern.
      {{".", "C:MUSIC/ACIDJ~1S.MOD"}, dir.path(), {"ACIDJ~1S.MOD"}},
      {{"music", "../music/S*.MOD"}, dir.path(), {"SONG.MOD"}},
      {{"/", music + "/SONG.MOD"}, "/", {"SONG.MOD"}},
      {{}, music, {"ACIDJ~1S.MOD", "MÖRKÖ.MOD", "NOTES.TXT", "SONG.MOD"}},
  };
  for (const Case& c : cases) {
    const ProgramResult listing = RunTarvekDir(c.arguments, c.directory);
    EXPECT_EQ(listing.exitCode, 0) << listing.errors;
    EXPECT_EQ(FirstColumn(listing), c.names) << (c.arguments.empty() ? "" : c.arguments.back());
  }
}

TEST(TarvekDir, DirectoriesAreListedAsDirWithoutDotEntriesOrHiddenOnes) {
  TempDir dir;
  dir.MakeDirectory("top/Meine Müsik Sammlung");
  dir.MakeDirectory("top/sub.mod");
  dir.MakeDirectory("top/.git");
  SetModified(dir.WriteFile("top/song.mod", "12345"), kMarch1994);
  // The stamp comes last because nothing is put into sub.mod afterwards. The directory with the
  // long name gets no stamp, so its line is checked only by kind and ending.
  SetModified(dir.Join("top/sub.mod"), kMarch1994);
  const ProgramResult listing = RunTarvekDir({dir.Join("top")}, "/");
  EXPECT_EQ(listing.exitCode, 0) << listing.errors;
  const std::vector<std::string> lines = Lines(listing.output);
  ASSERT_EQ(lines.size(), 3u) << listing.output;
  EXPECT_TRUE(IsDirectoryLine(lines[0])) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("  Meine Müsik Sammlung")) << lines[0];
  EXPECT_EQ(lines[1], "SONG.MOD               5  03-07-1994  21:15  song.mod");
  EXPECT_EQ(lines[2], "SUB.MOD            <DIR>  03-07-1994  21:15  sub.mod");
  // A pattern matches directories as it matches files.
  EXPECT_EQ(FirstColumn(RunTarvekDir({dir.Join("top"), "*.MOD"}, "/")),
            (std::vector<std::string>{"SONG.MOD", "SUB.MOD"}));
}

// DIRECTORY as a host path first, else as tarvek takes a program path: short names, a drive,
// backslashes. The short names come from tarvek-dir's own listing.
TEST(TarvekDir, DirectoryIsAHostPathOrAProgramPathAsTarvekTakesIt) {
  TempDir dir;
  for (const char* directory : {"Meine Müsik Sammlung/Alte Sachen", "DEMO", "demo"}) {
    dir.MakeDirectory(directory);
  }
  dir.WriteFile("Meine Müsik Sammlung/Alte Sachen/old.mod", "x");
  dir.WriteFile("Meine Müsik Sammlung/new.mod", "x");
  // Two directories whose names differ only in case: neither keeps the name DEMO, each takes an
  // alias of its own.
  dir.WriteFile("DEMO/upper.mod", "x");
  dir.WriteFile("demo/lower.mod", "x");
  const std::vector<std::string> top = FirstColumn(RunTarvekDir({}, dir.path()));
  ASSERT_EQ(top.size(), 3u);
  // In the order of the host names' bytes: "DEMO", "Meine Müsik Sammlung", "demo".
  const std::string& upperDemo = top[0];
  ASSERT_TRUE(upperDemo.starts_with("DEMO~")) << upperDemo;
  const std::string& music = top[1];
  const std::string& lowerDemo = top[2];
  // "Alte Sachen" sorts before "new.mod", so the first name listed in the music directory is the
  // short name of that subdirectory.
  const std::string old = FirstColumn(RunTarvekDir({music}, dir.path())).front();
  // Nothing is put between the two parts, so the test counts on ProgramDirectory to end its result
  // in a separator.
  const std::string absolute = ProgramDirectory(dir.path()) + music;
  struct Case {
    std::string directory;
    std::string firstName;
  };
  // Each case is identified by the first name listed: old for the music directory, OLD.MOD for the
  // one below it, upperDemo for the top directory that ".." leads back to, and UPPER.MOD or
  // LOWER.MOD for the twins.
  const Case cases[] = {
      {"Meine Müsik Sammlung", old},
      {music, old},
      {absolute, old},
      {absolute + "\\", old},
      {absolute + "\\" + old, "OLD.MOD"},
      {"C:" + music + "/" + old, "OLD.MOD"},
      {music + "/..", upperDemo},
      // The host's directory wins where both readings name one.
      {"demo", "LOWER.MOD"},
      {"DEMO", "UPPER.MOD"},
      {upperDemo, "UPPER.MOD"},
      {lowerDemo, "LOWER.MOD"},
  };
  for (const Case& c : cases) {
    const ProgramResult listing = RunTarvekDir({c.directory}, dir.path());
    EXPECT_EQ(listing.exitCode, 0) << c.directory << ": " << listing.errors;
    const std::vector<std::string> names = FirstColumn(listing);
    EXPECT_EQ(names.empty() ? "" : names.front(), c.firstName) << c.directory;
  }
  // Neither reading names a directory: the host's answer.
  for (const std::string& directory :
       {absolute + "\\NOSUCH", music + "/NEW.MOD", std::string("A*")}) {
    // NEW.MOD does exist under its program path but is a file, and "A*" is not expanded in a
    // directory argument. Both get the same error as a name that is missing altogether.
    const ProgramResult run = RunTarvekDir({directory}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << directory;
    EXPECT_EQ(run.errors,
              "tarvek-dir: " + EscapedHostText(directory) + ": No such file or directory\n");
  }
}

TEST(TarvekDir, DeviceNameIsListedAsTheDeviceTarvekWouldRead) {
  TempDir dir;
  dir.WriteFile("con.mod", "x");
  const ProgramResult device = RunTarvekDir({dir.path(), "CON.MOD"}, "/");
  EXPECT_EQ(device.exitCode, 0);
  // The \1 bytes stand in the digit places of the date and time, which the test cannot know
  // beforehand; the rest of the line is fixed.
  EXPECT_TRUE(
      FitsPattern(device.output, "CON             <DEVICE>  \1\1-\1\1-\1\1\1\1  \1\1:\1\1\n"))
      << device.output;
  // The wildcard reaches the file itself, which is listed under an alias because its own name
  // would mean the device.
  const ProgramResult file = RunTarvekDir({dir.path(), "*.MOD"}, "/");
  EXPECT_TRUE(file.output.starts_with("CON~AL.MOD             1  ")) << file.output;
  EXPECT_TRUE(file.output.ends_with("  con.mod\n")) << file.output;
}

TEST(TarvekDir, ErrorsAreOneLineOnStandardErrorWithExitCodeOne) {
  TempDir dir;
  dir.WriteFile("song.mod", "x");
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  // Errors about DIRECTORY use the host's wording, while several about PATTERN use that of a DOS
  // program. A line feed in an argument is shown as \x0A so that the message stays on one line,
  // and "ABCDEFGHI" is refused for having nine letters before the dot.
  const Case cases[] = {
      {{"nosuch"}, "tarvek-dir: nosuch: No such file or directory\n"},
      {{"song.mod"}, "tarvek-dir: song.mod: Not a directory\n"},
      {{"new\nline"}, "tarvek-dir: new\\x0Aline: No such file or directory\n"},
      {{".", "A?.MOD"},
       "tarvek-dir: A?.MOD: '?' is no wildcard: tarvek shows its help pages for it; use '*'\n"},
      {{".", "a b.mod"},
       "tarvek-dir: a b.mod: tarvek cuts it at a blank: no file or directory has that name, "
       "blank and all\n"},
      {{".", "a+*.mod"}, "tarvek-dir: a+*.mod: Bad file name\n"},
      {{".", "ABCDEFGHI.MOD"}, "tarvek-dir: ABCDEFGHI.MOD: Bad file name\n"},
      {{".", "D:*.MOD"}, "tarvek-dir: D:*.MOD: Device unavailable\n"},
      {{".", "nosuch/*.MOD"}, "tarvek-dir: nosuch/*.MOD: Path not found\n"},
      {{"a", "b", "c"},
       "tarvek-dir: too many arguments: a directory and a pattern at most (quote the pattern, or "
       "the shell expands it)\n"},
      {{"-l"}, "tarvek-dir: unknown option '-l'\nTry 'tarvek-dir --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult run = RunTarvekDir(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.errors;
    EXPECT_EQ(run.errors, c.errors);
    // Nothing may reach standard output, so a script that reads the listing never takes part of an
    // error for an entry.
    EXPECT_EQ(run.output, "");
  }
}

TEST(TarvekDir, DirectoryNamedAfterTheOptionsEnd) {
  TempDir dir;
  dir.MakeDirectory("-x");
  dir.WriteFile("-x/song.mod", "x");
  // Without the "--", an argument that begins with a dash would be read as an option, as "-l" is
  // in the test of errors.
  const ProgramResult run = RunTarvekDir({"--", "-x"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(run.output.starts_with("SONG.MOD ")) << run.output;
}

// The directory as the user nobody meets it: unreadable, or below one that cannot be read.
TEST(TarvekDir, DirectoryTarvekCannotReadOrName) {
  TempDir dir;
  // The other user has to get through the temporary directory first; otherwise the runs would fail
  // here and not at the directories under test.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.MakeDirectory("unread");
  dir.MakeDirectory("locked/open");
  dir.WriteFile("unread/song.mod", "x");
  dir.WriteFile("locked/open/song.mod", "x");
  // Mode 0311 leaves other users the search bit alone: they can pass through the directory but not
  // list it. The files are written before this, while the tree still has its usual modes.
  ASSERT_EQ(::chmod(dir.Join("unread").c_str(), 0311), 0);
  ASSERT_EQ(::chmod(dir.Join("locked").c_str(), 0311), 0);
  RunOptions options;
  options.program = TARVEK_DIR_BINARY;
  options.prefix = kAsNobody;
  options.workingDirectory = dir.path();
  options.arguments = {"unread"};
  ProgramResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors, "tarvek-dir: unread: Path/File access error\n");
  // The directory "open" can be reached through "locked", but the entries of "locked" cannot be
  // read, and without them no short name for "open" can be worked out.
  options.arguments = {"locked/open"};
  run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors,
            "tarvek-dir: locked/open: tarvek cannot name this directory: one above it cannot be "
            "read\n");
}

TEST(TarvekDir, DirectoryTooDeepForTarvekStillTakesAnAbsolutePattern) {
  TempDir dir;
  // Each part is eight capitals, which fits eight-three as it stands, so no alias changes the
  // length. The loop adds 9 characters a pass and stops with the sum between 130 and 138, just
  // over the 129 that a path may have.
  std::string deep = "AAAAAAAA";
  while (ProgramDirectory(dir.path()).size() + deep.size() < 130) deep += "/AAAAAAAA";
  dir.MakeDirectory(deep);
  dir.WriteFile(deep + "/song.mod", "x");
  dir.WriteFile("top.mod", "x");
  const std::string path = ProgramDirectory(dir.Join(deep));
  const ProgramResult run = RunTarvekDir({deep}, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors, "tarvek-dir: " + deep + ": too deep for tarvek: its path " + path +
                            " has " + std::to_string(path.size()) +
                            " characters, and a path from the root holds at most 129\n");
  // The same directory is accepted here because the absolute pattern replaces it as the starting
  // point, so its length no longer matters.
  const ProgramResult absolute = RunTarvekDir({deep, dir.path() + "/*.MOD"}, dir.path());
  EXPECT_EQ(absolute.exitCode, 0) << absolute.errors;
  EXPECT_TRUE(absolute.output.starts_with("TOP.MOD ")) << absolute.output;
}

TEST(TarvekDir, HelpVersionAndAFailedWrite) {
  const ProgramResult help = RunTarvekDir({"--help"}, "/");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: tarvek-dir [DIRECTORY] [PATTERN]\n")) << help.output;
  // The option wins over the other argument: "nosuch" would be an error by itself, yet the help
  // text comes out unchanged.
  EXPECT_EQ(RunTarvekDir({"-h", "nosuch"}, "/").output, help.output);
  const ProgramResult version = RunTarvekDir({"--version"}, "/");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "tarvek-dir 1.2\n(c) 1994 by Quillmoor Software\n");

  RunOptions full;
  // The shell gets the program as $0 and its arguments as "$@". Because of exec, the exit code is
  // the program's own, and /dev/full makes writes to standard output fail with "No space left on
  // device" while standard error can still be captured.
  full.prefix = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
  full.program = TARVEK_DIR_BINARY;
  full.arguments = {"--version"};
  const ProgramResult failed = RunProgram(full);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.errors, "tarvek-dir: write error: No space left on device\n");
}

// What the manual page promises: printf '%b' turns a shown host name back into its bytes.
TEST(TarvekDir, EscapedHostNamesComeBackThroughPrintf) {
  TempDir dir;
  const std::vector<std::string> hostNames = {"bell\a.mod",      "back\\slash.mod",  "\xFF\xFE.mod",
                                              "csi\xC2\x9B.mod", "esc\x1B[31m.mod",  "x\x7F.mod",
                                              "\u202Edom.3pm",   "\u2067b\u2069.mod"};
  for (const std::string& name : hostNames) dir.WriteFile(name, "x");
  const ProgramResult listing = RunTarvekDir({dir.path()}, "/");
  ASSERT_EQ(listing.exitCode, 0);
  ExpectNothingRaw(listing.output);
  std::vector<std::string> restored;
  for (const std::string& line : Lines(listing.output)) {
    RunOptions printf;
    printf.program = "/usr/bin/printf";
    // The format "%b" adds no line end, so the output is exactly the restored name. The
    // subtraction turns a column counted from one into an offset.
    printf.arguments = {"%b", line.substr(kHostNameColumn - 1)};
    restored.push_back(RunProgram(printf).output);
  }
  std::vector<std::string> sorted = hostNames;
  // std::string compares its characters as unsigned bytes, so the name that starts with \xFF sorts
  // last, in line with the byte order of the listing.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(restored, sorted);
}

}  // namespace
}  // namespace tarvek::test
