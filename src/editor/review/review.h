// The review of agent edits: every committed agent run kept as a change set
// (the document before and after), each change's status against the document
// on show, keeping a call, reverting a whole call or chosen changes while
// leaving alone what was edited since, and the texts the review shows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"
#include "editor/checks/checks.h"
#include "editor/script/script.h"

namespace vexa {
class Editor;
}

namespace vexa::review {

enum class ChangeKind { Added, Deleted, Edited, Document };

struct Change {
  std::string id;  // the layer's uid, or "document"
  ChangeKind kind = ChangeKind::Edited;
  std::string name;
  bool props = false;             // edited: the layer's own fields differ
  bool moved = false;             // edited: it stands elsewhere
  std::vector<std::string> keys;  // document: the top-level fields that differ
};

// The changes from `before` to `after`, in the order the comparison finds
// them (the document change last).
std::vector<Change> compareDocuments(const Value& before, const Value& after);

enum class Status { Pending, Reverted, Changed };

struct ChangeSet {
  std::uint64_t key = 0;
  std::string tabId;
  std::string label;
  double time = 0;  // milliseconds since 1970
  Value before;
  Value after;
  std::vector<Change> changes;
  std::vector<std::string> pages;
  std::optional<std::set<std::string>> reviewed;  // kept change ids
};

// One status per change of `set`, against `current`.
std::vector<Status> statuses(const ChangeSet& set, const Value& current);

struct Reverted {
  Value document;  // the current document with the changes taken back
  std::size_t count = 0;
  std::vector<std::string> skipped;  // names of the changes left alone
};
// Takes back the set's pending changes (or only `chosen`, with the moves
// inside added or deleted layers that go with them) from `current`.
Reverted revert(const ChangeSet& set, const Value& current,
                const std::optional<std::set<std::string>>& chosen = std::nullopt);

// ---------------------------------------------------------------------------
// The list of sets: newest first, at most 10.

inline constexpr std::size_t kSetsKept = 10;

class ChangeSets {
 public:
  // Nothing is recorded when the comparison finds no change. The new set's key.
  std::optional<std::uint64_t> record(const std::string& tabId, const std::string& label,
                                      double time, const Value& before, const Value& after);
  const std::deque<ChangeSet>& sets() const { return sets_; }
  ChangeSet* find(std::uint64_t key);
  // Marks the set's pending changes as kept.
  void keep(std::uint64_t key, const Value& current);
  // Keeps every set that needs review.
  void keepAll(const Value& current);
  // The sets of a closed tab are neither listed nor counted.
  void dropTab(const std::string& tabId);

 private:
  std::deque<ChangeSet> sets_;
  std::uint64_t next_ = 1;
};

// A set needs review while it has a pending change that was not kept.
bool needsReview(const ChangeSet& set, const std::vector<Status>& statuses);

// ---------------------------------------------------------------------------
// Texts

// "Added", "Deleted", "Changed", "Moved" or "Changed and moved".
std::string changeLabel(const Change& change);
// "" (pending), "Reverted" or "Edited since".
std::string statusLabel(Status status);
// "Reverted N change(s)" or "Nothing to revert", then ". Not reverted, edited
// since: " and the first three skipped names when some were skipped.
std::string revertNotice(const Reverted& reverted);
// "just now", "N s ago", "N min ago", "N h ago".
std::string timeText(double ageMs);
// "${time} · N change(s)" and " · Reverted", " · Kept" or " · N left".
std::string setMeta(const ChangeSet& set, const std::vector<Status>& statuses, double now);
// "Agents: fixed N, K issue(s) on what it changed"; "" when both are 0.
std::string issuesLine(std::size_t fixed, std::size_t remaining);
// "N thing(s)": the number and the word, with an "s" unless N is 1.
std::string counted(std::size_t n, const std::string& word);

// ---------------------------------------------------------------------------
// Issues of a call

// The layers the issues of a set are counted on: the added and edited ones.
std::vector<std::string> changedLayers(const ChangeSet& set);
// The top-level layers holding `layers` in `document`, in the order found.
std::vector<std::string> screensHolding(const std::vector<std::string>& layers,
                                        const Value& document);
// The issues (suggestions left out) whose layer, the key up to its first "/",
// is one of the set's changed layers.
std::vector<const checks::Issue*> issuesOn(const ChangeSet& set,
                                           const std::vector<checks::Issue>& current);
// The issues on the set's changed layers in `before` that are gone from
// `current` (compared by key and kind).
std::size_t fixedBy(const ChangeSet& set, const std::vector<checks::Issue>& before,
                    const std::vector<checks::Issue>& current);

// ---------------------------------------------------------------------------
// The editor's review of agent edits

// One entry of the calls list.
struct Call {
  std::uint64_t key = 0;
  double time = 0;
  std::string tabId;
  std::string label;
  std::size_t created = 0, changed = 0, deleted = 0;
  std::vector<std::string> ids;
};
inline constexpr std::size_t kCallsKept = 30;
// The agent counts as working this long after its last call.
inline constexpr double kWorkingMs = 4000;

// What the popover lists: the active tab's sets on the page on show (or with
// no pages), newest first, and how many other sets there are.
struct Listing {
  std::vector<const ChangeSet*> sets;
  std::size_t others = 0;
};

// The runner's recorder: keeps every committed run's change set and the
// activity of the calls, and carries out Keep and Revert on the editor.
class AgentReview final : public script::EditRecorder {
 public:
  using Clock = std::function<double()>;  // milliseconds since 1970
  explicit AgentReview(Editor& editor, Clock clock = {});

  void changeSet(const script::ChangeSet& change) override;
  void activity(const script::Activity& activity) override;
  // Told of every activity report with the tab it concerns (the canvas's
  // activity display).
  using ActivityListener =
      std::function<void(const script::Activity& activity, const std::string& tabId)>;
  void onActivity(ActivityListener listener) { activityListener_ = std::move(listener); }
  // A layer began to glow: the agent counts as working a while longer.
  void glowed() { lastCall_ = now(); }

  // The design checks the issue counts run: the issues of `document` on the
  // top-level layers `screens`. The editor's checks unless told otherwise.
  using Checker = std::function<std::vector<checks::Issue>(
      const Value& document, const Libraries& libraries, const std::vector<std::string>& screens)>;
  void setChecker(Checker checker) { checker_ = std::move(checker); }
  struct CallIssues {
    std::size_t fixed = 0, remaining = 0;
    std::vector<std::string> layers;  // of the remaining issues, each once
  };
  // For a set with pending changes: the issues on what it changed and, with
  // `withFixed` (the set is expanded), how many it fixed. Nothing for a set
  // without pending changes.
  CallIssues issuesOf(const ChangeSet& set, bool withFixed);

  Listing listing() const;
  // Against the document of the set's tab.
  std::vector<Status> statusesOf(const ChangeSet& set) const;
  // The listed sets that need review.
  std::size_t needingReview() const;
  void keep(std::uint64_t key);
  void keepAll();
  // Reverts the set (or the chosen changes) in its tab, as one undo step, and
  // shows and returns the notice.
  std::string revert(std::uint64_t key,
                     const std::optional<std::set<std::string>>& chosen = std::nullopt);
  // The document before the call, for holding to see it.
  std::optional<Value> before(std::uint64_t key);

  // The top bar's Agent button.
  bool buttonVisible() const;
  std::string buttonLabel() const;
  std::string buttonTooltip() const;
  bool working() const;
  // "No agent edits on this page." or "No agent edits yet. Ctrl+Z undoes an
  // agent call like any edit."
  std::string emptyText() const;
  // "N more call(s) on other pages or files."; "" for none.
  std::string othersText() const;

  const std::deque<Call>& calls() const { return calls_; }
  ChangeSets& sets() { return sets_; }
  double now() const { return clock_(); }

 private:
  const Value* documentOf(const std::string& tabId) const;
  Editor& editor_;
  Clock clock_;
  ChangeSets sets_;
  std::deque<Call> calls_;
  std::string lastLabel_;
  double lastCall_ = -1e18;
  ActivityListener activityListener_;
  Checker checker_;
  // Issue lists by set key: of `before` (which never changes), and of the
  // current document the last time they were asked for.
  std::map<std::uint64_t, std::vector<checks::Issue>> beforeIssues_;
  struct Checked {
    Value document;
    std::vector<checks::Issue> issues;
  };
  std::map<std::uint64_t, Checked> currentIssues_;
  struct FixedCount {
    std::uint64_t key;
    Value document;
    std::size_t fixed;
  };
  std::deque<FixedCount> fixedCounts_;  // at most kFixedCountsKept
};

inline constexpr std::size_t kFixedCountsKept = 50;

}  // namespace vexa::review
