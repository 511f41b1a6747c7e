/*
 * Finds the pairs in two rounds on one pool of workers. ScanTrees walks the paths and posts header
 * reads while the walk goes on; when all are done, CandidateGroups gathers the files with equal
 * body digests, and each group is posted to PairsOfGroup. InOrder then merges the outcomes into
 * one sorted list. Files are passed on as pointers into result.walk, so the walk has to stay in
 * place as long as the pairs are used.
 */
#include "tools/tree_scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <unordered_map>

#include "tools/header_scan.h"
#include "tools/scan_workers.h"

namespace tarvek {
namespace {

// Files read by one task: enough that handing them over costs little beside their opens.
constexpr std::size_t kReadBatch = 256;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Told for a file that is gone in either round; it does not count as trouble.
constexpr std::string_view kVanished = "vanished before it was read: skipped";

struct Candidate {
  BodyDigest body;
  FileRef ref;
};

// The files whose header bodies share a digest, each in order and each file once: a file met
// under several paths stands under the first.
std::vector<std::vector<FileRef>> CandidateGroups(const TreeWalk& walk) {
  std::vector<Candidate> candidates;
  candidates.reserve(walk.filesListed());
  for (const ScanDirectory& directory : walk.directories()) {
    for (const ScanFile& file : directory.files) {
      if (file.state == ReadState::Read) candidates.push_back({file.body, {&directory, &file}});
    }
  }
  // Brings equal digests together but leaves the order among them open, which is why each group is
  // sorted again below.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.body < b.body; });
  std::vector<std::vector<FileRef>> groups;
  for (std::size_t first = 0; first < candidates.size();) {
    std::size_t end = first + 1;
    while (end < candidates.size() && candidates[end].body == candidates[first].body) ++end;
    // A digest that only one file has can give no pair. Digests D D E F F give the groups 0 to 2
    // and 3 to 5, and E is dropped.
    if (end - first > 1) {
      std::vector<FileRef> group;
      for (std::size_t i = first; i < end; ++i) group.push_back(candidates[i].ref);
      // Has to come before the erasing, which keeps the first file met of each identity. Two hard
      // links to one file leave only the earlier, and a group of one is then dropped.
      std::sort(group.begin(), group.end(), ComesBefore);
      std::set<dos::FileIdentity> met;
      std::erase_if(group,
                    [&met](const FileRef& r) { return !met.insert(r.file->identity).second; });
      if (group.size() > 1) groups.push_back(std::move(group));
    }
    first = end;
  }
  return groups;
}

// The pairs of every group in one list, by their files' order.
std::vector<ScanPair> InOrder(std::vector<GroupPairs>& outcomes) {
  std::vector<FileRef> files;
  std::vector<ScanPair> pairs;
  for (GroupPairs& outcome : outcomes) {
    for (const ScanPair& pair : outcome.pairs) {
      files.push_back(pair.a);
      files.push_back(pair.b);
    }
    pairs.insert(pairs.end(), outcome.pairs.begin(), outcome.pairs.end());
    outcome.pairs = {};
  }
  std::sort(files.begin(), files.end(), ComesBefore);
  std::unordered_map<const ScanFile*, std::size_t> rank;
  // A file in several pairs keeps the rank of its first entry: a, a, b, c give 0, 1 and 2. Sorting
  // the pairs then compares numbers instead of calling ComesBefore.
  for (const FileRef& file : files) rank.try_emplace(file.file, rank.size());
  std::sort(pairs.begin(), pairs.end(), [&rank](const ScanPair& x, const ScanPair& y) {
    const std::size_t xa = rank[x.a.file];
    const std::size_t ya = rank[y.a.file];
    return xa != ya ? xa < ya : rank[x.b.file] < rank[y.b.file];
  });
  return pairs;
}

}  // namespace

void ScanTrees(const std::vector<std::string>& paths, const WalkOptions& options, int workers,
               const ScanReporter& reporter, ScanResult& result) {
  // The counters, like outcomes below, are declared outside the pool's block because the workers
  // write to them.
  std::atomic<std::size_t> read{0};
  std::atomic<std::size_t> paired{0};
  TreeWalk& walk = result.walk;
  walk = TreeWalk(options);
  const auto progress = [&] { reporter.progress(walk.filesListed(), read, paired); };
  const auto note = [&](std::string_view path, std::string_view reason, bool trouble) {
    result.trouble = result.trouble || trouble;
    reporter.note(path, reason, trouble);
  };
  std::vector<GroupPairs> outcomes;
  {
    ScanWorkers pool(workers);
    walk.Walk(
        paths,
        [&](ScanDirectory& directory) {
          // 600 files make three tasks: 0 to 256, 256 to 512 and 512 to 600. The bounds are
          // captured by value as they change with the loop; the directory is captured by
          // reference, so it must not move while the walk goes on.
          for (std::size_t first = 0; first < directory.files.size(); first += kReadBatch) {
            const std::size_t last = std::min(first + kReadBatch, directory.files.size());
            pool.Post([&directory, first, last, &options, &read] {
              ReadHeaders(directory, first, last, options.follow, read);
            });
          }
          progress();
        },
        [&](const WalkTrouble& trouble) { note(trouble.path, trouble.reason, true); });
    // The workers set the files' states, so nothing below may read them before this wait is over.
    pool.Wait(kProgressInterval, progress);
    for (const ScanDirectory& directory : walk.directories()) {
      for (const ScanFile& file : directory.files) {
        if (file.state == ReadState::Vanished) note(directory.PathOf(file), kVanished, false);
        if (file.state == ReadState::Failed) {
          note(directory.PathOf(file), std::strerror(file.error), true);
        }
      }
    }
    const std::vector<std::vector<FileRef>> groups = CandidateGroups(walk);
    // Sized before any task is posted: each task writes only its own slot, so no lock is needed
    // and no slot moves.
    outcomes.resize(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
      pool.Post([&, g] {
        outcomes[g] = PairsOfGroup(groups[g], options.follow);
        // Relaxed is enough, as the count only feeds the progress line.
        paired.fetch_add(outcomes[g].pairs.size(), std::memory_order_relaxed);
      });
    }
    // The tasks refer to groups, which is destroyed before the pool at the end of this block, so
    // they have to be finished here.
    pool.Wait(kProgressInterval, progress);
  }
  for (const GroupPairs& outcome : outcomes) {
    for (const GroupTrouble& trouble : outcome.troubles) {
      const bool vanished = trouble.error == ENOENT;
      note(trouble.file.Path(), vanished ? kVanished : std::strerror(trouble.error), !vanished);
    }
  }
  result.pairs = InOrder(outcomes);
}

}  // namespace tarvek
