// Tap targets: a layer people press must be big enough to hit.
#include <algorithm>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {

// The check applies only when a prototype link fires on a click-type trigger or on drag; a layer
// with no such link gets no issue.
void checkTarget(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  bool pressed = false;
  for (const Value& link : linksOf(layer.node)) {
    const std::string& trigger = link["trigger"].asString();
    if (isClickTrigger(trigger) || trigger == "drag") pressed = true;
  }
  if (!pressed) return;
  auto w = run.drawnWidth(layer), h = run.drawnHeight(layer);
  // Both drawn sizes must be known; if either is missing, nothing is compared.
  if (!w || !h) return;
  // On a phone the minimum is 44, elsewhere 24, and both sides must reach it.
  double least = run.tree.phone ? 44 : 24;
  if (*w >= least && *h >= least) return;
  std::string n = num(least);
  Issue issue = issueFor(layer, run.tree, "target",
                         "Tap target " + round2(*w) + " × " + round2(*h) + ": make it at least " +
                             n + " × " + n + (run.tree.phone ? " on a phone" : "") + ".",
                         false);
  // A grow fix is offered only when width and height are literal finite numbers. Each side is
  // raised to the minimum, so 30 × 50 on a phone becomes 44 × 50.
  auto ownW = literalNumber(layer.node["width"]), ownH = literalNumber(layer.node["height"]);
  if (ownW && ownH) {
    double gw = std::max(*ownW, least), gh = std::max(*ownH, least);
    issue.fix = Fix{"Grow to " + num(gw) + " × " + num(gh),
                    Value::object({{"width", Value(gw)}, {"height", Value(gh)}})};
  }
  add(out, layer, std::move(issue));
}

}  // namespace vexa::checks::detail
