// Screens laid over each other on the canvas.
#include <algorithm>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {

// Compares top-level frames on the canvas using the laid-out bounds, and does nothing when there
// are none. Frames switched off, or without a bounds entry, take no part.
void checkOverlap(const DocumentRun& run, std::vector<Issue>& out) {
  if (!run.bounds) return;
  struct Placed {
    const Value* node;
    Box box;
    std::string page;
  };
  std::vector<Placed> placed;
  for (const Value& top : run.document["children"].asArray()) {
    if (top["type"].asString() != "frame") continue;
    if (top["enabled"].isBool() && !top["enabled"].asBool()) continue;
    auto it = run.bounds->find(top["uid"].asString());
    if (it == run.bounds->end()) continue;
    placed.push_back({&top, it->second, pageOf(run.document, top)});
  }
  // Overlap must exceed 8 both across and down. A frame spanning x 0–400 against one spanning
  // 395–800 shares only 5, so it is not counted.
  constexpr double kInside = 8;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    std::vector<const Placed*> under;
    // Each frame is compared only with earlier frames on its page. A pair is therefore reported
    // once, on the later frame, which names the first earlier one and counts the rest.
    for (std::size_t j = 0; j < i; ++j) {
      if (placed[j].page != placed[i].page) continue;
      const Box& a = placed[i].box;
      const Box& b = placed[j].box;
      double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
      double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
      if (w > kInside && h > kInside) under.push_back(&placed[j]);
    }
    if (under.empty()) continue;
    const Value& top = *placed[i].node;
    if (keepsAll(top) || deliberateOf(top).has("overlap")) continue;
    std::string other = (*under[0]->node)["name"].asString();
    if (other.empty()) other = "another screen";
    Issue issue = documentIssue(
        top, top, "overlap",
        "Overlaps \"" + other + "\"" +
            (under.size() > 1 ? " and " + num(static_cast<double>(under.size() - 1)) + " more"
                              : "") +
            " on the canvas.",
        false);
    // An unnamed frame is labelled by its uid in the issue.
    if (top["name"].asString().empty()) issue.name = top["uid"].asString();
    out.push_back(std::move(issue));
  }
}

}  // namespace vexa::checks::detail
