// What lies behind a layer, for the contrast checks: walking outwards, the
// earlier siblings whose box holds the layer's (nearest first), then each
// ancestor's own fill, composited until an opaque paint is reached.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Caps the composited candidate colours; combinations beyond 32 are dropped.
constexpr std::size_t kMaxBackdrops = 32;

bool contains(const Box& outer, const Box& inner) {
  // Half a pixel of slack keeps rounding in the layout from breaking containment.
  constexpr double kSlack = 0.5;
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.width <= outer.x + outer.width + kSlack &&
         inner.y + inner.height <= outer.y + outer.height + kSlack;
}

// Only these types paint a fill behind a layer; text, groups and others are passed over as
// backdrops.
bool paintsBehind(const Value& node) {
  const std::string& type = node["type"].asString();
  return type == "frame" || type == "rectangle" || type == "ellipse" || type == "polygon" ||
         type == "path";
}

// One layer of paint: its candidate colours (a gradient gives one per stop).
struct Sheet {
  std::vector<Rgba> colors;
  bool gradient = false;
  // Empty sheets are never pushed, so `all_of` on an empty list does not arise.
  bool opaque() const {
    return std::all_of(colors.begin(), colors.end(), [](const Rgba& c) { return isOpaque(c); });
  }
};

// Continue keeps walking outwards; Reached means an opaque sheet was pushed; Unknown means a paint
// could not be resolved, and the whole backdrop becomes unknown.
enum class Outcome { Continue, Reached, Unknown };

// Adds a node's fill paints, top paint first, to the stack.
Outcome addFill(const Run& run, const Layer& layer, std::vector<Sheet>& stack) {
  std::vector<Value> paints = paintList(layer.node["fill"]);
  const Value& variables = layer.theme->variables;
  double opacity = 1;
  if (layer.node.has("opacity"))
    opacity = std::clamp(numberFromResolved(run.resolved(layer, "opacity"), 1), 0.0, 1.0);
  // Paints run from the end of the list to its start, pushing the top paint first.
  for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
    const Value& paint = *it;
    if (!paintEnabled(paint, variables)) continue;
    double paintOpacity = paint.isObject() && paint["opacity"].isNumber()
                              ? std::clamp(paint["opacity"].asNumber(), 0.0, 1.0)
                              : 1;
    std::string solid = solidPaintText(paint);
    Sheet sheet;
    if (!solid.empty() || paint.isString()) {
      auto c = colorOf(run.color(layer, Value(solid)));
      if (!c) return Outcome::Unknown;
      // Alpha is the colour's alpha × paint opacity × layer opacity: 1 × 0.5 × 0.8 gives 0.4.
      sheet.colors.push_back(c->withAlpha(c->a * paintOpacity * opacity));
    } else if (paint["type"].asString() == "gradient") {
      sheet.gradient = true;
      for (const Value& stop : paint["colors"].asArray()) {
        auto c = colorOf(run.color(layer, stop["color"]));
        if (!c) return Outcome::Unknown;
        sheet.colors.push_back(c->withAlpha(c->a * paintOpacity * opacity));
      }
      if (sheet.colors.empty()) continue;
    } else {
      // A paint that is neither solid nor a gradient (an image, say) makes the backdrop unknown.
      return Outcome::Unknown;
    }
    // Fully transparent sheets add nothing and are skipped.
    if (std::all_of(sheet.colors.begin(), sheet.colors.end(),
                    [](const Rgba& c) { return c.a <= 0; }))
      continue;
    stack.push_back(std::move(sheet));
    if (stack.back().opaque()) return Outcome::Reached;
  }
  return Outcome::Continue;
}

}  // namespace

std::optional<Backdrop> backdropOf(const Run& run, const Layer& layer) {
  std::vector<Sheet> stack;
  auto own = run.box(layer);
  const Layer* current = &layer;
  Outcome outcome = Outcome::Continue;
  while (outcome == Outcome::Continue) {
    const Layer* parent = run.parentOf(*current);
    if (!parent) break;
    // The layer's index comes from its address, so `layer` must be an element of
    // `run.tree.layers`.
    int self = static_cast<int>(current - run.tree.layers.data());
    const auto& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), self);
    // Without a box of its own, earlier siblings are not considered; only ancestors' fills are.
    if (own)
      for (auto it = std::make_reverse_iterator(at); it != siblings.rend(); ++it) {
        const Layer& sibling = run.tree.layers[*it];
        if (!sibling.visible || !paintsBehind(sibling.node)) continue;
        auto box = run.box(sibling);
        if (!box || !contains(*box, *own)) continue;
        outcome = addFill(run, sibling, stack);
        if (outcome != Outcome::Continue) break;
      }
    if (outcome != Outcome::Continue) break;
    outcome = addFill(run, *parent, stack);
    current = parent;
  }
  if (outcome == Outcome::Unknown) return std::nullopt;
  // Nothing opaque: the page behind the screen is white.
  std::vector<Rgba> result{Rgba{1, 1, 1, 1}};
  bool gradient = false;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    gradient = gradient || it->gradient;
    std::vector<Rgba> next;
    // Every sheet multiplies the candidates: below × stops, so two three-stop gradients give 9,
    // capped at 32.
    for (const Rgba& below : result)
      for (const Rgba& c : it->colors)
        if (next.size() < kMaxBackdrops) next.push_back(over(c, below));
    result = std::move(next);
  }
  return Backdrop{result, gradient};
}

// Only the topmost enabled paint counts: nullopt when it is not solid, when its colour does not
// resolve, or when no paint is enabled.
std::optional<Rgba> solidFill(const Run& run, const Layer& layer, const Value& fill) {
  std::vector<Value> paints = paintList(fill);
  for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
    if (!paintEnabled(*it, layer.theme->variables)) continue;
    std::string solid = solidPaintText(*it);
    if (solid.empty()) return std::nullopt;
    auto c = colorOf(run.color(layer, Value(solid)));
    if (!c) return std::nullopt;
    double alpha = c->a;
    if (it->isObject() && (*it)["opacity"].isNumber())
      alpha *= std::clamp((*it)["opacity"].asNumber(), 0.0, 1.0);
    if (layer.node.has("opacity"))
      alpha *= std::clamp(numberFromResolved(run.resolved(layer, "opacity"), 1), 0.0, 1.0);
    return c->withAlpha(alpha);
  }
  return std::nullopt;
}

// Composites `color` over each candidate and returns the lowest ratio, writing that candidate to
// `weakest`; 1e9 when the backdrop has no colours.
double weakestContrast(const Rgba& color, const Backdrop& backdrop, Rgba* weakest) {
  double least = 1e9;
  for (const Rgba& bg : backdrop.colors) {
    double r = contrastRatio(over(color, bg), bg);
    if (r < least) {
      least = r;
      if (weakest) *weakest = bg;
    }
  }
  return least;
}

// Steps HSL lightness by 0.01, up to 100 steps each way, and takes the first step that reaches
// `needed` on every candidate.
std::optional<Rgba> lightnessFix(const Rgba& color, const Backdrop& backdrop, double needed) {
  Hsl hsl = hslOf(color);
  auto reaches = [&](double l) {
    Rgba c = fromHsl({hsl.h, hsl.s, l}, color.a);
    return weakestContrast(c, backdrop) >= needed;
  };
  std::optional<double> darker, lighter;
  for (int step = 1; step <= 100; ++step) {
    double l = hsl.l - step * 0.01;
    if (l < -1e-9) break;
    if (reaches(std::max(0.0, l))) {
      darker = step;
      break;
    }
  }
  for (int step = 1; step <= 100; ++step) {
    double l = hsl.l + step * 0.01;
    if (l > 1 + 1e-9) break;
    if (reaches(std::min(1.0, l))) {
      lighter = step;
      break;
    }
  }
  if (!darker && !lighter) return std::nullopt;
  // The smaller step wins, darker on a tie: darker after 12 and lighter after 30 gives lightness −
  // 0.12.
  double step = darker && (!lighter || *darker <= *lighter) ? -*darker : *lighter;
  // The result is opaque, although the search tested with the colour's own alpha.
  return fromHsl({hsl.h, hsl.s, std::clamp(hsl.l + step * 0.01, 0.0, 1.0)}, 1);
}

double fontSizeOf(const Run& run, const Layer& layer) {
  // A missing or unresolved font size counts as 14.
  if (!layer.node.has("fontSize")) return 14;
  return numberFromResolved(run.resolved(layer, "fontSize"), 14);
}

std::optional<double> textLines(const Run& run, const Layer& layer) {
  auto height = run.drawnHeight(layer);
  double size = fontSizeOf(run, layer);
  double lineHeight = run.number(layer, "lineHeight").value_or(1.2);
  if (!height || size <= 0 || lineHeight <= 0) return std::nullopt;
  // The drawn height over the line height, where lineHeight is a multiplier (default 1.2): a
  // height of 48 at size 20 gives 48 / 24 = 2 lines.
  return js::round(*height / (size * lineHeight));
}

}  // namespace vexa::checks::detail
