// Flows between screens: destructive actions that act at once, overlays that
// cannot be closed, screens far from the start, screens that cannot be left.
#include <deque>
#include <map>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// The three action names that put a screen up as an overlay. The unclosable-overlay pass collects
// their targets, and the dead-end pass counts them as a way to leave a screen.
bool isOverlayAction(const std::string& action) {
  return action == "open-overlay" || action == "swap-overlay" || action == "toggle-overlay";
}

// Case-insensitive whole-word prefix test. The label must begin with one of the words, and the
// next character, if there is one, must not be a letter or digit. With "delete", both "Delete
// item" and "delete" match, but "Deleted" does not because a 'd' follows.
bool startsWithWord(const std::string& label, const std::vector<std::string>& words) {
  std::string lower = js::lower(label);
  for (const auto& w : words)
    if (lower.rfind(w, 0) == 0 &&
        (lower.size() == w.size() || !std::isalnum(static_cast<unsigned char>(lower[w.size()]))))
      return true;
  return false;
}

// Builds a suggestion-level issue keyed by the link's uid and placed on the given screen. A link
// with an empty name is shown by its type instead.
Issue linkIssue(const LinkFact& fact, const Value& screen, std::string kind, std::string message) {
  Issue issue;
  issue.key = fact.uid;
  issue.screen = screen["uid"].asString();
  issue.name = fact.name.empty() ? fact.type : fact.name;
  issue.kind = std::move(kind);
  issue.message = std::move(message);
  issue.suggestion = true;
  return issue;
}

}  // namespace

// The first pass scans every link once. It flags destructive labels and fills the overlay,
// navigation and edge maps. Three later passes read those maps: unclosable overlays, distance from
// the flow starts, and dead ends. facts is indexed in step with run.screens, so each pass walks
// the screens by index.
void checkFlows(const DocumentRun& run, std::vector<Issue>& out) {
  // Maps uid to screen. The breadth-first search uses it to ignore edges whose target is not a
  // screen of this run.
  std::map<std::string, const Value*> screens;
  std::vector<std::shared_ptr<const ScreenFacts>> facts;
  for (const Value& s : run.screens) {
    screens[s["uid"].asString()] = &s;
    facts.push_back(screenFacts(s));
  }
  // Maps an overlay uid to every link that opens it. The pointers point into facts, which lives
  // for the whole function.
  std::map<std::string, std::vector<const LinkFact*>> overlayOpeners;
  // Self-links are left out of both this set and edges, so a screen that only navigates to itself
  // counts neither as reached nor as left.
  std::set<std::string> navigationTargets;
  std::map<std::string, std::set<std::string>> edges;
  for (std::size_t i = 0; i < run.screens.size(); ++i) {
    const Value& screen = run.screens[i];
    std::string uid = screen["uid"].asString();
    for (const LinkFact& link : facts[i]->links) {
      if (isOverlayAction(link.action) && !link.target.empty())
        overlayOpeners[link.target].push_back(&link);
      if (link.action == "navigate" && !link.target.empty() && link.target != uid) {
        navigationTargets.insert(link.target);
        edges[uid].insert(link.target);
      }
      // Only click-triggered, non-text links that navigate or go back are flagged. A "Delete" link
      // that opens an overlay is taken as already asking first.
      if (isClickTrigger(link.trigger) && link.type != "text" &&
          (link.action == "navigate" || link.action == "back") &&
          startsWithWord(link.label, {"delete", "remove", "discard", "erase"}))
        out.push_back(linkIssue(link, screen, "flow",
                                "\"" + link.label +
                                    "\" acts at once. Ask first (an overlay with Cancel), or "
                                    "offer Undo after it."));
    }
  }
  // Overlays nobody can close.
  for (std::size_t i = 0; i < run.screens.size(); ++i) {
    const Value& screen = run.screens[i];
    auto openers = overlayOpeners.find(screen["uid"].asString());
    if (openers == overlayOpeners.end()) continue;
    bool closes = false;
    // One opener with closeOnOutside is enough, because a click outside the overlay then closes
    // it.
    for (const LinkFact* link : openers->second) closes = closes || link->closeOnOutside;
    // Otherwise a link on the overlay screen itself must run close-overlay.
    for (const LinkFact& link : facts[i]->links) closes = closes || link.action == "close-overlay";
    if (closes) continue;
    out.push_back(documentIssue(screen, screen, "flow",
                                "This overlay has no close action and a click outside does not "
                                "close it. Add a close button.",
                                true));
  }
  // Steps from the flow starts.
  std::map<std::string, int> distance;
  std::deque<std::string> queue;
  // Every screen with at least one flow start is a source at distance 0. With several sources,
  // each screen ends up with its distance to the nearest start.
  for (std::size_t i = 0; i < run.screens.size(); ++i)
    if (!facts[i]->flows.empty()) {
      std::string uid = run.screens[i]["uid"].asString();
      distance[uid] = 0;
      queue.push_back(uid);
    }
  while (!queue.empty()) {
    std::string at = queue.front();
    queue.pop_front();
    for (const auto& next : edges[at])
      if (screens.count(next) && !distance.count(next)) {
        // FIFO order means a screen is first reached by a shortest path, so a distance, once set,
        // is never lowered.
        distance[next] = distance[at] + 1;
        queue.push_back(next);
      }
  }
  for (const Value& screen : run.screens) {
    auto d = distance.find(screen["uid"].asString());
    // Unreached screens have no distance and are skipped. Only screens more than 3 steps out are
    // reported: start → A → B → C → D puts D at 4.
    if (d == distance.end() || d->second <= 3) continue;
    out.push_back(documentIssue(screen, screen, "flow",
                                "This screen is " + num(d->second) +
                                    " steps from the start. Things people need often should be "
                                    "one or two steps away.",
                                true));
  }
  // Screens that can be reached but not left.
  for (std::size_t i = 0; i < run.screens.size(); ++i) {
    const Value& screen = run.screens[i];
    // Only screens that another screen navigates to are examined, so a screen nobody links to is
    // never called a dead end.
    if (!navigationTargets.count(screen["uid"].asString())) continue;
    bool leaves = false;
    // Navigate, back, any overlay action, open-url or scroll-to counts as a way out. close-overlay
    // alone does not.
    for (const LinkFact& link : facts[i]->links)
      leaves = leaves || link.action == "navigate" || link.action == "back" ||
               isOverlayAction(link.action) || link.action == "open-url" ||
               link.action == "scroll-to";
    if (leaves) continue;
    out.push_back(documentIssue(screen, screen, "flow",
                                "You can reach this screen but not leave it: no link goes back or "
                                "on. Add a back or close action.",
                                true));
  }
}

}  // namespace vexa::checks::detail
