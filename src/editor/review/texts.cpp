// The texts the review shows.
#include <cmath>

#include "base/js.h"
#include "editor/review/review.h"

namespace vexa::review {

// Any count other than 1 takes the plural, so 0 gives "0 changes".
std::string counted(std::size_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string changeLabel(const Change& change) {
  switch (change.kind) {
    case ChangeKind::Added:
      return "Added";
    case ChangeKind::Deleted:
      return "Deleted";
    case ChangeKind::Document:
      return "Changed";
    case ChangeKind::Edited:
      break;
  }
  // An edited layer that moved with no property change reads "Moved".
  if (change.moved && !change.props) return "Moved";
  if (change.moved) return "Changed and moved";
  return "Changed";
}

// A pending change shows no label. The trailing return covers values outside the enum.
std::string statusLabel(Status status) {
  switch (status) {
    case Status::Pending:
      return "";
    case Status::Reverted:
      return "Reverted";
    case Status::Changed:
      return "Edited since";
  }
  return "";
}

// Lists at most three skipped names and marks the rest with "…". For example, count 2 and skipped
// [A,B,C,D] give "Reverted 2 changes. Not reverted, edited since: A, B, C…".
std::string revertNotice(const Reverted& reverted) {
  std::string text =
      reverted.count > 0 ? "Reverted " + counted(reverted.count, "change") : "Nothing to revert";
  if (!reverted.skipped.empty()) {
    text += ". Not reverted, edited since: ";
    for (std::size_t i = 0; i < reverted.skipped.size() && i < 3; ++i)
      text += (i ? ", " : "") + reverted.skipped[i];
    if (reverted.skipped.size() > 3) text += "…";
  }
  return text;
}

// Under 10 s reads "just now". Under a minute, seconds are truncated, so 45900 gives "45 s ago".
// Minutes and hours go through js::round, so 130000 gives "2 min ago".
std::string timeText(double ageMs) {
  if (ageMs < 10000) return "just now";
  if (ageMs < 60000) return std::to_string(static_cast<long>(ageMs / 1000)) + " s ago";
  if (ageMs < 3600000) return js::numberToString(js::round(ageMs / 60000)) + " min ago";
  return js::numberToString(js::round(ageMs / 3600000)) + " h ago";
}

// With nothing pending the set reads "Reverted". With every pending change kept it reads "Kept".
// When only some changes are pending and one is unkept, it shows the count, so 5 changes with 3
// pending read "… · 3 left".
std::string setMeta(const ChangeSet& set, const std::vector<Status>& statuses, double now) {
  std::string text = timeText(now - set.time) + " · " + counted(set.changes.size(), "change");
  std::size_t pending = 0, keptPending = 0;
  for (std::size_t i = 0; i < set.changes.size() && i < statuses.size(); ++i) {
    if (statuses[i] != Status::Pending) continue;
    ++pending;
    if (set.reviewed && set.reviewed->count(set.changes[i].id)) ++keptPending;
  }
  if (pending == 0) return text + " · Reverted";
  if (keptPending == pending) return text + " · Kept";
  if (pending < set.changes.size() && needsReview(set, statuses))
    return text + " · " + std::to_string(pending) + " left";
  return text;
}

// Empty when both counts are 0. For example, 2 and 1 give "Agents: fixed 2, 1 issue on what it
// changed".
std::string issuesLine(std::size_t fixed, std::size_t remaining) {
  if (fixed == 0 && remaining == 0) return "";
  std::string text = "Agents: ";
  if (fixed > 0) text += "fixed " + std::to_string(fixed);
  if (fixed > 0 && remaining > 0) text += ", ";
  if (remaining > 0) text += counted(remaining, "issue") + " on what it changed";
  return text;
}

}  // namespace vexa::review
