// The sets of the recent agent calls: recording, keeping and capping.
#include <algorithm>

#include "document/document.h"
#include "editor/review/review.h"
#include "editor/review/review_internal.h"

namespace vexa::review {

namespace {

// Collects the pages that a set's layer changes fall on, each page once and in order of first
// appearance. Document changes have no layer and are passed over. A deleted layer is looked up in
// `before` because it is gone from `after`. A layer found in neither is skipped.
std::vector<std::string> pagesOf(const ChangeSet& set) {
  std::vector<std::string> pages;
  for (const Change& c : set.changes) {
    if (c.kind == ChangeKind::Document) continue;
    const Value& doc = c.kind == ChangeKind::Deleted ? set.before : set.after;
    auto found = findNode(doc["children"], c.id);
    if (!found) continue;
    // The page of the top-level layer that holds it.
    std::string top = found->path.substr(0, found->path.find('/'));
    auto topLayer = findNode(doc["children"], top);
    std::string page = topLayer ? pageOf(doc, topLayer->node) : pageOf(doc, found->node);
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
  }
  return pages;
}

}  // namespace

// Returns nullopt and stores nothing when the two documents do not differ. Otherwise the set gets
// the next key from the counter, and "Agent edit" stands in for an empty label.
std::optional<std::uint64_t> ChangeSets::record(const std::string& tabId, const std::string& label,
                                                double time, const Value& before,
                                                const Value& after) {
  ChangeSet set;
  set.changes = compareDocuments(before, after);
  if (set.changes.empty()) return std::nullopt;
  set.key = next_++;
  set.tabId = tabId;
  set.label = label.empty() ? "Agent edit" : label;
  set.time = time;
  set.before = before;
  set.after = after;
  set.pages = pagesOf(set);
  // At the cap, one set is dropped before the new one goes in. Sets are held newest first, so
  // searching from rbegin finds the oldest set that has `reviewed`. `std::next(...).base()` turns
  // that reverse iterator into a forward one on the same element.
  if (sets_.size() >= kSetsKept) {
    // The oldest kept set goes first, else the oldest.
    auto oldestKept = std::find_if(sets_.rbegin(), sets_.rend(),
                                   [](const ChangeSet& s) { return s.reviewed.has_value(); });
    if (oldestKept != sets_.rend())
      sets_.erase(std::next(oldestKept).base());
    else
      sets_.pop_back();
  }
  // The newest set always stands at the front.
  sets_.push_front(std::move(set));
  return sets_.front().key;
}

ChangeSet* ChangeSets::find(std::uint64_t key) {
  for (ChangeSet& s : sets_)
    if (s.key == key) return &s;
  return nullptr;
}

// Merges the ids of the changes still pending against `current` into any earlier `reviewed` set.
// `reviewed` is set even when nothing is pending, and an unknown key does nothing.
void ChangeSets::keep(std::uint64_t key, const Value& current) {
  ChangeSet* set = find(key);
  if (!set) return;
  std::vector<Status> now = statuses(*set, current);
  std::set<std::string> kept = set->reviewed.value_or(std::set<std::string>{});
  for (std::size_t i = 0; i < set->changes.size(); ++i)
    if (now[i] == Status::Pending) kept.insert(set->changes[i].id);
  set->reviewed = std::move(kept);
}

// Only sets that still need review are kept. `keep` looks each one up again by its key.
void ChangeSets::keepAll(const Value& current) {
  for (ChangeSet& s : sets_)
    if (needsReview(s, statuses(s, current))) keep(s.key, current);
}

void ChangeSets::dropTab(const std::string& tabId) {
  sets_.erase(std::remove_if(sets_.begin(), sets_.end(),
                             [&](const ChangeSet& s) { return s.tabId == tabId; }),
              sets_.end());
}

}  // namespace vexa::review
