// A rounded child in the corner of a rounded parent: its corner should follow
// the parent's, less the padding between them.
#include <algorithm>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// The child sitting at the parent's padded top-left corner, or -1.
int cornerChild(const Run& run, const Layer& parent, double top, double left) {
  // Finds the first child that sits at the padded top-left corner. In layout "none", the child's x
  // and y (0 when unset) must equal left and top exactly. In stacked layouts, absolute children
  // are skipped, and only the first flow child is judged.
  const std::string layout = layoutOf(parent.node);
  for (int index : parent.children) {
    const Layer& child = run.tree.layers[index];
    if (layout == "none" || child.node["absolute"].asBool()) {
      if (layout != "none") continue;
      auto x = run.number(child, "x"), y = run.number(child, "y");
      if (x.value_or(0) == left && y.value_or(0) == top) return index;
      continue;
    }
    // In a grid, the first flow child ends the search with no corner child.
    if (layout == "grid") return -1;
    std::string align = parent.node["alignItems"].asString();
    std::string justify = parent.node["justifyContent"].asString();
    bool startAlign = align.empty() || align == "start" || align == "stretch";
    bool startJustify = justify.empty() || justify == "start" || justify == "between";
    // The first flow child is in the corner only when cross alignment is start or stretch (or
    // unset), main alignment is start or between (or unset), and the stack is not reversed.
    return startAlign && startJustify && !parent.node["reverseStack"].asBool() ? index : -1;
  }
  return -1;
}

}  // namespace

// For each rounded frame, the child in its top-left corner should have radius r minus padding. The
// smaller of top and left padding is used. Example: r 24 with padding 8/12 gives 16. A child of 18
// on a 100×40 box is flagged (18 > 17 and 18 < 20), while a child of 20 on the same box is already
// a pill and passes.
void checkNestedRadius(const Run& run, std::vector<Issue>& out) {
  for (const Layer& parent : run.tree.layers) {
    if (parent.node["type"].asString() != "frame" || parent.children.empty()) continue;
    auto r = run.number(parent, "cornerRadius");
    if (!r || *r <= 0) continue;
    std::vector<Value> sides = paddingSides(run.resolved(parent, "padding"));
    double top = sides.empty() ? 0 : numberFromResolved(sides[0], 0);
    // Padding sides are read with top first and left fourth. When no padding resolves, both count
    // as 0.
    double left = sides.empty() ? 0 : numberFromResolved(sides[3], 0);
    int index = cornerChild(run, parent, top, left);
    if (index < 0) continue;
    const Layer& child = run.tree.layers[index];
    // A corner child that comes from an instance is skipped when its parent does not.
    if (child.inInstance && !parent.inInstance) continue;
    auto c = literalNumber(child.node["cornerRadius"]);
    auto w = run.drawnWidth(child), h = run.drawnHeight(child);
    if (!c || !w || !h) continue;
    double padding = std::min(top, left);
    // The fitting radius never goes below 0, even when padding exceeds the parent's radius.
    double fitting = std::max(0.0, *r - padding);
    // A radius within 1 above the fitting value is tolerated. A radius of at least half the
    // shorter side is a fully rounded end, and is also left alone.
    if (!(*c > fitting + 1 && *c < std::min(*w, *h) / 2)) continue;
    Issue issue = issueFor(child, run.tree, "radius",
                           "Its radius " + num(*c) + " is too round inside a parent with radius " +
                               num(*r) + " and padding " + num(padding) +
                               ": the corners do not follow each other. Use " + num(fitting) + ".",
                           false);
    issue.fix =
        Fix{"Set radius to " + num(fitting), Value::object({{"cornerRadius", Value(fitting)}})};
    add(out, child, std::move(issue));
  }
}

}  // namespace vexa::checks::detail
