// The review as the editor runs it: the runner's records in, Keep and Revert
// out through the editor's commit, and the texts of the Agent button.
#include <algorithm>
#include <chrono>

#include "editor/checks/checks.h"
#include "editor/review/review.h"
#include "editor/shell/shell.h"

namespace vexa::review {

namespace {

// Supplies the default clock as wall-clock milliseconds since the epoch, which matches what Clock
// promises.
double systemNow() {
  using namespace std::chrono;
  return static_cast<double>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// A set that lists no pages counts as being on every page. Otherwise `page` must appear in its
// list exactly.
bool onPage(const ChangeSet& set, const std::string& page) {
  if (set.pages.empty()) return true;
  for (const std::string& p : set.pages)
    if (p == page) return true;
  return false;
}

// The checks run on the screens that hold a call's layers. Without the
// canvas's layout, so that `before` and the current document are checked
// alike (checks that need drawn sizes use the layers' numeric ones).
std::vector<checks::Issue> editorChecks(const Value& document, const Libraries& libraries,
                                        const std::vector<std::string>& screens) {
  // No screens means none of the call's layers were found in the document, so the checker is not
  // run and no issues are reported.
  if (screens.empty()) return {};
  checks::CheckOptions options;
  options.screens = screens;
  return checks::checkDocument(document, libraries, options);
}

}  // namespace

// An empty clock falls back to systemNow. The checker stays editorChecks until setChecker replaces
// it.
AgentReview::AgentReview(Editor& editor, Clock clock)
    : editor_(editor),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      checker_(editorChecks) {}

void AgentReview::changeSet(const script::ChangeSet& change) {
  // A change stamped with time 0 takes the clock's time instead. The sets list holds at most
  // kSetsKept sets, so recording can push out old ones. The caches below are keyed by set key, so
  // their entries for sets no longer found are dropped.
  sets_.record(change.tabId, change.label, change.time ? change.time : now(), change.before,
               change.after);
  // What was kept for sets that are gone goes with them.
  auto gone = [this](std::uint64_t key) { return sets_.find(key) == nullptr; };
  std::erase_if(beforeIssues_, [&](const auto& entry) { return gone(entry.first); });
  std::erase_if(currentIssues_, [&](const auto& entry) { return gone(entry.first); });
  std::erase_if(fixedCounts_, [&](const FixedCount& f) { return gone(f.key); });
}

void AgentReview::activity(const script::Activity& activity) {
  // The label and time are updated for every report, even one that changed nothing, so working()
  // and the button text follow the agent while it only reads.
  lastLabel_ = activity.label;
  lastCall_ = now();
  // The listener runs before the early return, so the canvas hears about every report, including
  // empty ones.
  if (activityListener_) activityListener_(activity, editor_.activeTabId());
  if (activity.created == 0 && activity.changes == 0 && activity.deleted == 0) return;
  Call call;
  // The front of the deque is the newest set, so the call is tied to the most recently recorded
  // set, or to 0 when there is none.
  call.key = sets_.sets().empty() ? 0 : sets_.sets().front().key;
  call.time = lastCall_;
  call.tabId = editor_.activeTabId();
  call.label = activity.label.empty() ? "Edit" : activity.label;
  call.created = activity.created;
  call.changed = activity.changes;
  call.deleted = activity.deleted;
  call.ids = activity.changed;
  // Calls are kept newest first. Once there are more than kCallsKept (30), the oldest are dropped
  // from the back.
  calls_.push_front(std::move(call));
  while (calls_.size() > kCallsKept) calls_.pop_back();
}

const Value* AgentReview::documentOf(const std::string& tabId) const {
  const Tab* tab = editor_.findTab(tabId);
  return tab ? &tab->doc : nullptr;
}

std::vector<Status> AgentReview::statusesOf(const ChangeSet& set) const {
  const Value* doc = documentOf(set.tabId);
  // When the tab is gone, every change reads Pending. There is still one status per change, so
  // callers that index by change stay aligned.
  if (!doc) return std::vector<Status>(set.changes.size(), Status::Pending);
  return statuses(set, *doc);
}

Listing AgentReview::listing() const {
  Listing out;
  const std::string page = editor_.currentPage();
  for (const ChangeSet& set : sets_.sets()) {
    if (!editor_.findTab(set.tabId)) continue;  // a closed tab's sets are gone
    // Only the active tab's sets on the current page are listed. Sets of other open tabs or pages
    // are counted in `others`, and sets of closed tabs are neither listed nor counted.
    if (set.tabId == editor_.activeTabId() && onPage(set, page))
      out.sets.push_back(&set);
    else
      ++out.others;
  }
  return out;
}

std::size_t AgentReview::needingReview() const {
  std::size_t n = 0;
  // needsReview gives a bool, so each set that needs review adds one.
  for (const ChangeSet* set : listing().sets) n += needsReview(*set, statusesOf(*set));
  return n;
}

void AgentReview::keep(std::uint64_t key) {
  ChangeSet* set = sets_.find(key);
  if (!set) return;
  // Nothing is kept when the tab's document is gone, because keeping needs the current statuses.
  if (const Value* doc = documentOf(set->tabId)) sets_.keep(key, *doc);
}

void AgentReview::keepAll() {
  // Only the listed sets (active tab, current page) are kept. Sets on other pages or tabs are left
  // as they are.
  for (const ChangeSet* set : listing().sets)
    if (needsReview(*set, statusesOf(*set))) keep(set->key);
}

std::string AgentReview::revert(std::uint64_t key,
                                const std::optional<std::set<std::string>>& chosen) {
  ChangeSet* set = sets_.find(key);
  // Returns an empty notice and shows no toast when the set or its tab no longer exists.
  if (!set || !editor_.findTab(set->tabId)) return "";
  // The tab is switched first because the revert reads editor_.active() and commits to it.
  if (editor_.activeTabId() != set->tabId) editor_.switchTab(set->tabId);
  Reverted reverted = review::revert(*set, editor_.active().doc, chosen);
  // The document is committed only when something was taken back, so a no-op adds no undo step.
  // The toast still shows, as Success only when nothing was skipped.
  if (reverted.count > 0) editor_.commit(reverted.document, "Revert agent edit");
  std::string notice = revertNotice(reverted);
  editor_.showToast(notice, reverted.skipped.empty() ? Toast::Kind::Success : Toast::Kind::Info);
  return notice;
}

AgentReview::CallIssues AgentReview::issuesOf(const ChangeSet& set, bool withFixed) {
  CallIssues out;
  const Tab* tab = editor_.findTab(set.tabId);
  if (!tab) return out;
  std::vector<Status> now = statuses(set, tab->doc);
  // A set with no Pending change gets all-zero CallIssues and no checker run.
  if (std::find(now.begin(), now.end(), Status::Pending) == now.end()) return out;
  const Libraries none;
  const Libraries& libraries = tab->libraries ? *tab->libraries : none;
  const std::vector<std::string> layers = changedLayers(set);

  Checked& current = currentIssues_[set.key];
  // The current document's issues are cached per set. They are re-checked only when the tab's
  // document is no longer the one last checked.
  if (!current.document.sameAs(tab->doc)) {
    current.issues = checker_(tab->doc, libraries, screensHolding(layers, tab->doc));
    current.document = tab->doc;
  }
  for (const checks::Issue* issue : issuesOn(set, current.issues)) {
    ++out.remaining;
    // An issue's layer is its key up to the first "/". Each layer is listed once, in the order its
    // first issue appears.
    std::string layer = issue->key.substr(0, issue->key.find('/'));
    if (std::find(out.layers.begin(), out.layers.end(), layer) == out.layers.end())
      out.layers.push_back(layer);
  }
  // Without withFixed no new count is computed. A count already made for this exact document is
  // reused, otherwise fixed stays 0.
  if (!withFixed) {
    // A count made earlier for this very document still holds.
    for (const FixedCount& f : fixedCounts_)
      if (f.key == set.key && f.document.sameAs(tab->doc)) out.fixed = f.fixed;
    return out;
  }
  for (const FixedCount& f : fixedCounts_)
    if (f.key == set.key && f.document.sameAs(tab->doc)) {
      out.fixed = f.fixed;
      return out;
    }
  // Issues of `before` are computed once per set, since `before` never changes.
  auto before = beforeIssues_.find(set.key);
  if (before == beforeIssues_.end())
    before =
        beforeIssues_
            .emplace(set.key, checker_(set.before, libraries, screensHolding(layers, set.before)))
            .first;
  out.fixed = fixedBy(set, before->second, current.issues);
  // Counts are kept newest first, and past kFixedCountsKept (50) the oldest are dropped.
  fixedCounts_.push_front({set.key, tab->doc, out.fixed});
  while (fixedCounts_.size() > kFixedCountsKept) fixedCounts_.pop_back();
  return out;
}

std::optional<Value> AgentReview::before(std::uint64_t key) {
  ChangeSet* set = sets_.find(key);
  if (!set) return std::nullopt;
  return set->before;
}

bool AgentReview::working() const {
  // lastCall_ starts at -1e18, so nothing counts as working before the first call. Example: a last
  // call at 10000 ms means working until now reaches 14000.
  return now() - lastCall_ < kWorkingMs;
}

bool AgentReview::buttonVisible() const {
  if (!listing().sets.empty()) return true;
  for (const Call& call : calls_)
    if (call.tabId == editor_.activeTabId()) return true;
  return false;
}

std::string AgentReview::buttonLabel() const {
  // The call's own label shows only while working. Otherwise the label falls back to "Agent".
  if (working() && !lastLabel_.empty()) return lastLabel_;
  return "Agent";
}

std::string AgentReview::buttonTooltip() const {
  if (working()) return lastLabel_.empty() ? "Agent: working" : "Agent: " + lastLabel_;
  return "Review what the agent changed";
}

std::string AgentReview::emptyText() const {
  // Other sets existing means there are edits, just not on this page.
  if (listing().others > 0) return "No agent edits on this page.";
  return "No agent edits yet. Ctrl+Z undoes an agent call like any edit.";
}

std::string AgentReview::othersText() const {
  std::size_t n = listing().others;
  if (n == 0) return "";
  // For example, n = 2 gives "2 more calls on other pages or files."
  return std::to_string(n) + " more " + (n == 1 ? "call" : "calls") + " on other pages or files.";
}

}  // namespace vexa::review
