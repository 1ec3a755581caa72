// Text contrast against what lies behind it, with a replacement colour that
// reaches the requirement: a text colour the file already uses when one
// passes, else the text colour made darker or lighter.
#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// The reference a text's fill is written as, or "".
std::string fillReference(const Value& fill) {
  // Only the last paint in the fill's list is looked at. An empty list, or a last paint whose text
  // is not a reference, gives the empty string.
  std::vector<Value> paints = paintList(fill);
  if (paints.empty()) return {};
  std::string text = solidPaintText(paints.back());
  return isReference(Value(text)) ? text : std::string();
}

}  // namespace

// Flags text whose weakest contrast against its backdrop is below what its size needs. When the
// fill is literal, it attaches a replacement fill as a fix.
void checkContrast(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const Value& node = layer.node;
  // Non-text layers, and text whose content trims to nothing, are skipped, since there are no
  // glyphs to measure.
  if (node["type"].asString() != "text" || js::trim(textContent(node)).empty()) return;
  // Text without a fill is drawn black.
  std::optional<Rgba> color =
      node.has("fill") ? solidFill(run, layer, node["fill"]) : Rgba{0, 0, 0, 1};
  // When the fill does not resolve to one solid colour, there is nothing to compare, so the check
  // stops.
  if (!color) return;
  // Opacity scales alpha only for the default black. numberFromResolved falls back to 1, so an
  // opacity that does not resolve leaves the alpha as it was.
  if (node.has("opacity") && !node.has("fill"))
    color->a *= numberFromResolved(run.resolved(layer, "opacity"), 1);
  auto backdrop = backdropOf(run, layer);
  if (!backdrop || backdrop->colors.empty()) return;
  double size = fontSizeOf(run, layer);
  double weight = weightOf(run.resolved(layer, "fontWeight"));
  // For example, 20 px at weight 400 is not large and needs 4.5:1, while 20 px at weight 700 is
  // large and needs 3:1.
  bool large = size >= 24 || (size >= 18.66 && weight >= 700);
  double needed = large ? 3 : 4.5;
  Rgba weakest;
  // The lowest ratio over every backdrop colour is used, so a gradient is judged by its worst
  // stop, which is written to weakest.
  double ratio = weakestContrast(*color, *backdrop, &weakest);
  // The 0.005 tolerance lets a ratio of 4.495 count as 4.5.
  if (ratio + 0.005 >= needed) return;
  std::string message =
      "Contrast " + fixed1(ratio) + ":1 on " + hex6(weakest) +
      (backdrop->gradient ? " (the gradient behind it, at its weakest stop)" : "") + ": " +
      (large ? "large " : "") + "text needs " + num(needed) + ":1.";
  // A fill written as a reference gets no fix. The message points at the variable instead, and the
  // replacement search below runs only for literal fills.
  std::string reference = fillReference(node["fill"]);
  // The message is empty for now and is set once the suggestion text is known.
  Issue issue = issueFor(layer, run.tree, "contrast", "", false);
  if (!reference.empty()) {
    message += " It uses " + reference + ": change the variable or pick another.";
  } else {
    std::string replacement;
    // The system's text colours are tried in the order the design system lists them. The first one
    // that passes against every backdrop colour, with the same tolerance, wins.
    for (const TextColor& used : run.system.textColors) {
      auto c = colorOf(used.color);
      if (c && weakestContrast(*c, *backdrop) + 0.005 >= needed) {
        // The colour's variable, written with a $, is preferred over the bare colour when the
        // design system names one.
        replacement = used.variable.empty() ? used.color : "$" + used.variable;
        break;
      }
    }
    // The target of needed + 0.05 (4.55 for body text) leaves margin above the threshold. If
    // lightnessFix finds nothing, there is no suggestion and no fix.
    if (replacement.empty())
      if (auto moved = lightnessFix(color->withAlpha(1), *backdrop, needed + 0.05))
        replacement = hex6(*moved);
    if (!replacement.empty()) {
      message += " Try " + replacement + ".";
      // The fix replaces the whole fill with the replacement string.
      issue.fix = Fix{"Use " + replacement, Value::object({{"fill", Value(replacement)}})};
    }
  }
  issue.message = std::move(message);
  add(out, layer, std::move(issue));
}

// Flags small text filled with literal, opaque #000 when every colour behind it is light. No fix
// is attached.
void checkPureBlack(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const Value& node = layer.node;
  if (node["type"].asString() != "text") return;
  std::vector<Value> paints = paintList(node["fill"]);
  if (paints.empty()) return;
  std::string text = solidPaintText(paints.back());
  // Referenced colours are left alone: only literal black is flagged.
  if (text.empty() || isReference(Value(text))) return;
  auto c = colorOf(text);
  // All three channels must be exactly 0, and the colour must be opaque. Near-black values pass.
  if (!c || c->r != 0 || c->g != 0 || c->b != 0 || !isOpaque(*c)) return;
  // At 24 px and above, text is not treated as body text here.
  if (fontSizeOf(run, layer) >= 24) return;
  auto backdrop = backdropOf(run, layer);
  if (!backdrop || backdrop->colors.empty()) return;
  // Every backdrop colour must have luminance above 0.2. One dark stop, such as in a gradient,
  // cancels the issue.
  for (const Rgba& bg : backdrop->colors)
    if (relativeLuminance(bg) <= 0.2) return;
  add(out, layer,
      issueFor(layer, run.tree, "text-style",
               "Pure black body text glares on a light background: a near-black reads softer.",
               true));
}

// Checks icons, field borders and borderless-filled button borders for 3:1 contrast against their
// backdrop. The branches are tried in order, so an input field is never judged as a button.
void checkNonTextContrast(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const Value& node = layer.node;
  const std::string& type = node["type"].asString();
  std::string what;
  std::optional<Rgba> color;
  bool literalIconFill = false;
  if (type == "icon") {
    what = "Icon";
    if (node.has("fill")) {
      color = solidFill(run, layer, node["fill"]);
      std::vector<Value> paints = paintList(node["fill"]);
      // A fix is offered later only when this is true, that is, when the last paint is not a
      // reference.
      literalIconFill = !paints.empty() && !isReference(Value(solidPaintText(paints.back())));
    } else {
      // The colour used when the icon has no fill: 17/255 on each channel, opaque.
      color = Rgba{17 / 255.0, 17 / 255.0, 17 / 255.0, 1};  // the icon's drawn default
    }
  } else if (node.has("stroke") && isInputField(node)) {
    what = "Field border";
    color = solidFill(run, layer, node["stroke"]);
  } else if (type == "frame" && node.has("stroke") && isClickable(node) &&
             !solidFill(run, layer, node["fill"])) {
    // This branch is reached only for clickable frames with a stroke whose fill does not resolve
    // to a solid colour.
    what = "Button border";
    color = solidFill(run, layer, node["stroke"]);
  } else {
    return;
  }
  // Strokes or fills that do not resolve to a solid colour, or that are fully transparent, are not
  // checked.
  if (!color || color->a <= 0) return;
  auto backdrop = backdropOf(run, layer);
  if (!backdrop || backdrop->colors.empty()) return;
  Rgba weakest;
  double ratio = weakestContrast(*color, *backdrop, &weakest);
  // The 3:1 requirement uses the same 0.005 tolerance as text contrast.
  if (ratio + 0.005 >= 3) return;
  Issue issue = issueFor(
      layer, run.tree, "non-text-contrast",
      what + " contrast " + fixed1(ratio) + ":1 on " + hex6(weakest) + ": it needs 3:1 to be seen.",
      false);
  // Field and button borders get a message only. The target of 3.05 keeps a margin above 3:1.
  if (type == "icon" && literalIconFill)
    if (auto moved = lightnessFix(color->withAlpha(1), *backdrop, 3.05))
      issue.fix = Fix{"Use " + hex6(*moved), Value::object({{"fill", Value(hex6(*moved))}})};
  add(out, layer, std::move(issue));
}

}  // namespace vexa::checks::detail
