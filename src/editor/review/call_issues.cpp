// How many design-check issues a call fixed and how many sit on what it
// changed.
#include <algorithm>
#include <set>

#include "document/document.h"
#include "editor/review/review.h"

namespace vexa::review {

namespace {

// The layer an issue is about: its key up to the first "/" (a layer seen
// inside an instance counts for the instance).
std::string layerOf(const checks::Issue& issue) {
  return issue.key.substr(0, issue.key.find('/'));
}

}  // namespace

std::vector<std::string> changedLayers(const ChangeSet& set) {
  std::vector<std::string> out;
  for (const Change& c : set.changes)
    if (c.kind == ChangeKind::Added || c.kind == ChangeKind::Edited) out.push_back(c.id);
  return out;
}

std::vector<std::string> screensHolding(const std::vector<std::string>& layers,
                                        const Value& document) {
  std::vector<std::string> out;
  for (const std::string& uid : layers) {
    auto found = findNode(document["children"], uid);
    if (!found) continue;
    std::string top = found->path.substr(0, found->path.find('/'));
    if (std::find(out.begin(), out.end(), top) == out.end()) out.push_back(top);
  }
  return out;
}

std::vector<const checks::Issue*> issuesOn(const ChangeSet& set,
                                           const std::vector<checks::Issue>& current) {
  std::vector<std::string> layers = changedLayers(set);
  std::set<std::string> changed(layers.begin(), layers.end());
  std::vector<const checks::Issue*> out;
  for (const checks::Issue& issue : current)
    if (!issue.suggestion && changed.count(layerOf(issue))) out.push_back(&issue);
  return out;
}

std::size_t fixedBy(const ChangeSet& set, const std::vector<checks::Issue>& before,
                    const std::vector<checks::Issue>& current) {
  std::vector<std::string> layers = changedLayers(set);
  std::set<std::string> changed(layers.begin(), layers.end());
  std::set<std::pair<std::string, std::string>> now;
  for (const checks::Issue& issue : current)
    if (!issue.suggestion) now.emplace(issue.key, issue.kind);
  // One count per issue that was there: the same key and kind found twice
  // (two themes, two messages) is still one issue gone.
  std::set<std::pair<std::string, std::string>> gone;
  for (const checks::Issue& issue : before)
    if (!issue.suggestion && changed.count(layerOf(issue)) && !now.count({issue.key, issue.kind}))
      gone.emplace(issue.key, issue.kind);
  return gone.size();
}

}  // namespace vexa::review
