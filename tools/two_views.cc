#include "tools/two_views.h"

#include <sys/vfs.h>

#include <set>

#include "tools/host_text.h"

namespace tarvek {
namespace {

// The f_type of statfs for a FUSE file system, fuseblk ones included (linux/magic.h).
constexpr decltype(statfs::f_type) kFuseSuperMagic = 0x65735546;

// What follows "may be two views of one file": where the files lie, and to look before removing
// any.
std::string ViewsReason(bool twoFuse) {
  return std::string(twoFuse ? ", on two FUSE file systems"
                             : ", on a FUSE file system and another") +
         ": a FUSE file system (a mirror, a union, a bind) can show one file under two "
         "identities; look before removing any";
}

}  // namespace

bool ViewCheck::OnFuse(const dos::HostEntry& file) {
  const auto [known, added] = fuseByDevice_.try_emplace(file.identity.device, false);
  if (added) {
    // A file system that cannot be asked counts as none of FUSE: the check only warns.
    struct statfs info {};
    known->second = ::statfs(file.path.c_str(), &info) == 0 && info.f_type == kFuseSuperMagic;
  }
  return known->second;
}

ViewCheck::Spread ViewCheck::SpreadOf(std::span<const dos::HostEntry* const> files) {
  std::set<uint64_t> fuseDevices;
  bool other = false;
  for (const dos::HostEntry* file : files) {
    if (OnFuse(*file)) {
      fuseDevices.insert(file->identity.device);
    } else {
      other = true;
    }
  }
  if (fuseDevices.size() > 1) return Spread::TwoFuse;
  if (fuseDevices.size() == 1 && other) return Spread::FuseAndOther;
  return Spread::OneKind;
}

std::optional<std::string> ViewCheck::PairWarning(const dos::HostEntry& a,
                                                  const dos::HostEntry& b) {
  const dos::HostEntry* const files[] = {&a, &b};
  const Spread spread = SpreadOf(files);
  if (spread == Spread::OneKind) return std::nullopt;
  return EscapedHostText(a.path) + " and " + EscapedHostText(b.path) +
         " may be two views of one file" + ViewsReason(spread == Spread::TwoFuse);
}

std::optional<std::string> ViewCheck::GroupWarning(const std::vector<dos::HostEntry>& group) {
  std::vector<const dos::HostEntry*> files;
  files.reserve(group.size());
  for (const dos::HostEntry& file : group) files.push_back(&file);
  const Spread spread = SpreadOf(files);
  if (spread == Spread::OneKind) return std::nullopt;
  return "the group of " + EscapedHostText(group.front().path) + " may hold two views of one file" +
         ViewsReason(spread == Spread::TwoFuse);
}

}  // namespace tarvek
