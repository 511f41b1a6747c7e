#include "run/help_pages.h"

#include <span>
#include <string>

#include "console/console.h"
#include "run/end_run.h"

namespace tarvek {
namespace {

// One row of a page: the spaces in front of the text and after it belong to the row.
struct HelpLine {
  int leading = 0;
  // Views a string literal, which lives as long as the program, so the constexpr tables own no
  // memory.
  std::string_view text;
  int trailing = 0;
};

// The row after the title line; the title is row 1 of both pages.
constexpr HelpLine kPageOne[] = {
    {0, "", 0},
    {0, "Usage:  TARVEK  sourcename.mod comparename.mod name.log", 0},
    {0, "", 0},
    {16, "sourcename.mod   by itself causes the program to", 0},
    {33, "check only the files that match that", 0},
    {33, "spec.  For example TARVEK C:\\A*.MOD", 0},
    {33, "compares all A*.MOD files in C:\\", 0},
    {0, "", 0},
    {17, "comparename.mod this is file spec to compare the sourcename.mod", 0},
    {33, "file spec against.  For example", 2},
    {33, "TARVEK C:\\A*.MOD C:\\HOLD\\A*.MOD", 0},
    {0, "", 0},
    {22, "name.log   is the name of the file that you want to log", 0},
    {33, "findings to.  If a log file is used, then", 0},
    {33, "the comparename.mod specification must be", 1},
    {33, "included.", 1},
    {0, "", 0},
    {0, "TARVEK reads file names that match the sourcename.mod specification.", 0},
    {0, "It then compares the first 4096 bytes of that file(s) to all of the", 1},
    {0, "files that match the comparename.MOD specification.", 0},
    {0, "", 0},
};

// One row shorter than kPageOne, which needs no filler row because ShowPage clears the screen
// first.
constexpr HelpLine kPageTwo[] = {
    {0, "", 0},
    // The terms of distribution.
    {0, "TARVEK is shareware.  You may copy it and hand it on to others freely, as long", 0},
    {0, "as every file of it goes along unchanged and nothing is asked for it beyond the", 0},
    {0, "cost of the disk.  You may try it for thirty days; if you keep using it after", 0},
    {0, "that, you are asked to register it.", 0},
    {0, "", 0},
    // The request for support, leading to the address.
    {0, "If TARVEK has found duplicates that saved you disk space, please support its", 0},
    {0, "further work with a registration fee of $10, or whatever you feel it is worth,", 0},
    {0, "and send your comments and wishes for the next version to:", 0},
    {0, "", 0},
    {10, "Quillmoor Software", 0},
    {10, "P.O. Box 00000", 0},
    {10, "Nowhere Junction, Imaginaria 00000", 0},
    {0, "", 0},
    {0, "", 0},
    // The disclaimer.
    {0, "TARVEK COMES WITH NO WARRANTY OF ANY KIND, STATED OR IMPLIED, THAT IT WILL SUIT", 0},
    {0, "YOUR PURPOSE OR WORK WITHOUT FAULT.  THE MAKER TAKES NO RESPONSIBILITY FOR ANY", 0},
    {0, "LOSS OR DAMAGE TO FILES, DISKS, EQUIPMENT OR BUSINESS THAT MAY COME FROM USING", 0},
    {0, "IT OR FROM BEING UNABLE TO USE IT.  CHECK EVERY FILE THAT TARVEK REPORTS BEFORE", 0},
    {0, "YOU DELETE IT: YOU USE THIS PROGRAM ENTIRELY AT YOUR OWN RISK.", 0},
};

void ShowPage(std::string_view titleLine, std::span<const HelpLine> rows) {
  ClearScreen();
  PrintItem(kScreenChannel, titleLine, Separator::EndLine);
  for (const HelpLine& row : rows) {
    // The parentheses matter: braces would prefer the initializer-list constructor and take the
    // count for a character. Neither count may be negative, as it converts to an unsigned length.
    // The row {33, "included.", 1} gives 33 + 9 + 1 = 43 characters.
    std::string line(row.leading, ' ');
    line.append(row.text);
    line.append(row.trailing, ' ');
    PrintItem(kScreenChannel, line, Separator::EndLine);
  }
}

}  // namespace

void ShowHelp(std::string_view titleLine) {
  ShowPage(titleLine, kPageOne);
  // The help pages come before any log is opened: no commit comes before the wait.
  (void)WaitForKey();
  ShowPage(titleLine, kPageTwo);
  EndRun();
}

}  // namespace tarvek
