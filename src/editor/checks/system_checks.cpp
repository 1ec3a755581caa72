// The per-layer checks against the file's own design system: spacing, font
// sizes, fonts and weights, colours, radii, shadows, icon sizes, and the text
// style advice that goes with them.
#include <algorithm>
#include <cmath>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

constexpr const char* kSnapLabel = "Snap to the system";

// Every fix that moves a value onto the design system shares this label.
Fix snapFix(Value patch) {
  return Fix{kSnapLabel, std::move(patch)};
}

// A linear scan that keeps the earlier index on ties, because the comparison is strict: for values
// {400, 600} and v = 500 it returns 400. An empty list gives no value.
std::optional<double> nearestIn(const std::vector<double>& values, double v) {
  if (values.empty()) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t i = 1; i < values.size(); ++i)
    if (std::abs(values[i] - v) < std::abs(values[best] - v)) best = i;
  return values[best];
}

}  // namespace

// Only frames are checked, and only when the spacing scale is usable. Gap and each padding entry
// are checked on their own. Any value snapToScale returns a snap for is reported and patched, and
// both findings go into one issue with one combined patch.
void checkSpacing(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const Value& node = layer.node;
  if (node["type"].asString() != "frame" || !run.system.spacing.usable()) return;
  const Scale& scale = run.system.spacing;
  std::vector<std::string> parts;
  Object patch;
  if (auto gap = literalNumber(node["gap"]))
    if (auto snap = snapToScale(scale, *gap)) {
      parts.push_back("gap " + num(*gap) + " (use " + num(snap->value) + ")");
      patch.set("gap", snap->patchValue);
    }
  const Value& padding = node["padding"];
  std::vector<Value> sides = paddingSides(padding);
  if (!sides.empty()) {
    std::vector<std::string> off, use;
    // seen only removes duplicates from the message: padding [5, 5, 5, 5] is listed once as "5",
    // but every entry is still replaced in the patch.
    std::vector<double> seen;
    Array replaced;
    // Patch in the form the padding was written in.
    Array written = padding.isArray() ? padding.asArray() : Array{padding};
    bool changed = false;
    for (Value& side : written) {
      auto v = literalNumber(side);
      // Entries that are not literal numbers, such as references, stay as written and are not
      // reported.
      if (!v) continue;
      auto snap = snapToScale(scale, *v);
      if (!snap) continue;
      if (std::find(seen.begin(), seen.end(), *v) == seen.end()) {
        seen.push_back(*v);
        off.push_back(num(*v));
        use.push_back(num(snap->value));
      }
      side = snap->patchValue;
      changed = true;
    }
    if (changed) {
      parts.push_back("padding " + join(off, "/") + " (use " + join(use, "/") + ")");
      // A single written value is unwrapped again, so the patch keeps the shape of the original
      // property.
      patch.set("padding", padding.isArray() ? Value(written) : written[0]);
    }
  }
  if (parts.empty()) return;
  // The parts read, for example, "gap 13 (use 12) and padding 5 (use 4)", and capitalizeFirst
  // turns the leading "gap" into "Gap".
  Issue issue = issueFor(layer, run.tree, "spacing",
                         capitalizeFirst(join(parts, " and ")) + ": not on the spacing scale (" +
                             joinNumbers(scale.value, ", ") + ").",
                         false);
  issue.fix = snapFix(Value(std::move(patch)));
  add(out, layer, std::move(issue));
}

void checkTypeScale(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  if (layer.node["type"].asString() != "text") return;
  auto size = literalNumber(layer.node["fontSize"]);
  if (!size) return;
  // A size that gets no snap from the type scale raises nothing.
  auto snap = snapToScale(run.system.type, *size);
  if (!snap) return;
  Issue issue =
      issueFor(layer, run.tree, "type-scale",
               "Font size " + num(*size) + " is not one of the file's font sizes (" +
                   joinNumbers(run.system.type.value, ", ") + "). Use " + num(snap->value) + ".",
               false);
  issue.fix = snapFix(Value::object({{"fontSize", snap->patchValue}}));
  add(out, layer, std::move(issue));
}

// Family and weight are checked separately, and both findings go into one issue. Only the weight
// finding carries a fix. A family mismatch is reported without a patch.
void checkFont(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const Fonts& fonts = run.system.fonts;
  if (layer.node["type"].asString() != "text" || fonts.source == "none") return;
  std::vector<std::string> parts;
  const Value& familyValue = layer.node["fontFamily"];
  // A missing or non-string family is compared as "Inter".
  std::string family = familyValue.isString() ? familyValue.asString() : "Inter";
  if (!fonts.families.empty() && !isReference(familyValue) &&
      std::find(fonts.families.begin(), fonts.families.end(), family) == fonts.families.end()) {
    parts.push_back("Font \"" + family + "\" is not one of the file's fonts (" +
                    join(fonts.families, ", ") + ").");
  }
  std::optional<Value> weightPatch;
  const Value& weightValue = layer.node["fontWeight"];
  if (!fonts.weights.empty() && !isReference(weightValue)) {
    double weight = weightOf(weightValue);
    if (std::find(fonts.weights.begin(), fonts.weights.end(), weight) == fonts.weights.end()) {
      double nearest = *nearestIn(fonts.weights, weight);
      parts.push_back("Weight " + num(weight) + " is not one of the file's weights (" +
                      joinNumbers(fonts.weights, ", ") + "). Use " + num(nearest) + ".");
      // The position of the nearest weight picks its saved name. When the source is "saved" and a
      // name exists at that position, the patch is a "$name" reference. Otherwise it is the weight
      // as a numeric string.
      std::size_t at = static_cast<std::size_t>(
          std::find(fonts.weights.begin(), fonts.weights.end(), nearest) - fonts.weights.begin());
      if (fonts.source == "saved" && at < fonts.weightNames.size())
        weightPatch = Value("$" + fonts.weightNames[at]);
      else
        weightPatch = Value(num(nearest));
    }
  }
  if (parts.empty()) return;
  Issue issue = issueFor(layer, run.tree, "font", join(parts, " "), false);
  if (weightPatch) issue.fix = snapFix(Value::object({{"fontWeight", *weightPatch}}));
  add(out, layer, std::move(issue));
}

// Instances, and layers inside them, are skipped. Each solid, opaque, literal fill or stroke paint
// is checked. It is bound to a colour variable whose value has the same hex. Failing that, it is
// snapped to a palette colour within a distance of 2 in OKLab.
void checkColor(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const Value& node = layer.node;
  if (node["type"].asString() == "instance" || layer.fromInstance) return;
  const DesignSystem& system = run.system;
  std::vector<std::string> messages;
  std::vector<Value> patched;
  // group records the kind of the first finding ("bind-colour" or "snap-colour"), even when later
  // paints find the other kind.
  std::string group;
  Object patch;
  for (const char* key : {"fill", "stroke"}) {
    const Value& paint = node[key];
    if (paint.isUndefined()) continue;
    Array paints = paint.isArray() ? paint.asArray() : Array{paint};
    bool changed = false;
    for (Value& p : paints) {
      std::string text = solidPaintText(p);
      if (text.empty() || isReference(Value(text))) continue;
      auto c = colorOf(text);
      if (!c || !isOpaque(*c)) continue;
      std::string hex = hex6(*c);
      std::string label = std::string(key) == "fill" ? "Fill " : "Stroke ";
      Value replacement;
      auto bound = std::find_if(system.colorVars.begin(), system.colorVars.end(),
                                [&](const auto& e) { return e.first == hex; });
      if (bound != system.colorVars.end()) {
        messages.push_back(label + text + " is the value of $" + bound->second + ": bind it.");
        replacement = Value("$" + bound->second);
        if (group.empty()) group = "bind-colour";
      } else if (system.paletteSource != "none") {
        Lab lab = oklab(*c);
        // The first cluster within distance 2 ends the search, not the nearest one. If that
        // cluster's colour is exactly this hex, nothing is reported for this paint.
        for (const auto& cluster : system.palette) {
          auto cc = colorOf(cluster.color);
          if (!cc) continue;
          double d = labDistance(oklab(*cc), lab);
          if (d > 2) continue;
          if (hex == cluster.color) break;
          messages.push_back(label + text + " is almost " + cluster.color +
                             (cluster.variable.empty() ? "" : " ($" + cluster.variable + ")") +
                             ": use one colour.");
          replacement =
              cluster.variable.empty() ? Value(cluster.color) : Value("$" + cluster.variable);
          if (group.empty()) group = "snap-colour";
          break;
        }
      }
      if (replacement.isUndefined()) continue;
      patched.push_back(replacement);
      // Object paints keep their other fields and only get a new colour. Plain paint values are
      // replaced whole.
      if (p.isObject())
        p = p.with("color", replacement);
      else
        p = replacement;
      changed = true;
    }
    if (changed) patch.set(key, paint.isArray() ? Value(paints) : paints[0]);
  }
  if (messages.empty()) return;
  Issue issue = issueFor(layer, run.tree, "color", join(messages, " "), false);
  bool allReferences =
      std::all_of(patched.begin(), patched.end(), [](const Value& v) { return isReference(v); });
  // The label reads "Use the variable" only when every replacement is a reference. Otherwise it
  // names the first replacement.
  issue.fix = Fix{allReferences ? "Use the variable" : "Use " + patched.front().asString(),
                  Value(std::move(patch))};
  issue.group = group;
  add(out, layer, std::move(issue));
}

void checkRadius(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  auto radius = literalNumber(layer.node["cornerRadius"]);
  if (!radius || !run.system.radius.usable()) return;
  auto w = run.drawnWidth(layer), h = run.drawnHeight(layer);
  if (!w || !h) return;
  // Radii at or above half the shorter side, or at or above 100, are left alone. A 40×40 layer
  // with radius 20 gives 20 < 20, which is false, so it is skipped.
  if (!(*radius < std::min({100.0, *w / 2, *h / 2}))) return;
  auto snap = snapToScale(run.system.radius, *radius);
  if (!snap) return;
  Issue issue =
      issueFor(layer, run.tree, "radius",
               "Radius " + num(*radius) + " is not one of the file's radii (" +
                   joinNumbers(run.system.radius.value, ", ") + "). Use " + num(snap->value) + ".",
               false);
  issue.fix = snapFix(Value::object({{"cornerRadius", snap->patchValue}}));
  add(out, layer, std::move(issue));
}

void checkShadow(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  const auto& levels = run.system.shadows;
  // Fewer than two levels give nothing to snap between.
  if (run.system.shadowsSource == "none" || levels.size() < 2) return;
  const Value& effect = layer.node["effect"];
  if (effect.isUndefined()) return;
  // lo and hi are the smallest and largest blur among the levels. Shadows blurred outside that
  // range are not touched.
  double lo = levels.front().blur, hi = levels.front().blur;
  for (const auto& l : levels) {
    lo = std::min(lo, l.blur);
    hi = std::max(hi, l.blur);
  }
  Array effects = effect.isArray() ? effect.asArray() : Array{effect};
  bool changed = false;
  for (Value& e : effects) {
    if (e["type"].asString() != "shadow") continue;
    if (e["shadowType"].isString() && e["shadowType"].asString() != "outer") continue;
    // Disabled shadows are skipped. The enabled flag is resolved through the layer theme's
    // variables first.
    if (e.has("enabled") && !boolFromResolved(resolveValue(e["enabled"], layer.theme->variables)))
      continue;
    auto y = literalNumber(e["offset"]["y"]);
    auto blur = literalNumber(e["blur"]);
    // A missing y or blur counts as 0. A value that is present but not a literal number stays
    // empty and skips the effect.
    if (!e["offset"].has("y")) y = 0;
    if (!e.has("blur")) blur = 0;
    if (!y || !blur) continue;
    bool matches = std::any_of(levels.begin(), levels.end(),
                               [&](const ShadowLevel& l) { return l.y == *y && l.blur == *blur; });
    if (matches || *blur < lo || *blur > hi) continue;
    // The nearest level is the one with the least |Δblur| + |Δy|, and the earlier level wins ties.
    // For levels (y 2, blur 4) and (y 8, blur 16), a shadow at y 4, blur 10 scores 2+6 = 8 against
    // 4+6 = 10, so it takes the first.
    const ShadowLevel* best = &levels.front();
    for (const auto& l : levels)
      if (std::abs(l.blur - *blur) + std::abs(l.y - *y) <
          std::abs(best->blur - *blur) + std::abs(best->y - *y))
        best = &l;
    // A shadow with no offset object gets one with x 0 before its y is set.
    Value offset = e["offset"].isObject() ? e["offset"] : Value::object({{"x", Value(0)}});
    e = e.with("offset", offset.with("y", Value(best->y))).with("blur", Value(best->blur));
    changed = true;
  }
  if (!changed) return;
  std::vector<std::string> parts;
  for (const auto& l : levels) parts.push_back("y " + num(l.y) + " blur " + num(l.blur));
  Issue issue =
      issueFor(layer, run.tree, "shadow",
               "A shadow is not one of the file's levels (" + join(parts, "; ") + ").", false);
  // The patch replaces the whole effect property, with unchanged effects copied through, in its
  // original array or single form.
  issue.fix = snapFix(Value::object({{"effect", effect.isArray() ? Value(effects) : effects[0]}}));
  add(out, layer, std::move(issue));
}

void checkIconSize(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  if (layer.node["type"].asString() != "icon") return;
  auto width = literalNumber(layer.node["width"]);
  if (!width) return;
  auto snap = snapToScale(run.system.icons, *width);
  if (!snap) return;
  Issue issue =
      issueFor(layer, run.tree, "icon-size",
               "Icon size " + num(*width) + " is not one of the file's icon sizes (" +
                   joinNumbers(run.system.icons.value, ", ") + "). Use " + num(snap->value) + ".",
               false);
  // Icons are checked by width alone, but the fix sets both sides, so non-square icons become
  // square.
  issue.fix = snapFix(Value::object({{"width", snap->patchValue}, {"height", snap->patchValue}}));
  add(out, layer, std::move(issue));
}

void checkTextStyle(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  if (layer.node["type"].asString() != "text") return;
  // A missing fontSize is taken as 14. A present size that does not resolve to a number becomes -1
  // and skips the layer. Text at 24 or above is not body size.
  double size = layer.node.has("fontSize") ? run.number(layer, "fontSize").value_or(-1) : 14;
  if (size < 0 || size >= 24) return;
  std::vector<std::string> parts;
  Object patch;
  if (weightOf(run.resolved(layer, "fontWeight")) <= 300) {
    parts.push_back("A light weight is hard to read at body size.");
    patch.set("fontWeight", Value("400"));
  }
  std::string align = run.resolved(layer, "textAlign").asString();
  if (align == "justify") {
    parts.push_back("Justified text makes uneven gaps between words.");
    patch.set("textAlign", Value("left"));
  } else if (align == "center") {
    auto height = run.drawnHeight(layer);
    double lineHeight = run.number(layer, "lineHeight").value_or(1.2);
    if (height && size > 0 && lineHeight > 0) {
      // The line count is the drawn height over size × lineHeight, with lineHeight used as a
      // multiplier (1.2 when absent). A height of 80 at size 16 gives 80 / 19.2 ≈ 4.17, which
      // rounds to 4, so it is reported.
      double lines = std::round(*height / (size * lineHeight));
      if (lines > 3) {
        parts.push_back("Centred text over 3 lines is hard to follow.");
        patch.set("textAlign", Value("left"));
      }
    }
  }
  if (parts.empty()) return;
  Issue issue = issueFor(layer, run.tree, "text-style", join(parts, " "), true);
  issue.fix = Fix{"Fix text style", Value(std::move(patch))};
  add(out, layer, std::move(issue));
}

}  // namespace vexa::checks::detail
