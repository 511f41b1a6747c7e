#include "run/comparison_pass.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/log_file.h"
#include "files/header_relation.h"
#include "files/module_header.h"
#include "files/normalize_path.h"
#include "run/end_run.h"
#include "run/header_read_ahead.h"
#include "run/same_file.h"

namespace tarvek {
namespace {

constexpr int kProgressRow = 3;
constexpr int kSourceRow = 6;
constexpr int kTitleRow = 7;
constexpr int kComparingRow = 9;
constexpr int kFirstReportRow = 12;
// In same-directory mode the findings roll down the screen and start again at row 12.
constexpr int kReportRowWrap = 22;
constexpr int kTextColumn = 5;

// A header that begins on a cache line is compared in whole lines.
constexpr std::size_t kCacheLine = 64;

constexpr std::string_view kTwelveSpaces = "            ";
constexpr std::string_view kEightSpaces = "        ";
constexpr std::string_view kTwentySpaces = "                    ";

class Pass {
 public:
  // The directories are normalised once: a header is then read by a full path, for which
  // normalising asks the system nothing, not even the current directory.
  Pass(const RunSetup& setup, const NameList& sourceNames, int sourceCount,
       const NameList& compareNames, int compareCount)
      : setup_(setup),
        sourceDirectory_(NormalizePath(setup.asTyped.sourcePath).path),
        compareDirectory_(NormalizePath(setup.asTyped.comparePath).path),
        compareFullPath_(setup.comparePath),
        headers_(
            PassFiles{sourceDirectory_, ListedNames(sourceNames, sourceCount), compareDirectory_,
                      ListedNames(compareNames, compareCount), setup.sameDirectory},
            [this] { AbortOnKey(); }) {}

  // The pass in the order of its reads (PassReads): each source file's own header, then those
  // of the compare files it is compared with. The keyboard is polled after every comparison,
  // and after the last one of each source file.
  void Run(NameList& sourceNames, int sourceCount, const NameList& compareNames) {
    while (const std::optional<FileKey> file = headers_.NextFile()) {
      if (file->source) {
        BeginSource(sourceNames.slots[file->number], file->number, sourceCount);
      } else {
        ShowComparing(compareNames.slots[file->number]);
      }
      const PassRead read = headers_.Next();
      if (read.file.source) {
        sourceHeader_ = *read.header;
        Row(kTitleRow, {"Track Title:  ", TitleOf(sourceHeader_), kTwelveSpaces});
      } else {
        Compare(*read.header);
        AbortOnKey();
      }
      if (read.endsRow) AbortOnKey();
    }
  }

 private:
  // A directory followed by a listed name, in a path that already begins with the directory:
  // only the name is copied for each comparison.
  static const std::string& WithName(std::string& path, const std::string& directory,
                                     std::string_view name) {
    path.resize(directory.size());
    path.append(name);
    return path;
  }

  // Source file i: its number, and its full path from now on in its slot of the list.
  void BeginSource(std::string& slot, int i, int sourceCount) {
    ShowProgress(i, sourceCount);
    slot.insert(0, setup_.sourcePath);
    source_ = &slot;
    Row(kSourceRow, {"Source File:  ", slot, kTwelveSpaces});
  }

  void ShowComparing(const std::string& name) {
    Row(kComparingRow, {"Comparing..:  ", WithName(compareFullPath_, setup_.comparePath, name),
                        kEightSpaces, kTwelveSpaces});
  }

  void Compare(const ModuleHeader& compareHeader) {
    if (const std::optional<FindingKind> kind = Classify(*source_, compareHeader)) {
      ShowFinding(*kind, *source_, compareFullPath_);
    }
  }

  // The path a header was read by: the normalised directory and the listed name of the path
  // as shown.
  static std::string ReadPath(const std::string& directory, std::string_view shown,
                              std::string_view shownDirectory) {
    return directory + std::string(shown.substr(shownDirectory.size()));
  }

  // The names of list slots 1 to count, in slots 1 to count.
  static std::vector<std::string> ListedNames(const NameList& list, int count) {
    return {list.slots.begin(), list.slots.begin() + count + 1};
  }

  static std::string_view TitleOf(const ModuleHeader& header) {
    return {reinterpret_cast<const char*>(header.data()), kTitleLength};
  }

  // One positioned print statement: every item joined, the last one ending the line.
  static void Row(int row, std::initializer_list<std::string_view> items) {
    MoveCursor(row, kTextColumn);
    const std::string_view* last = items.end() - 1;
    for (const std::string_view* item = items.begin(); item != last; ++item) {
      PrintItem(kScreenChannel, *item, Separator::Join);
    }
    PrintItem(kScreenChannel, *last, Separator::EndLine);
  }

  static void ShowProgress(int i, int sourceCount) {
    MoveCursor(kProgressRow, kTextColumn);
    PrintItem(kScreenChannel, "Processing matching source file number:  ", Separator::Join);
    PrintItem(kScreenChannel, static_cast<int16_t>(i), Separator::Join);
    PrintItem(kScreenChannel, " of ", Separator::Join);
    PrintItem(kScreenChannel, static_cast<int16_t>(sourceCount), Separator::EndLine);
  }

  std::optional<FindingKind> Classify(const std::string& source,
                                      const ModuleHeader& compareHeader) {
    if (setup_.sameDirectory && source == compareFullPath_) return std::nullopt;
    const std::optional<FindingKind> kind = HeaderRelation(sourceHeader_, compareHeader);
    // A file is never its own duplicate, however its directory was written. The paths are
    // only resolved for a pair that would be a finding, which keeps this off the common path;
    // they are those the headers were read by, whose directories were normalised as typed.
    if (kind &&
        SameFileAsWritten(ReadPath(sourceDirectory_, source, setup_.sourcePath),
                          ReadPath(compareDirectory_, compareFullPath_, setup_.comparePath))) {
      return std::nullopt;
    }
    return kind;
  }

  void ShowFinding(FindingKind kind, std::string_view source, std::string_view compare) {
    const bool duplicate = kind == FindingKind::Duplicate;
    bool& ownFlag = duplicate ? duplicatesHeaderShown_ : possibleHeaderShown_;
    bool& otherFlag = duplicate ? possibleHeaderShown_ : duplicatesHeaderShown_;
    if (setup_.sameDirectory) {
      ++reportRow_;
      if (reportRow_ == kReportRowWrap) reportRow_ = kFirstReportRow;
    }
    if (!ownFlag) {
      Row(reportRow_, {duplicate ? "DUPLICATES:" : "POSSIBLE DUPLICATES:", kEightSpaces});
      ownFlag = true;
      otherFlag = false;
    }
    Row(reportRow_ + 1, {source, "  ", compare});
    // Logged in both modes; in different directories the finding still waits, logged first so
    // that a run ended during the wait keeps it in the log.
    const bool logged = !setup_.logName.empty();
    if (logged) LogFinding(kind, source, compare);
    if (logged && setup_.sameDirectory) return;
    Row(reportRow_ + 2, {"Press any key . . . "});
    // The wait drops the reads made ahead when it waits (SetBeforeUserActs): the user may change
    // files meanwhile. A key that came while the log's commit stayed out, before the wait was
    // shown, ends the run as one typed between comparisons.
    if (!WaitForKey()) AbortOnKey();
    Row(reportRow_ + 2, {kTwentySpaces});
  }

  void AbortOnKey() {
    if (PollKey().empty()) return;
    SoundBell();
    PrintItem(kScreenChannel, "Key Press Detected ... Program Ended", Separator::EndLine);
    MoveCursor(kEndRow, 1);
    EndRun();
  }

  const RunSetup& setup_;
  const std::string sourceDirectory_;   // the source directory normalised, as its files are read
  const std::string compareDirectory_;  // and the compare directory
  int reportRow_ = kFirstReportRow;
  bool duplicatesHeaderShown_ = false;
  bool possibleHeaderShown_ = false;
  alignas(kCacheLine) ModuleHeader sourceHeader_{};
  const std::string* source_ = nullptr;  // the source file's full path, in its list slot
  std::string compareFullPath_;          // the compare path as shown and logged
  HeaderReadAhead headers_;
};

}  // namespace

void ComparisonPass(const RunSetup& setup, NameList& sourceNames, int sourceCount,
                    const NameList& compareNames, int compareCount) {
  Pass(setup, sourceNames, sourceCount, compareNames, compareCount)
      .Run(sourceNames, sourceCount, compareNames);
}

}  // namespace tarvek
