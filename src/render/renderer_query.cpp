// Hit tests, layout results and vector outlines.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "render/renderer_internal.h"
#include "render/text/text.h"

namespace vexa::render {

using geometry::Affine;
using geometry::Path;
using geometry::Point;

namespace {

// Tells whether draw::shapeOf yields an outline for the layer. Frames, rects, ellipses, polygons
// and notes always do. Paths need path data, icons need path data and no glyph, groups need a
// boolean operation, and text never does.
bool shaped(const draw::Layer& l) {
  switch (l.kind) {
    case draw::Kind::Frame:
    case draw::Kind::Rect:
    case draw::Kind::Ellipse:
    case draw::Kind::Polygon:
    case draw::Kind::Note:
      return true;
    case draw::Kind::Path:
      return l.path.has_value();
    case draw::Kind::Icon:
      return !l.glyph && l.path.has_value();
    case draw::Kind::Group:
      return l.boolOp.has_value();
    case draw::Kind::Text:
      return false;
  }
  return false;
}

// Child indices in painting order, reversed under reverseZ: with three children that gives 2, 1,
// 0. Callers walk it backwards to see the topmost child first.
std::vector<std::size_t> drawOrder(const draw::Layer& l) {
  std::vector<std::size_t> idx(l.children.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = l.reverseZ ? idx.size() - 1 - i : i;
  return idx;
}

// `p` is already in the layer's box space. Text and glyph icons are hit anywhere in their box
// widened by `tol`; groups without a boolean operation are never hit themselves.
bool selfHit(const draw::Layer& l, Point p, double tol) {
  geometry::Rect box{0, 0, l.box.width, l.box.height};
  switch (l.kind) {
    case draw::Kind::Text:
      return box.outset(tol).contains(p);
    case draw::Kind::Icon:
      if (l.glyph) return box.outset(tol).contains(p);
      break;
    case draw::Kind::Group:
      if (!l.boolOp) return false;
      break;
    default:
      break;
  }
  if (!shaped(l)) return false;
  Path shape = draw::shapeOf(l);
  // The stroke straddles the outline, so half its width is added to the reach.
  double reach = tol + (l.stroke.visible() ? l.stroke.width / 2 : 0);
  bool open =
      (l.kind == draw::Kind::Path || l.kind == draw::Kind::Icon) && l.path && l.path->strokeOnly;
  // The area counts only for closed shapes with fills, and for frames, notes and boolean groups
  // even without fills; stroke-only paths are hit near their line alone.
  if (!open && (!l.fills.empty() || l.kind == draw::Kind::Frame || l.kind == draw::Kind::Note ||
                l.kind == draw::Kind::Group)) {
    auto rule =
        l.path && l.path->evenOdd ? geometry::FillRule::EvenOdd : geometry::FillRule::NonZero;
    if (shape.contains(p, rule)) return true;
  }
  // Open icon outlines are stroked in their view box: widen by that scale.
  if (open && l.path && l.path->viewBox && l.path->viewBox->width > 0)
    reach = tol + l.stroke.width * l.box.width / l.path->viewBox->width / 2;
  // Otherwise the point must lie within reach of the outline. A negative tolerance is treated as
  // 0, and the 1e-9 absorbs rounding for points exactly at the limit.
  return shape.distanceTo(p) <= std::max(reach, 0.0) + 1e-9;
}

void appendCairoPath(Path& out, cairo_path_t* path) {
  // Each Cairo path element starts with a header whose length counts the header plus its points,
  // so d[1] to d[3] are that element's points.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        out.moveTo({d[1].point.x, d[1].point.y});
        break;
      case CAIRO_PATH_LINE_TO:
        out.lineTo({d[1].point.x, d[1].point.y});
        break;
      case CAIRO_PATH_CURVE_TO:
        out.cubicTo({d[1].point.x, d[1].point.y}, {d[2].point.x, d[2].point.y},
                    {d[3].point.x, d[3].point.y});
        break;
      case CAIRO_PATH_CLOSE_PATH:
        out.close();
        break;
    }
  }
}

// Text or glyph outlines of a layer in world coordinates.
Path textOutline(const draw::Layer& l, const Affine& world) {
  // The 1×1 surface only provides a context to build a path on; nothing is painted.
  cairo::Surface s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  cairo::Context context(cairo_create(s.get()));
  cairo_t* cr = context.get();
  cairo_matrix_t m{world.a, world.b, world.c, world.d, world.e, world.f};
  cairo_set_matrix(cr, &m);
  // A text layer needs an object as its text block, otherwise the glyph is used; with neither, the
  // path stays empty.
  if (l.kind == draw::Kind::Text && l.text.isObject()) {
    text::appendTextPath(cr, text::parseTextBlock(l.text), l.box.width, l.box.height);
  } else if (l.glyph) {
    text::Glyph g;
    g.family = l.glyph->family;
    g.size = l.glyph->size;
    g.weight = static_cast<int>(std::lround(l.glyph->weight));
    g.text = l.glyph->text;
    text::appendGlyphPath(cr, g, l.box.width, l.box.height);
  }
  // cairo_copy_path returns points in the current user space, so resetting to identity yields them
  // in device space, which is world space here.
  cairo_identity_matrix(cr);
  cairo::Path path(cairo_copy_path(cr));
  Path out;
  appendCairoPath(out, path.get());
  return out;
}

}  // namespace

// Roots are walked last to first and children top down, and a layer is added after its children,
// so the deepest topmost layer comes first. laid() may lay out a root on first use.
std::vector<Hit> Renderer::hit(double x, double y, double tolerance) const {
  std::vector<Hit> out;
  Point world{x, y};
  struct Walker {
    const Renderer::Impl& impl;
    Point world;
    double tol;
    std::vector<Hit>& out;
    void visit(const draw::Layer& l, const Affine& parent) {
      // A hidden layer hides its whole subtree.
      if (!l.key.empty() && impl.hidden.count(l.key)) return;
      Affine m = parent.after(l.localTransform());
      auto inv = m.inverted();
      // A layer whose matrix cannot be inverted, such as one scaled to zero, is skipped along with
      // its children.
      if (!inv) return;
      Point p = inv->apply(world);
      double scale = m.maxScale();
      // The tolerance is in world units; dividing by the largest scale turns it into box units, so
      // a scale of 2 makes 4 into 2.
      double t = scale > 0 ? tol / scale : tol;
      bool inside = true;
      // A clipping layer lets its children be hit only inside its shape; the layer itself is still
      // tested.
      if (l.clip && shaped(l)) inside = draw::shapeOf(l).contains(p, geometry::FillRule::NonZero);
      if (inside) {
        auto idx = drawOrder(l);
        for (auto it = idx.rbegin(); it != idx.rend(); ++it) {
          const draw::Layer& c = l.children[*it];
          if (c.mask) continue;  // masks shape others; they are not seen themselves
          visit(c, m);
        }
      }
      // Synthetic layers pass hits to their children but are never reported. An empty `sel` means
      // the layer is its own selection.
      if (!l.synthetic && selfHit(l, p, t)) out.push_back({l.key, l.sel.empty() ? l.key : l.sel});
    }
  } walker{*impl_, world, tolerance, out};
  for (auto it = impl_->roots.rbegin(); it != impl_->roots.rend(); ++it)
    walker.visit(impl_->laid(**it).layer, Affine{});
  return out;
}

std::vector<Hit> Renderer::query(const geometry::Rect& rect) const {
  std::vector<Hit> out;
  struct Walker {
    const Renderer::Impl& impl;
    geometry::Rect rect;
    std::vector<Hit>& out;
    void visit(const draw::Layer& l, const Affine& parent) {
      if (!l.key.empty() && impl.hidden.count(l.key)) return;
      Affine m = parent.after(l.localTransform());
      auto idx = drawOrder(l);
      for (auto it = idx.rbegin(); it != idx.rend(); ++it) visit(l.children[*it], m);
      if (l.synthetic) return;
      // The box's world bounding rectangle is tested, so a rotated layer matches on its
      // axis-aligned bounds. Unlike hit, clips and masks are not applied.
      geometry::Rect b = m.mapRect({0, 0, l.box.width, l.box.height});
      if (b.intersects(rect)) out.push_back({l.key, l.sel.empty() ? l.key : l.sel});
    }
  } walker{*impl_, rect, out};
  for (auto it = impl_->roots.rbegin(); it != impl_->roots.rend(); ++it)
    walker.visit(impl_->laid(**it).layer, Affine{});
  return out;
}

std::vector<std::pair<std::string, geometry::Rect>> Renderer::allBounds() const {
  std::vector<std::pair<std::string, geometry::Rect>> out;
  std::unordered_set<std::string> seen;
  for (auto& r : impl_->roots) {
    const Laid& l = impl_->laid(*r);
    // Keys containing '#' are left out, and a key already listed from an earlier root keeps that
    // first box.
    for (const auto& kb : layout::flattenBoxes(l.input, l.boxes))
      if (kb.key.find('#') == std::string::npos && seen.insert(kb.key).second)
        out.push_back({kb.key, {kb.world.x, kb.world.y, kb.world.width, kb.world.height}});
  }
  return out;
}

std::vector<geometry::Rect> Renderer::bounds(const std::string& key) const {
  std::vector<geometry::Rect> out;
  for (auto& r : impl_->roots) {
    const Laid& l = impl_->laid(*r);
    for (const auto& kb : layout::flattenBoxes(l.input, l.boxes))
      if (kb.key == key) out.push_back({kb.world.x, kb.world.y, kb.world.width, kb.world.height});
  }
  return out;
}

std::optional<WorldPlacement> Renderer::worldOf(const std::string& key) const {
  const Laid* owner = nullptr;
  auto layers = impl_->layersOf(key, &owner);
  if (layers.empty()) return std::nullopt;
  const draw::Layer* l = layers.front();
  // Only the first layer of the key is placed.
  return WorldPlacement{impl_->worldMatrix(*owner, l), l->box.width, l->box.height};
}

std::optional<std::string> Renderer::outline(const std::string& key) const {
  const Laid* owner = nullptr;
  auto layers = impl_->layersOf(key, &owner);
  if (layers.empty()) return std::nullopt;
  const draw::Layer* l = layers.front();
  Affine world = impl_->worldMatrix(*owner, l);
  // Text and glyph icons give their glyph outlines. Other layers without a shape, such as groups
  // without a boolean operation, fall back to their box as a rectangle with square corners.
  if (l->kind == draw::Kind::Text || (l->kind == draw::Kind::Icon && l->glyph))
    return geometry::toSvgPath(textOutline(*l, world));
  Path shape = shaped(*l)
                   ? draw::shapeOf(*l)
                   : geometry::roundedRect({0, 0, l->box.width, l->box.height}, {0, 0, 0, 0});
  return geometry::toSvgPath(shape.transformed(world));
}

std::optional<std::string> Renderer::outlineDrawn(const std::string& key,
                                                  const OutlineOptions& options) const {
  const Laid* owner = nullptr;
  auto layers = impl_->layersOf(key, &owner);
  if (layers.empty()) return std::nullopt;
  Path all;
  struct Walker {
    const OutlineOptions& options;
    Path& all;
    void visit(const draw::Layer& l, const Affine& m, bool top) {
      if ((l.kind == draw::Kind::Text || (l.kind == draw::Kind::Icon && l.glyph)) &&
          options.includeText) {
        all.append(textOutline(l, m));
      } else if (shaped(l) &&
                 !(l.kind == draw::Kind::Frame && !top && l.fills.empty() && !l.stroke.visible())) {
        all.append(draw::shapeOf(l).transformed(m));
      }
      // A boolean group already draws as its shape, so its children are not added again.
      if (!options.includeChildren || (l.kind == draw::Kind::Group && l.boolOp)) return;
      for (const auto& c : l.children)
        if (!c.mask) visit(c, m.after(c.localTransform()), false);
    }
  } walker{options, all};
  const draw::Layer* l = layers.front();
  walker.visit(*l, impl_->worldMatrix(*owner, l), true);
  return geometry::toSvgPath(all);
}

Result<std::string> Renderer::boolean(const std::vector<std::string>& paths,
                                      const std::string& op) {
  auto which = geometry::booleanOpFromName(op);
  // An unknown operation fails before any path is parsed.
  if (!which)
    return fail("Unknown boolean operation \"" + op +
                "\": use union, subtract, intersect or exclude.");
  std::vector<Path> parsed;
  for (const auto& d : paths) parsed.push_back(geometry::parseSvgPath(d).path);
  return geometry::toSvgPath(geometry::booleanOp(parsed, *which));
}

std::string Renderer::normalizePath(const std::string& d) {
  // Parsing and writing the path again gives absolute commands.
  return geometry::toSvgPath(geometry::parseSvgPath(d).path);
}

}  // namespace vexa::render
