// How a screen is decorated: heavy borders, flat floating cards, overlay
// backdrops, too many bordered boxes and too many looping animations.
#include <algorithm>
#include <cmath>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// A per-side width object gives its widest side, with missing sides counted as 0; for example,
// {top: 1, bottom: 3} gives 3. A plain value that does not resolve to a number counts as 1.
double strokeWidthOf(const Run& run, const Layer& layer) {
  Value w = run.resolved(layer, "strokeWidth");
  if (w.isObject()) {
    double most = 0;
    for (const char* side : {"top", "right", "bottom", "left"})
      most = std::max(most, numberFromResolved(w[side], 0));
    return most;
  }
  return numberFromResolved(w, 1);
}

// True only when the stroke resolves to a solid colour. Unlike checkBorder, alpha is not tested.
bool hasStroke(const Run& run, const Layer& layer) {
  return layer.node.has("stroke") && solidFill(run, layer, layer.node["stroke"]).has_value();
}

}  // namespace

void checkBorder(const Run& run, std::vector<Issue>& out) {
  for (const Layer& layer : run.tree.layers) {
    // Clickable frames are excluded, so button outlines are never called heavy.
    if (!layer.visible || layer.node["type"].asString() != "frame" || isClickable(layer.node) ||
        !layer.node.has("stroke"))
      continue;
    auto stroke = solidFill(run, layer, layer.node["stroke"]);
    // A fully transparent stroke draws nothing and is skipped.
    if (!stroke || stroke->a <= 0) continue;
    double width = strokeWidthOf(run, layer);
    // Both conditions must hold. A 2 px stroke with HSL lightness 0.2 is flagged, while a 1 px
    // stroke, or a stroke with lightness 0.3 or more, is not.
    if (width < 2 || hslOf(*stroke).l >= 0.3) continue;
    Issue issue = issueFor(layer, run.tree, "border",
                           "A " + num(width) +
                               " px dark border is heavy. A 1 px light line, or none, separates "
                               "more quietly.",
                           true);
    // The patch sets a single number, which replaces a per-side width object as a whole.
    issue.fix = Fix{"Set to 1 px", Value::object({{"strokeWidth", Value(1)}})};
    add(out, layer, std::move(issue));
  }
}

void checkFloating(const Run& run, std::vector<Issue>& out) {
  for (const Layer& layer : run.tree.layers) {
    const Value& node = layer.node;
    // Only visible, absolutely positioned frames with a fill and at least two children are treated
    // as cards.
    if (!layer.visible || node["type"].asString() != "frame" || !node["absolute"].asBool() ||
        !node.has("fill") || layer.children.size() < 2)
      continue;
    auto radius = run.number(layer, "cornerRadius");
    // Square-cornered frames, or frames with no resolvable radius, are skipped.
    if (!radius || *radius <= 0) continue;
    auto width = run.number(layer, "width");
    // Frames narrower than 120 are skipped, but a width that does not resolve does not skip the
    // frame.
    if (width && *width < 120) continue;
    bool shadow = false;
    // A single effect or a list is accepted. Any effect of type "shadow" counts, whatever its
    // other fields.
    for (const Value& e : paintList(node["effect"]))
      shadow = shadow || e["type"].asString() == "shadow";
    if (shadow) continue;
    Issue issue = issueFor(layer, run.tree, "floating",
                           "This card floats over the screen but has no shadow, so it looks flat "
                           "against what is under it.",
                           true);
    // The fix writes one outer shadow (offset y 8, blur 24, a translucent black) as the effect
    // value.
    issue.fix =
        Fix{"Add a soft shadow",
            Value::object(
                {{"effect",
                  Value::object({{"type", Value("shadow")},
                                 {"shadowType", Value("outer")},
                                 {"offset", Value::object({{"x", Value(0)}, {"y", Value(8)}})},
                                 {"blur", Value(24)},
                                 {"color", Value("#0000001f")}})}})};
    add(out, layer, std::move(issue));
  }
}

// Every layer is checked, visible or not, because links live in its prototype metadata.
void checkOverlayBackdrop(const Run& run, std::vector<Issue>& out) {
  for (const Layer& layer : run.tree.layers) {
    const Value& links = layer.node["metadata"]["prototype"]["links"];
    if (!links.isArray()) continue;
    // The fix carries a copy of the whole link list, with only the out-of-range backdrops
    // rewritten. Every other link stays as it was.
    Array patched = links.asArray();
    bool flagged = false;
    for (Value& link : patched) {
      const Value& overlay = link["overlay"];
      const std::string& action = link["action"].asString();
      // Only links that open, swap or toggle an overlay have a backdrop.
      if (action != "open-overlay" && action != "swap-overlay" && action != "toggle-overlay")
        continue;
      // Links are skipped when they have no string backdrop colour or when the background is
      // explicitly false.
      if (!overlay["backgroundColor"].isString() ||
          (overlay["background"].isBool() && !overlay["background"].asBool()))
        continue;
      auto c = colorOf(overlay["backgroundColor"].asString());
      // Colours that do not parse, and alphas already between 0.4 and 0.6, are left alone.
      if (!c || (c->a >= 0.4 && c->a <= 0.6)) continue;
      flagged = true;
      // The colour's RGB is kept and the alpha is set to hex 80, about 50%; for example, #000000cc
      // becomes #00000080.
      link = link.with("overlay", overlay.with("backgroundColor", Value(hex6(*c) + "80")));
    }
    if (!flagged) continue;
    Issue issue = issueFor(layer, run.tree, "overlay",
                           "The backdrop behind an overlay reads best at 40–60%: lighter and it "
                           "does not set the overlay apart, darker and the page disappears.",
                           true);
    const Value& metadata = layer.node["metadata"];
    // The fix rebuilds metadata.prototype with the patched links, while `with` keeps the other
    // metadata and prototype keys.
    issue.fix = Fix{
        "Set to 50%",
        Value::object({{"metadata", metadata.with("prototype", metadata["prototype"].with(
                                                                   "links", Value(patched)))}})};
    add(out, layer, std::move(issue));
  }
}

// Counts visible, non-root, non-clickable frames that have children and a solid stroke. More than
// 6 produces one screen-wide issue.
void checkBoxes(const Run& run, std::vector<Issue>& out) {
  int boxes = 0;
  for (const Layer& layer : run.tree.layers)
    if (layer.visible && layer.parent >= 0 && layer.node["type"].asString() == "frame" &&
        !layer.children.empty() && !isClickable(layer.node) && hasStroke(run, layer))
      ++boxes;
  if (boxes <= 6) return;
  // The issue is reported once, on the first layer of the tree.
  add(out, run.tree.layers[0],
      issueFor(run.tree.layers[0], run.tree, "boxes",
               num(boxes) +
                   " boxes with borders on one screen. Space and a background tone group things "
                   "more quietly than borders.",
               true));
}

// Counts visible layers whose motion, after normalizing against the theme's variables, loops.
// Three or more produce one issue on the first layer.
void checkMotionBudget(const Run& run, std::vector<Issue>& out) {
  int looping = 0;
  for (const Layer& layer : run.tree.layers) {
    // Layers whose motion is not an object are skipped before normalizing.
    if (!layer.visible || !layer.node["metadata"]["motion"].isObject()) continue;
    auto motion = normalizeMotion(layer.node["metadata"]["motion"], layer.theme->variables);
    if (motion && motion->loop) ++looping;
  }
  if (looping <= 2) return;
  add(out, run.tree.layers[0],
      issueFor(run.tree.layers[0], run.tree, "motion-budget",
               num(looping) +
                   " animations loop on this screen. One or two draw the eye; more compete for "
                   "it.",
               true));
}

}  // namespace vexa::checks::detail
