// The engine's core: intrinsic widths, leaves and text, free layout with pins,
// groups, and the entry points.
#include "render/layout/engine.h"

#include <algorithm>
#include <cmath>

namespace vexa::layout {
namespace detail {
namespace {

// An icon's content size on each axis: both its min and max width, and its content height before
// insets.
constexpr double kIconSize = 24;

// A Measure key stores a missing height as NaN, and NaN never equals itself, so two NaNs are
// treated as the same key.
bool sameKey(const Engine*, double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// Pins along one axis, the same for x and y.
enum class Pin { Start, End, Both, Center, Scale };
// Maps both axis-specific pin enums onto one set so pinAxis can serve both axes; a value the
// switch does not list falls back to Start.
Pin pinOf(PinX p) {
  switch (p) {
    case PinX::Left:
      return Pin::Start;
    case PinX::Right:
      return Pin::End;
    case PinX::LeftRight:
      return Pin::Both;
    case PinX::Center:
      return Pin::Center;
    case PinX::Scale:
      return Pin::Scale;
  }
  return Pin::Start;
}
Pin pinOf(PinY p) {
  switch (p) {
    case PinY::Top:
      return Pin::Start;
    case PinY::Bottom:
      return Pin::End;
    case PinY::TopBottom:
      return Pin::Both;
    case PinY::Center:
      return Pin::Center;
    case PinY::Scale:
      return Pin::Scale;
  }
  return Pin::Start;
}

// Moves or stretches a child placed at `position` with `size` in a parent
// designed `designed` long and now `parent` long, as its pin says. A size the
// pin changes is still held by the child's limits and its padding.
void pinAxis(Pin pin, const LayoutNode& child, bool horizontal, double position, double parent,
             double designed, double& outPosition, double& size) {
  auto clamp = [&](double v) { return horizontal ? clampWidth(child, v) : clampHeight(child, v); };
  // With designed 100, position 10 and size 30, endGap is 60. For parent 200: End moves it to 110,
  // Both stretches it to 130 before limits, Center moves it to 60, and Scale gives position 20 and
  // size 60.
  double endGap = designed - position - size;  // from the child's end to the parent's, as designed
  switch (pin) {
    case Pin::Start:
      break;
    case Pin::End:
      outPosition = parent - endGap - size;
      break;
    case Pin::Both:
      size = clamp(std::max(0.0, parent - position - endGap));
      break;
    case Pin::Center:
      outPosition = position + (parent - designed) / 2;
      break;
    case Pin::Scale:
      // A designed length of zero leaves position and size unchanged rather than dividing by zero.
      if (designed > 0) {
        outPosition = position * parent / designed;
        size = clamp(size * parent / designed);
      }
      break;
  }
}

// A group's children sit at their x, y with their own sizes; the group is
// the union of them.
GroupPlan planGroup(Engine& e, const LayoutNode& g) {
  // Children are placed with pins off, so each keeps its own place and size. The union starts from
  // the first child, so an empty group gets a zero box at the origin.
  GroupPlan plan;
  bool any = false;
  double left = 0, top = 0, right = 0, bottom = 0;
  for (const auto& c : g.children) {
    Box b = e.placeFree(c, 0, 0, 0, 0, false);
    plan.boxes.push_back(b);
    if (!any) {
      left = b.x;
      top = b.y;
      right = b.x + b.width;
      bottom = b.y + b.height;
      any = true;
    } else {
      left = std::min(left, b.x);
      top = std::min(top, b.y);
      right = std::max(right, b.x + b.width);
      bottom = std::max(bottom, b.y + b.height);
    }
  }
  plan.bounds = {left, top, right - left, bottom - top};
  return plan;
}

}  // namespace

// Memoized per node. Both bounds include the horizontal inset, except for groups and free frames,
// whose width is taken directly from the child extents; max is raised to at least min.
MinMax Engine::contentWidths(const LayoutNode& n) {
  Memo& m = memo(n);
  if (m.contentWidths) return *m.contentWidths;
  MinMax w;
  double inset = horizontalInset(n);
  switch (n.kind) {
    case NodeKind::Text: {
      if (n.text) {
        auto tw = text_.widths(*n.text);
        w = {tw.minContent, tw.maxContent};
      }
      break;
    }
    case NodeKind::Icon:
      w = {kIconSize, kIconSize};
      break;
    case NodeKind::Shape:
      break;
    case NodeKind::Group: {
      double width = planGroup(*this, n).bounds.width;
      w = {width, width};
      inset = 0;
      break;
    }
    case NodeKind::Frame:
      if (n.layout == LayoutKind::Row || n.layout == LayoutKind::Column) {
        w = flexContentWidths(n);
      } else if (n.layout == LayoutKind::Grid) {
        w = gridContentWidths(n);
      } else {
        // A free-layout frame that hugs takes the extent of its children.
        double right = 0;
        for (const auto& c : n.children) {
          Box b = placeFree(c, 0, 0, 0, 0, false);
          right = std::max(right, b.x + b.width);
        }
        w = {right, right};
        inset = 0;
      }
      break;
  }
  w.min += inset;
  w.max += inset;
  w.max = std::max(w.max, w.min);
  m.contentWidths = w;
  return w;
}

// A fixed width gives min = max = that value, never less than the inset. Groups ignore their width
// setting and use the union of their children. Either way the node's width limits then apply.
MinMax Engine::widthContribution(const LayoutNode& n) {
  MinMax w;
  if (n.kind != NodeKind::Group && n.width.type == SizeType::Fixed) {
    double v = std::max(n.width.value, horizontalInset(n));
    w = {v, v};
  } else {
    w = contentWidths(n);
  }
  w.min = clampWidth(n, w.min);
  w.max = clampWidth(n, w.max);
  return w;
}

// Clamps the available width into the content range: with min 40 and max 120, 80 gives 80, 10
// gives 40 and 500 gives 120.
double Engine::fitContentWidth(const LayoutNode& n, double available) {
  MinMax c = contentWidths(n);
  return std::min(c.max, std::max(c.min, available));
}

// Measure results are cached per node, keyed on width, height (NaN when absent) and definiteness,
// with a linear search. Final layouts are not cached; they write into out, whose width and child
// slots are set first so the kind-specific layouts can fill children by index.
Laid Engine::layout(const LayoutNode& n, double width, Height height, Mode mode, LayoutBox* out) {
  if (mode == Mode::Measure) {
    MeasureKey key{width, height.size ? *height.size : std::nan(""), height.definite};
    Memo& m = memo(n);
    for (const auto& [k, laid] : m.measured) {
      if (k.width == key.width && sameKey(this, k.height, key.height) && k.definite == key.definite)
        return laid;
    }
    Laid laid = dispatch(n, width, height, mode, nullptr);
    memo(n).measured.push_back({key, laid});
    return laid;
  }
  if (out) {
    out->box.width = width;
    out->children.resize(n.children.size());
  }
  Laid laid = dispatch(n, width, height, mode, out);
  if (out) {
    out->box.height = laid.height;
    out->baseline = laid.baseline;
  }
  return laid;
}

Laid Engine::dispatch(const LayoutNode& n, double width, Height height, Mode mode, LayoutBox* out) {
  switch (n.kind) {
    case NodeKind::Text:
      return layoutText(n, width, height);
    case NodeKind::Group:
      return layoutGroup(n, width, height, mode, out);
    case NodeKind::Icon:
    // A given height wins, then a fixed height; otherwise the content (an icon's size, or 0 for a
    // shape) plus the vertical inset. These nodes have no baseline.
    case NodeKind::Shape: {
      double h;
      if (height.size) {
        h = *height.size;
      } else if (n.height.type == SizeType::Fixed) {
        h = clampHeight(n, n.height.value);
      } else {
        double content = (n.kind == NodeKind::Icon ? kIconSize : 0) + verticalInset(n);
        h = clampHeight(n, content);
      }
      return Laid{h, std::nullopt};
    }
    case NodeKind::Frame:
      if (n.layout == LayoutKind::Row || n.layout == LayoutKind::Column)
        return layoutFlex(n, width, height, mode, out);
      if (n.layout == LayoutKind::Grid) return layoutGrid(n, width, height, mode, out);
      return layoutFree(n, width, height, mode, out);
  }
  return {};
}

// Auto-growth text is measured without wrapping (width −1); other text wraps at the inner width.
// The baseline is measured from the top of the box.
Laid Engine::layoutText(const LayoutNode& n, double width, Height height) {
  double inner = std::max(0.0, width - horizontalInset(n));
  text::TextMetrics m;
  if (n.text) m = text_.measure(*n.text, n.text->growth == text::Growth::Auto ? -1 : inner);
  double content = m.height + verticalInset(n);
  double h;
  if (height.size) {
    h = *height.size;
  } else if (n.height.type == SizeType::Fixed) {
    h = clampHeight(n, n.height.value);
  } else {
    h = clampHeight(n, content);
  }
  double offset = 0;
  // Fixed-growth text is aligned in the leftover height: with h 100 and content 40, Middle gives
  // an offset of 30 and Bottom 60. The offset turns negative when the content is taller than h.
  if (n.text && n.text->growth == text::Growth::Fixed) {
    double free = h - content;
    if (n.text->valign == text::VerticalAlign::Middle) offset = free / 2;
    if (n.text->valign == text::VerticalAlign::Bottom) offset = free;
  }
  return Laid{h, insetTop(n) + offset + m.baseline};
}

Box Engine::placeFree(const LayoutNode& c, double parentWidth, double parentHeight, double refWidth,
                      double refHeight, bool pins) {
  // A group's box is the union of its children shifted by its own x and y; pins do not apply to
  // it.
  if (c.kind == NodeKind::Group) {
    Box b = planGroup(*this, c).bounds;
    b.x += c.x;
    b.y += c.y;
    return b;
  }
  // Before the parent's size is known (hugging), fills and pins have nothing
  // to follow: children keep their own sizes and places.
  bool sized = pins;
  Box b{c.x, c.y, 0, 0};

  // Without pins, Fill uses the stored fillWidth when present and otherwise falls through to the
  // content max. With pins, Fill takes the parent's inner width and an auto width fits the room
  // right of x.
  if (c.width.type == SizeType::Fixed) {
    b.width = std::max(c.width.value, horizontalInset(c));
  } else if (c.width.type == SizeType::Fill && sized) {
    b.width = parentWidth;
  } else if (c.width.type == SizeType::Fill && c.fillWidth) {
    b.width = *c.fillWidth;
  } else {
    b.width = sized ? fitContentWidth(c, std::max(0.0, parentWidth - c.x)) : contentWidths(c).max;
  }
  b.width = clampWidth(c, b.width);

  // The width is pinned before the height is measured, so a stretched width reaches the
  // measurement below, where text wraps at it.
  if (pins) pinAxis(pinOf(c.pinX), c, true, c.x, parentWidth, refWidth, b.x, b.width);

  bool fillHeight = c.height.type == SizeType::Fill;
  if (c.height.type == SizeType::Fixed) {
    b.height = clampHeight(c, c.height.value);
  } else if (fillHeight && sized) {
    b.height = clampHeight(c, parentHeight);
  } else if (fillHeight && c.fillHeight) {
    b.height = clampHeight(c, *c.fillHeight);
  } else {
    b.height = layout(c, b.width, Height{}, Mode::Measure, nullptr).height;
  }

  if (pins) pinAxis(pinOf(c.pinY), c, false, c.y, parentHeight, refHeight, b.y, b.height);
  return b;
}

// In Measure mode, or with no output box, the child is only measured; in Final mode its box is
// written, with the position set after layout because layout writes only the size.
Laid Engine::placeChild(const LayoutNode& child, const Box& box, bool heightDefinite, Mode mode,
                        LayoutBox* out) {
  if (mode == Mode::Measure || !out) {
    return layout(child, box.width, Height{box.height, heightDefinite}, Mode::Measure, nullptr);
  }
  Laid laid = layout(child, box.width, Height{box.height, heightDefinite}, Mode::Final, out);
  out->box.x = box.x;
  out->box.y = box.y;
  return laid;
}

Laid Engine::layoutFree(const LayoutNode& n, double width, Height height, Mode mode,
                        LayoutBox* out) {
  // strokeInset is read as top, right, bottom, left, by index 0 to 3.
  double left = n.strokeInset[3], top = n.strokeInset[0];
  double innerWidth = std::max(0.0, width - n.strokeInset[1] - n.strokeInset[3]);
  double h;
  if (height.size) {
    h = *height.size;
  } else if (n.height.type == SizeType::Fixed) {
    h = clampHeight(n, n.height.value);
  } else {
    // A hugging height is the lowest child bottom, found with pins off, plus the top and bottom
    // strokes.
    double bottom = 0;
    for (const auto& c : n.children) {
      Box b = placeFree(c, innerWidth, 0, innerWidth, 0, false);
      bottom = std::max(bottom, b.y + b.height);
    }
    h = clampHeight(n, bottom + n.strokeInset[0] + n.strokeInset[2]);
  }
  // Children are placed only in Final mode with an output box; measuring needs just the height.
  if (mode == Mode::Final && out) {
    double innerHeight = std::max(0.0, h - n.strokeInset[0] - n.strokeInset[2]);
    // The reference size is the frame's own as designed; pins measure inside
    // the strokes that count in layout, as the children sit.
    double refWidth =
        n.refWidth ? std::max(0.0, *n.refWidth - n.strokeInset[1] - n.strokeInset[3]) : innerWidth;
    double refHeight = n.refHeight
                           ? std::max(0.0, *n.refHeight - n.strokeInset[0] - n.strokeInset[2])
                           : innerHeight;
    for (size_t i = 0; i < n.children.size(); i++) {
      const LayoutNode& c = n.children[i];
      Box b = placeFree(c, innerWidth, innerHeight, refWidth, refHeight, true);
      b.x += left;
      b.y += top;
      placeChild(c, b, true, mode, &out->children[i]);
    }
  }
  return Laid{h, std::nullopt};
}

// The width and height passed in are ignored. Children are shifted so the union's top-left becomes
// 0,0, and the group's height is the union's height.
Laid Engine::layoutGroup(const LayoutNode& g, double, Height, Mode mode, LayoutBox* out) {
  GroupPlan plan = planGroup(*this, g);
  if (mode == Mode::Final && out) {
    for (size_t i = 0; i < g.children.size(); i++) {
      Box b = plan.boxes[i];
      b.x -= plan.bounds.x;
      b.y -= plan.bounds.y;
      placeChild(g.children[i], b, true, mode, &out->children[i]);
    }
  }
  return Laid{plan.bounds.height, std::nullopt};
}

void Engine::placeAbsolutes(const LayoutNode& n, double width, double height, Mode mode,
                            LayoutBox* out) {
  // Only children marked absolute are placed here. Because the reference size equals the current
  // inner size, pins measure against the frame as it is now, not as designed.
  if (mode != Mode::Final || !out) return;
  double innerWidth = std::max(0.0, width - n.strokeInset[1] - n.strokeInset[3]);
  double innerHeight = std::max(0.0, height - n.strokeInset[0] - n.strokeInset[2]);
  for (size_t i = 0; i < n.children.size(); i++) {
    const LayoutNode& c = n.children[i];
    if (!c.absolute) continue;
    Box b = placeFree(c, innerWidth, innerHeight, innerWidth, innerHeight, true);
    b.x += n.strokeInset[3];
    b.y += n.strokeInset[0];
    placeChild(c, b, true, mode, &out->children[i]);
  }
}

// World coordinates build up down the tree: each box adds its offset to its parent's world
// position.
void setWorld(LayoutBox& b, double parentX, double parentY) {
  b.worldX = parentX + b.box.x;
  b.worldY = parentY + b.box.y;
  for (auto& c : b.children) setWorld(c, b.worldX, b.worldY);
}

// Forwards both queries unchanged to the text module's free functions.
class PangoMeasurer final : public TextMeasurer {
 public:
  text::IntrinsicWidths widths(const text::TextBlock& block) const override {
    return text::intrinsicWidths(block);
  }
  text::TextMetrics measure(const text::TextBlock& block, double width) const override {
    return text::measureText(block, width);
  }
};

}  // namespace detail

using namespace detail;

// One shared instance, built on first use and returned by every call.
const TextMeasurer& pangoTextMeasurer() {
  static PangoMeasurer measurer;
  return measurer;
}

// Each call builds its own Engine, so memos are not shared between roots. The root's width is
// fixed, a stored fill width, or its content max, then limited. Its height is definite only when
// it is fixed or has a stored fill height; otherwise layout finds it from the content.
LayoutBox layoutRoot(const LayoutNode& root, const LayoutOptions& options) {
  Engine e(options.text ? *options.text : pangoTextMeasurer());
  LayoutBox out;
  // A group root takes its union box through placeFree, so its position already includes its x and
  // y.
  if (root.kind == NodeKind::Group) {
    Box b = e.placeFree(root, 0, 0, 0, 0, false);
    out.children.resize(root.children.size());
    e.placeChild(root, b, true, Mode::Final, &out);
    setWorld(out, 0, 0);
    return out;
  }
  double width;
  if (root.width.type == SizeType::Fixed) {
    width = std::max(root.width.value, horizontalInset(root));
  } else if (root.width.type == SizeType::Fill && root.fillWidth) {
    width = *root.fillWidth;
  } else {
    width = e.contentWidths(root).max;
  }
  width = clampWidth(root, width);
  Height height;
  if (root.height.type == SizeType::Fixed) {
    height = {clampHeight(root, root.height.value), true};
  } else if (root.height.type == SizeType::Fill && root.fillHeight) {
    height = {clampHeight(root, *root.fillHeight), true};
  }
  e.layout(root, width, height, Mode::Final, &out);
  // The root's position is set after layout, since layout writes only its size.
  out.box.x = root.x;
  out.box.y = root.y;
  setWorld(out, 0, 0);
  return out;
}

std::vector<LayoutBox> layoutScene(const std::vector<LayoutNode>& roots,
                                   const LayoutOptions& options) {
  std::vector<LayoutBox> out;
  out.reserve(roots.size());
  for (const auto& r : roots) out.push_back(layoutRoot(r, options));
  return out;
}

namespace {
// Walks the node tree and the box tree together, stopping at the shorter child list. Only nodes
// with a key are emitted, parents before their children.
void collect(const LayoutNode& n, const LayoutBox& b, std::vector<KeyedBox>& out) {
  if (!n.key.empty()) out.push_back({n.key, Box{b.worldX, b.worldY, b.box.width, b.box.height}});
  for (size_t i = 0; i < n.children.size() && i < b.children.size(); i++)
    collect(n.children[i], b.children[i], out);
}
}  // namespace

std::vector<KeyedBox> flattenBoxes(const LayoutNode& root, const LayoutBox& laidOut) {
  std::vector<KeyedBox> out;
  collect(root, laidOut, out);
  return out;
}

}  // namespace vexa::layout
