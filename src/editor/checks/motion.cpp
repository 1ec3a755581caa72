// Interface motion timing, and interactions that only work by dragging.
#include <algorithm>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// The range is inclusive, so exactly 100 or 500 passes.
bool outside(double ms) {
  return ms < 100 || ms > 500;
}

}  // namespace

// Gathers every out-of-range time on the layer into one patched copy of its metadata, so a single
// fix corrects the motion and all the transitions together.
void checkMotion(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const Value& metadata = layer.node["metadata"];
  if (!metadata.isObject()) return;
  bool flagged = false;
  Value patched = metadata;
  if (metadata["motion"].isObject()) {
    auto motion = normalizeMotion(metadata["motion"], layer.theme->variables);
    // Looping motion and motion triggered by load or scroll are exempt. Clamping turns 800 ms into
    // 500 and 50 ms into 100.
    if (motion && !motion->loop && motion->trigger != "load" && motion->trigger != "scroll" &&
        outside(motion->duration)) {
      flagged = true;
      patched = patched.with(
          "motion",
          metadata["motion"].with("duration", Value(std::clamp(motion->duration, 100.0, 500.0))));
    }
  }
  const Value& prototype = metadata["prototype"];
  if (prototype["links"].isArray()) {
    Array links = prototype["links"].asArray();
    bool changed = false;
    for (Value& link : links) {
      const Value& transition = link["transition"];
      // Links without a transition object, and instant transitions, are skipped.
      if (!transition.isObject() || transition["type"].asString() == "instant") continue;
      double duration =
          numberFromResolved(resolveValue(transition["duration"], layer.theme->variables), 300);
      // A missing duration counts as 300, which is in range, so only a given duration can be
      // flagged.
      if (!transition.has("duration")) duration = 300;
      if (!outside(duration)) continue;
      link = link.with("transition",
                       transition.with("duration", Value(std::clamp(duration, 100.0, 500.0))));
      changed = true;
    }
    if (changed) {
      flagged = true;
      patched = patched.with("prototype", prototype.with("links", Value(std::move(links))));
    }
  }
  if (!flagged) return;
  Issue issue = issueFor(layer, run.tree, "motion",
                         "Interface motion reads best at 100–500 ms: shorter looks like a jump, "
                         "longer makes people wait.",
                         true);
  issue.fix = Fix{"Set to 100–500 ms", Value::object({{"metadata", patched}})};
  add(out, layer, std::move(issue));
}

// Reports a layer with at least one drag-triggered link and no click-triggered link. Unlike most
// flow and grouping checks, it is not a suggestion.
void checkDrag(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  bool drag = false, click = false;
  for (const Value& link : linksOf(layer.node)) {
    const std::string& trigger = link["trigger"].asString();
    drag = drag || trigger == "drag";
    click = click || isClickTrigger(trigger);
  }
  if (!drag || click) return;
  add(out, layer,
      issueFor(layer, run.tree, "drag",
               "It works only by dragging. Add a click link that does the same, for people who "
               "cannot drag.",
               false));
}

}  // namespace vexa::checks::detail
