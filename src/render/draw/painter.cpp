/*
 * Renders a tree of layers onto a cairo context. paintLayer builds a Painter for each call, and
 * its layer method walks the tree: it culls by the clip, applies each local transform, and picks a
 * direct, grouped or offscreen route for opacity, blend and blur. content then draws one layer's
 * shadows, fills, strokes, text and children in a fixed order. Effects that need pixels are drawn
 * by offscreen into image surfaces that map to device-pixel regions, then blurred and placed back.
 * computeVisualBounds must run first, because layer culls against the visual rectangles it fills
 * in, and ShadowCache keeps blurred box-shadow masks between frames.
 */
#include "render/draw/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "render/draw/paint_source.h"
#include "render/draw/raster.h"
#include "render/draw/shape.h"

namespace vexa::draw {
namespace {

using geometry::Affine;
using geometry::Path;
using geometry::Rect;

// Affine's six fields go in order into cairo's xx, yx, xy, yy, x0, y0.
cairo_matrix_t toCairo(const Affine& m) {
  return {m.a, m.b, m.c, m.d, m.e, m.f};
}

// Points are consumed as each verb needs them: one for Move and Line, three for Cubic (two
// controls, then the end), none for Close. The point list must therefore hold exactly as many
// points as the verbs use.
void appendPath(cairo_t* cr, const Path& path) {
  const auto& pts = path.points();
  std::size_t i = 0;
  for (auto v : path.verbs()) {
    switch (v) {
      case Path::Verb::Move:
        cairo_move_to(cr, pts[i].x, pts[i].y), ++i;
        break;
      case Path::Verb::Line:
        cairo_line_to(cr, pts[i].x, pts[i].y), ++i;
        break;
      case Path::Verb::Cubic:
        cairo_curve_to(cr, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                       pts[i + 2].y);
        i += 3;
        break;
      case Path::Verb::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

// The device-space bounding box of a user-space rectangle.
Rect toDevice(cairo_t* cr, const Rect& r) {
  // All four corners are mapped, because under rotation or skew no single pair of corners gives
  // the extent.
  double xs[4] = {r.x, r.right(), r.right(), r.x}, ys[4] = {r.y, r.y, r.bottom(), r.bottom()};
  double l = 1e300, t = 1e300, rr = -1e300, b = -1e300;
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i];
    cairo_user_to_device(cr, &x, &y);
    l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x), b = std::max(b, y);
  }
  return {l, t, rr - l, b - t};
}

// cairo reports the clip extents in user space. Mapping them through toDevice gives a device-space
// box that every pixel effect below measures against.
Rect clipExtentsDevice(cairo_t* cr) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  return toDevice(cr, {x1, y1, x2 - x1, y2 - y1});
}

// The longer transformed unit axis, so a uniform zoom of 2 gives 2, and a 2× zoom with any
// rotation still gives 2. It converts blur lengths into device pixels.
double deviceScale(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
}

// The group target is asked rather than the base target, so that inside cairo_push_group the
// answer describes the surface actually being drawn to.
bool isImageTarget(cairo_t* cr) {
  return cairo_surface_get_type(cairo_get_group_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
}

// Integer pixel region of a device rectangle.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// The pixel region is widened outward to whole pixels. For example, x 1.2 and width 3 (right 4.2)
// become x 1 and w 4.
PixelRect pixelsOf(const Rect& r) {
  PixelRect p;
  p.x = static_cast<int>(std::floor(r.x));
  p.y = static_cast<int>(std::floor(r.y));
  p.w = static_cast<int>(std::ceil(r.right())) - p.x;
  p.h = static_cast<int>(std::ceil(r.bottom())) - p.y;
  return p;
}

// Kinds whose outer shadow is built by spreading their outline, as a box shadow. Every other kind
// goes through alphaShadow instead.
bool geometricShadow(Kind k) {
  return k == Kind::Frame || k == Kind::Rect || k == Kind::Ellipse || k == Kind::Polygon ||
         k == Kind::Note;
}

// True when the layer has an outline to fill, stroke or clip with. An icon drawn from a glyph,
// text, and a group without a boolean operation have none.
bool hasShape(const Layer& l) {
  switch (l.kind) {
    case Kind::Frame:
    case Kind::Rect:
    case Kind::Ellipse:
    case Kind::Polygon:
    case Kind::Note:
      return true;
    case Kind::Path:
      return l.path.has_value();
    case Kind::Icon:
      return !l.glyph && l.path.has_value();
    case Kind::Group:
      return l.boolOp.has_value();
    case Kind::Text:
      return false;
  }
  return false;
}

class Painter {
 public:
  // A clip without finite positive area leaves rootPixels_ at 0, and fitScale then falls back to
  // its one-million-pixel floor.
  Painter(cairo_t* cr, const PaintOptions& o) : cr_(cr), o_(o) {
    Rect clip = clipExtentsDevice(cr);
    double area = clip.width * clip.height;
    rootPixels_ = std::isfinite(area) && area > 0 ? area : 0;
  }

  // A hidden key skips the layer together with its whole subtree. With onlyKeys set, a layer is
  // drawn when it is listed or when some ancestor was drawn, which insideChosen_ tracks. An
  // unlisted layer only passes its transform on to its children.
  void layer(const Layer& l, bool chosen) {
    if (o_.hiddenKeys && !l.key.empty() && o_.hiddenKeys->count(l.key)) return;
    if (o_.outlineMode) {
      outlineOnly(l);
      return;
    }
    chosen = chosen || insideChosen_ > 0;
    if (o_.onlyKeys && !chosen && o_.onlyKeys->count(l.key)) chosen = true;
    if (o_.onlyKeys && !chosen) {
      // Not drawn itself: only the way to its children.
      cairo_save(cr_);
      cairo_matrix_t m = toCairo(l.localTransform());
      cairo_transform(cr_, &m);
      for (std::size_t i : order(l)) layer(l.children[i], false);
      cairo_restore(cr_);
      return;
    }
    // Culling uses l.visual, which is in the parent's space. It is compared with the clip before
    // this layer's own transform is applied, and deviceVisual is taken at the same point for the
    // same reason.
    if (l.opacity <= 0) return;
    {
      double x1, y1, x2, y2;
      cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
      if (!l.visual.intersects({x1, y1, x2 - x1, y2 - y1})) return;
    }
    Rect deviceVisual = toDevice(cr_, l.visual);
    // Everything below a chosen layer is drawn with it.
    struct Inside {
      int& depth;
      bool on;
      Inside(int& d, bool o) : depth(d), on(o) { depth += on; }
      ~Inside() { depth -= on; }
    } inside(insideChosen_, o_.onlyKeys != nullptr);
    cairo_save(cr_);
    cairo_matrix_t m = toCairo(l.localTransform());
    cairo_transform(cr_, &m);
    // The backdrop blur is drawn first, so the layer's own content lands on top of the blurred
    // copy of what lies below.
    if (l.backgroundBlur > 0) backdropBlur(l);
    // Blend modes cairo has no operator for are computed on pixels. That is possible only on an
    // image target in non-vector output.
    bool pixelBlend = !cairoHasOperator(l.blend) && !o_.vector && isImageTarget(cr_);
    if (l.blur > 0 || pixelBlend) {
      offscreenLayer(l, deviceVisual, pixelBlend);
    } else if (l.opacity < 1 || l.blend != BlendMode::Normal) {
      cairo_push_group(cr_);
      content(l, true);
      cairo_pop_group_to_source(cr_);
      cairo_set_operator(cr_, cairoOperator(l.blend));
      cairo_paint_with_alpha(cr_, l.opacity);
    } else {
      content(l, true);
    }
    cairo_restore(cr_);
  }

 private:
  cairo_t* cr_;
  const PaintOptions& o_;
  // rootPixels_ is measured once, from the clip the painter started with.
  double rootPixels_ = 0;  // the area the draw can show, in device pixels
  // Depth of chosen layers currently being drawn; above zero, descendants are drawn whatever
  // onlyKeys holds.
  int insideChosen_ = 0;

  std::vector<std::size_t> order(const Layer& l) const {
    std::vector<std::size_t> idx(l.children.size());
    // With reverseZ, three children are visited as 2, 1, 0 instead of 0, 1, 2.
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = l.reverseZ ? idx.size() - 1 - i : i;
    return idx;
  }

  // Draws `draw` into a new image covering the device region, in the current
  // user space.
  template <class Draw>
  cairo::Surface offscreen(const PixelRect& region, double scale, Draw&& draw,
                           cairo_format_t format = CAIRO_FORMAT_ARGB32) {
    // Sizes are rounded up and kept at least 1 pixel, so an empty region still yields a valid
    // surface.
    int w = std::max(1, static_cast<int>(std::ceil(region.w * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(region.h * scale)));
    // An effect area larger than any picture this renderer makes is not drawn.
    if (static_cast<double>(w) * h > 128e6) w = h = 1;
    cairo::Surface img(cairo_image_surface_create(format, w, h));
    {
      cairo::Context off(cairo_create(img.get()));
      cairo_matrix_t ctm;
      cairo_get_matrix(cr_, &ctm);
      cairo_scale(off.get(), scale, scale);
      cairo_translate(off.get(), -region.x, -region.y);
      // The offscreen matrix is scale × translate(−region origin) × current CTM. A user point that
      // lands on device pixel (region.x + 3, region.y) therefore lands on image pixel (3·scale,
      // 0), which is what placeImage and placeMask undo.
      cairo_transform(off.get(), &ctm);
      // Drawing goes to the offscreen context until the scope ends.
      struct Redirect {
        cairo_t*& target;
        cairo_t* saved;
        ~Redirect() { target = saved; }
      } redirect{cr_, cr_};
      // Every drawing helper writes through cr_, so swapping it sends the draw callback's output
      // to the offscreen, including nested effects, whose own offscreens then start from this
      // context's matrix.
      cr_ = off.get();
      draw();
    }
    cairo_surface_flush(img.get());
    return img;
  }

  // Paints a colour through an alpha offscreen placed at its device region.
  void placeMask(cairo_surface_t* mask, const PixelRect& region, double scale, const Rgba& color) {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_translate(cr_, region.x, region.y);
    // One image pixel covers 1/scale device pixels. A half-scale offscreen is therefore stretched
    // back to full size here.
    cairo_scale(cr_, 1 / scale, 1 / scale);
    setSourceColor(cr_, color);
    cairo_mask_surface(cr_, mask, 0, 0);
    cairo_restore(cr_);
  }

  // Places an offscreen image back at its device region.
  void placeImage(cairo_surface_t* img, const PixelRect& region, double scale, cairo_operator_t op,
                  double alpha) {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_translate(cr_, region.x, region.y);
    cairo_scale(cr_, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr_, img, 0, 0);
    cairo_set_operator(cr_, op);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
  }

  // Vector output uses the requested raster scale for its pixel effects. Fast mode halves
  // resolution, and normal mode draws at one image pixel per device pixel.
  double rasterScale() const { return o_.vector ? o_.rasterScale : o_.fast ? 0.5 : 1; }
  // The raster scale for an effect blurred by `sigma` device pixels: a wide
  // blur leaves no detail finer than a fraction of its width, so it is drawn
  // and blurred at a lower resolution (time and memory stay those of a blur of
  // kMaxBlurPixels, whatever the radius).
  static constexpr double kMaxBlurPixels = 96;
  // The scale for an offscreen picture of `region`, lowered so that it holds
  // at most twice the pixels the draw can show (at least a million). Nested
  // effects under rotations otherwise grow each level's area by the bounding
  // box of the one inside.
  double fitScale(const PixelRect& region, double scale) const {
    // Example: with a 1920×1080 view, rootPixels_ is 2,073,600 and the cap is 4,147,200. A
    // 4000×4000 region at scale 1 holds 16e6 pixels, so scale drops to √(4,147,200 / 16e6) ≈ 0.51.
    double cap = std::max(1e6, 2 * rootPixels_ * rasterScale() * rasterScale());
    double pixels = static_cast<double>(region.w) * region.h * scale * scale;
    return pixels > cap ? scale * std::sqrt(cap / pixels) : scale;
  }
  double blurScale(double sigma) const {
    double scale = rasterScale();
    // Example: sigma 200 at scale 1 exceeds 96, so scale becomes 0.48 and the blur runs with sigma
    // 96 in image pixels.
    return sigma * scale > kMaxBlurPixels ? kMaxBlurPixels / sigma : scale;
  }

  // Outline mode: shapes as one-device-pixel lines, text in plain black.
  void outlineOnly(const Layer& l) {
    // Outline mode ignores fills, opacity, blend and effects; only geometry and text are shown.
    cairo_save(cr_);
    cairo_matrix_t m = toCairo(l.localTransform());
    cairo_transform(cr_, &m);
    if (hasShape(l)) {
      cairo_new_path(cr_);
      appendPath(cr_, shapeOf(l));
      cairo_save(cr_);
      // The path was already built under the layer transform and stays in device coordinates.
      // Resetting the matrix only makes the line width 1 device pixel at any zoom.
      cairo_identity_matrix(cr_);
      cairo_set_line_width(cr_, 1);
      cairo_set_source_rgb(cr_, 0.1, 0.1, 0.1);
      cairo_stroke(cr_);
      cairo_restore(cr_);
    } else if (l.kind == Kind::Text && o_.text && l.text.isObject()) {
      cairo_set_source_rgb(cr_, 0, 0, 0);
      o_.text->drawText(cr_, l.text, l.box.width, l.box.height);
    } else if (l.kind == Kind::Icon && l.glyph && o_.text) {
      cairo_set_source_rgb(cr_, 0, 0, 0);
      o_.text->drawGlyph(cr_, *l.glyph, l.box.width, l.box.height);
    }
    for (std::size_t i : order(l)) outlineOnly(l.children[i]);
    cairo_restore(cr_);
  }

  // A region of the device around `device`, limited to what the clip shows
  // plus `margin` (content just outside still bleeds in through a blur).
  PixelRect regionFor(const Rect& device, double margin) {
    // Past a couple of thousand pixels a blur's reach adds nothing visible but
    // memory: the margin is capped, whatever radius a document asks for.
    Rect clip = clipExtentsDevice(cr_).outset(std::min(margin, 2048.0));
    // Example: a blur margin of 3000 is cut to 2048. A region wholly outside the clip comes out
    // empty, and callers then skip the effect.
    return pixelsOf(device.intersected(clip));
  }

  void offscreenLayer(const Layer& l, const Rect& deviceVisual, bool pixelBlend) {
    // The blur value is halved into a standard deviation and converted to device pixels; blur 10
    // at a 2× zoom gives sigma 10. Three sigma of margin takes in the content that the blur can
    // pull into view.
    double sigma = l.blur / 2 * deviceScale(cr_);
    PixelRect region = regionFor(deviceVisual, sigma * 3);
    if (region.empty()) return;
    double scale = fitScale(region, blurScale(sigma));
    cairo::Surface img = offscreen(region, scale, [&] { content(l, true); });
    // The offscreen may be at a reduced scale, so sigma is scaled to image pixels along with it.
    if (sigma > 0) gaussianBlur(img.get(), sigma * scale);
    if (pixelBlend) {
      blendOntoTarget(img.get(), region, l.blend, l.opacity);
    } else {
      placeImage(img.get(), region, scale, cairoOperator(l.blend), l.opacity);
    }
  }

  // The linear blend modes, on the pixels of the current (image) target.
  void blendOntoTarget(cairo_surface_t* src, const PixelRect& region, BlendMode mode,
                       double opacity) {
    cairo_surface_t* target = cairo_get_group_target(cr_);
    double ox, oy;
    // A group target from cairo_push_group carries a device offset. Adding it finds the right
    // backdrop pixels for a region given in device coordinates.
    cairo_surface_get_device_offset(target, &ox, &oy);
    // The backdrop under the region.
    cairo::Surface backdrop(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, region.w, region.h));
    {
      cairo::Context c(cairo_create(backdrop.get()));
      cairo_set_source_surface(c.get(), target, -(region.x + ox), -(region.y + oy));
      cairo_set_operator(c.get(), CAIRO_OPERATOR_SOURCE);
      cairo_paint(c.get());
    }
    // Opacity is baked into a faded copy of the source beforehand, because blendInto receives no
    // opacity.
    cairo::Surface faded;
    if (opacity < 1) {
      faded.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, region.w, region.h));
      cairo::Context c(cairo_create(faded.get()));
      cairo_set_source_surface(c.get(), src, 0, 0);
      cairo_paint_with_alpha(c.get(), opacity);
    }
    // blendInto leaves its result in backdrop, which is then written back.
    blendInto(backdrop.get(), faded ? faded.get() : src, mode);
    // Written back through the clip, so clipped-out pixels stay as they were.
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr_, backdrop.get(), region.x, region.y);
    cairo_rectangle(cr_, region.x, region.y, region.w, region.h);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }

  void backdropBlur(const Layer& l) {
    // Reading what is below needs pixels; PDF and SVG have none to read.
    if (!isImageTarget(cr_) || o_.vector) return;
    // Kinds without an outline use their rounded box as the area the blur shows through.
    Path shape = hasShape(l) ? shapeOf(l)
                             : geometry::roundedRect({0, 0, l.box.width, l.box.height}, l.radius);
    double sigma = l.backgroundBlur / 2 * deviceScale(cr_);
    Rect device = toDevice(cr_, {0, 0, l.box.width, l.box.height});
    // The region extends three sigma past the box, so pixels just outside still feed the blur at
    // the box edge. Margin 0 keeps it inside the clip.
    PixelRect region = regionFor(device.outset(sigma * 3), 0);
    if (region.empty()) return;
    cairo_surface_t* target = cairo_get_group_target(cr_);
    double ox, oy;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo::Surface copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, region.w, region.h));
    {
      cairo::Context c(cairo_create(copy.get()));
      cairo_set_source_surface(c.get(), target, -(region.x + ox), -(region.y + oy));
      cairo_set_operator(c.get(), CAIRO_OPERATOR_SOURCE);
      cairo_paint(c.get());
    }
    gaussianBlur(copy.get(), sigma);
    cairo_save(cr_);
    cairo_new_path(cr_);
    appendPath(cr_, shape);
    // The clip is taken in layer space before the matrix is reset, so the shape keeps the layer
    // transform while the copy is placed in device pixels.
    cairo_clip(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, copy.get(), region.x, region.y);
    // SOURCE replaces the pixels inside the shape with the blurred copy instead of laying it over
    // the sharp ones.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint_with_alpha(cr_, l.opacity);
    cairo_restore(cr_);
  }

  // Everything a layer draws in its own box space, in CSS's painting order:
  // outer shadows, fills, inner shadows, inner strokes, text, children,
  // centre and outer strokes.
  void content(const Layer& l, bool withShadows) {
    double w = l.box.width, h = l.box.height;
    bool shaped = hasShape(l);
    // Unshaped layers get an empty path, which outer shadows treat as the sign to use the drawn
    // alpha instead.
    Path shape = shaped ? shapeOf(l) : Path();
    // alphaShadow calls content with withShadows false, so drawing a layer's silhouette does not
    // draw its shadows again.
    if (withShadows)
      for (const auto& s : l.shadows)
        if (!s.inner) outerShadow(l, shape, s);

    if (l.kind == Kind::Text) {
      textFills(l, [&] {
        if (o_.text && l.text.isObject()) o_.text->drawText(cr_, l.text, w, h);
      });
    } else if (l.kind == Kind::Icon && l.glyph) {
      textFills(l, [&] {
        if (o_.text) o_.text->drawGlyph(cr_, *l.glyph, w, h);
      });
    } else if (shaped && !(l.path && l.path->strokeOnly)) {
      fillShape(l, shape);
    }

    if (shaped)
      for (const auto& s : l.shadows)
        if (s.inner) innerShadow(l, shape, s);

    // Inner strokes come before children, while centre and outer strokes come after, so children
    // cover an inner stroke but not the others.
    if (shaped && l.stroke.visible() && effectiveAlign(l) == StrokeAlign::Inner) stroke(l, shape);

    // A group with a boolean operation is drawn entirely from its combined shape, so its children
    // are not painted separately.
    if (!l.children.empty() && !(l.kind == Kind::Group && l.boolOp)) children(l, shape);

    if (shaped && l.stroke.visible() && effectiveAlign(l) != StrokeAlign::Inner) stroke(l, shape);
    if (l.kind == Kind::Text && l.stroke.visible() && o_.text && l.text.isObject()) textStroke(l);
  }

  // Text strokes follow the glyph outlines, centred on them.
  void textStroke(const Layer& l) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    o_.text->appendTextPath(cr_, l.text, l.box.width, l.box.height);
    // Text strokes always use butt caps, whatever the layer sets.
    setLineStyle(l, l.stroke.width, LineCap::Butt, l.stroke.join);
    strokePaints(l, l.box.width, l.box.height);
    // The path is cleared before restore; cairo_restore does not discard the current path.
    cairo_new_path(cr_);
    cairo_restore(cr_);
  }

  StrokeAlign effectiveAlign(const Layer& l) const {
    if (l.kind == Kind::Path || l.kind == Kind::Icon) {
      // Alignment needs an inside: open paths are always stroked on their centre.
      if (!pathGeometryOf(l).closed) return StrokeAlign::Center;
    }
    return l.stroke.align;
  }

  template <class Draw>
  void textFills(const Layer& l, Draw&& draw) {
    if (l.fills.empty()) {
      // Text without a paint reads as a browser shows it: black.
      cairo_set_source_rgb(cr_, 0, 0, 0);
      draw();
      return;
    }
    for (const auto& p : l.fills) {
      // Solid normal-blended fills draw the glyphs directly in their colour; other paints need the
      // glyph shapes as a mask.
      if (p.type == Paint::Type::Solid && p.blend == BlendMode::Normal) {
        setSourceColor(cr_, p.color);
        draw();
        continue;
      }
      // Other paints show through the glyphs.
      cairo_push_group(cr_);
      cairo_set_source_rgb(cr_, 0, 0, 0);
      draw();
      cairo::Pattern mask(cairo_pop_group(cr_));
      cairo::Pattern pattern = paintPattern(cr_, p, l.box.width, l.box.height, o_);
      if (pattern) {
        cairo_set_source(cr_, pattern.get());
        cairo_set_operator(cr_, cairoOperator(p.blend));
        cairo_mask(cr_, mask.get());
        // Each blended paint resets the operator, so the next paint and later drawing composite
        // normally again.
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
      }
    }
  }

  void fillShape(const Layer& l, const Path& shape) {
    if (l.fills.empty()) return;
    cairo_fill_rule_t rule =
        l.path && l.path->evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    // Any single blended paint is enough to isolate the whole fill stack in a group.
    bool blends = std::any_of(l.fills.begin(), l.fills.end(),
                              [](const Paint& p) { return p.blend != BlendMode::Normal; });
    // Paints that blend mix with the paints below them only, not with what
    // lies behind the layer (background-blend-mode).
    if (blends) cairo_push_group(cr_);
    cairo_new_path(cr_);
    appendPath(cr_, shape);
    // Paints are applied in list order onto the same path, each later paint over the earlier ones.
    for (const auto& p : l.fills) {
      cairo_set_operator(cr_, cairoOperator(p.blend));
      fillWithPaint(cr_, p, l.box.width, l.box.height, o_, rule);
    }
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr_);
    if (blends) {
      cairo_pop_group_to_source(cr_);
      // The composed fills are painted with OVER, so only the paints among themselves blended.
      cairo_paint(cr_);
    }
  }

  void clipOutside(const Path& shape) {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    cairo_new_path(cr_);
    // The rectangle is one unit larger than the clip extents on every side, and under even-odd it
    // leaves a hole where the shape is. The result clips to everything outside the shape.
    cairo_rectangle(cr_, x1 - 1, y1 - 1, x2 - x1 + 2, y2 - y1 + 2);
    appendPath(cr_, shape);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
    // Fill rule is part of the context state, and fills after this expect winding again.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }

  // The shape grown (or shrunk) by a spread, as box-shadow spreads a box.
  Path spreadShape(const Layer& l, const Path& shape, double spread) {
    if (spread == 0) return shape;
    Rect box{0, 0, l.box.width, l.box.height};
    // Rectangular kinds are regrown as boxes. A negative spread larger than half the box collapses
    // them to an empty path, which callers then skip.
    if (l.kind == Kind::Frame || l.kind == Kind::Rect || l.kind == Kind::Note) {
      Rect r = box.outset(spread);
      if (r.width <= 0 || r.height <= 0) return {};
      geometry::Radii radii = geometry::fitRadii(box, l.radius);
      for (double& v : radii)
        if (v > 0) v = std::max(0.0, v + spread);
      return geometry::roundedRect(r, radii, l.smoothing);
    }
    if (l.kind == Kind::Ellipse) {
      Rect r = box.outset(spread);
      if (r.width <= 0 || r.height <= 0) return {};
      return geometry::ellipsePath(r, l.innerRadius, l.startAngle, l.sweepAngle);
    }
    // Other shapes: scaled about their centre by the spread.
    Rect b = shape.bounds();
    if (b.width <= 0 || b.height <= 0) return shape;
    // Example: bounds 100×50 with spread 5 give sx 1.1 and sy 1.2, so the shape grows 5 units on
    // each side.
    double sx = (b.width + 2 * spread) / b.width, sy = (b.height + 2 * spread) / b.height;
    if (sx <= 0 || sy <= 0) return {};
    double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    return shape.transformed(Affine{sx, 0, 0, sy, cx - sx * cx, cy - sy * cy});
  }

  void outerShadow(const Layer& l, const Path& shape, const Shadow& s) {
    if (s.color.a <= 0) return;
    double sigma = s.blur / 2 * deviceScale(cr_);
    if (!geometricShadow(l.kind) || shape.empty()) {
      alphaShadow(l, s, sigma);
      return;
    }
    Path shadow = spreadShape(l, shape, s.spread).transformed(Affine::translate(s.x, s.y));
    if (shadow.empty()) return;
    cairo_save(cr_);
    // Box shadows are not seen through the box itself.
    clipOutside(shape);
    // Below 0.3 device pixels a blur is not visible, so the shadow is filled hard without an
    // offscreen.
    if (sigma < 0.3) {
      cairo_new_path(cr_);
      appendPath(cr_, shadow);
      setSourceColor(cr_, s.color);
      cairo_fill(cr_);
    } else if (!cachedShadow(l, s, shadow, sigma)) {
      // The region is padded twice: once for the blur's own reach and once more in regionFor,
      // beyond the clip.
      Rect device = toDevice(cr_, shadow.bounds()).outset(sigma * 3);
      PixelRect region = regionFor(device, sigma * 3);
      if (!region.empty()) {
        double scale = fitScale(region, blurScale(sigma));
        cairo::Surface img = offscreen(
            region, scale,
            [&] {
              cairo_new_path(cr_);
              appendPath(cr_, shadow);
              cairo_set_source_rgba(cr_, 0, 0, 0, 1);
              cairo_fill(cr_);
            },
            CAIRO_FORMAT_A8);
        gaussianBlur(img.get(), sigma * scale);
        placeMask(img.get(), region, scale, s.color);
      }
    }
    cairo_restore(cr_);
  }

  // A blurred box shadow from (or into) the cache: the whole shadow, not only
  // what the view shows, so that it serves again wherever the view moves.
  bool cachedShadow(const Layer& l, const Shadow& s, const Path& shadow, double sigma) {
    // Vector output and fast mode bypass the cache; they use the per-view offscreen path in
    // outerShadow instead.
    if (!o_.shadowCache || o_.vector || o_.fast) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // The key holds the linear part of the matrix and the origin's sub-pixel fraction, but not its
    // whole-pixel position. Panning by whole pixels therefore finds the same mask.
    double fx = std::floor(m.x0), fy = std::floor(m.y0);
    // The device origin's fraction of a pixel, to an eighth.
    int px = static_cast<int>(std::lround((m.x0 - fx) * 8)),
        py = static_cast<int>(std::lround((m.y0 - fy) * 8));
    char key[512];
    std::snprintf(key, sizeof key,
                  "%d|%.3f|%.3f|%.3f,%.3f,%.3f,%.3f|%.3f|%.3f,%.3f,%.1f,%d|%.3f|%.3f,%.3f|%.3f|%."
                  "5f,%.5f,%.5f,%.5f|%d,%d",
                  static_cast<int>(l.kind), l.box.width, l.box.height, l.radius[0], l.radius[1],
                  l.radius[2], l.radius[3], l.smoothing, l.innerRadius, l.startAngle, l.sweepAngle,
                  l.sides, s.spread, s.x, s.y, s.blur, m.xx, m.yx, m.xy, m.yy, px, py);
    int dx = 0, dy = 0;
    cairo_surface_t* mask = o_.shadowCache->find(key, dx, dy);
    if (!mask) {
      Rect device = toDevice(cr_, shadow.bounds()).outset(sigma * 3);
      PixelRect region = pixelsOf(device);
      // Masks over four million pixels are not cached; outerShadow then draws the clipped,
      // per-view version.
      if (region.empty() || static_cast<double>(region.w) * region.h > 4e6) return false;
      cairo::Surface made = offscreen(
          region, 1,
          [&] {
            cairo_new_path(cr_);
            appendPath(cr_, shadow);
            cairo_set_source_rgba(cr_, 0, 0, 0, 1);
            cairo_fill(cr_);
          },
          CAIRO_FORMAT_A8);
      gaussianBlur(made.get(), sigma);
      // The offset is stored relative to the floored origin. With fx 10 and region.x 3, dx is −7,
      // and a later origin of 50.3 places the same mask at 43.
      dx = region.x - static_cast<int>(fx), dy = region.y - static_cast<int>(fy);
      o_.shadowCache->put(key, made.get(), dx, dy);
      // The mask is looked up again so that the pointer placed below is the cache's own surface,
      // not the local one that goes out of scope.
      mask = o_.shadowCache->find(key, dx, dy);
    }
    PixelRect at{static_cast<int>(fx) + dx, static_cast<int>(fy) + dy,
                 cairo_image_surface_get_width(mask), cairo_image_surface_get_height(mask)};
    placeMask(mask, at, 1, s.color);
    return true;
  }

  // drop-shadow(): the layer's own drawing, darkened to the shadow colour,
  // blurred and offset (spread has no meaning without a shape).
  void alphaShadow(const Layer& l, const Shadow& s, double sigma) {
    Rect local = l.visual;  // parent space; map back through the local transform
    // A transform that cannot be inverted (for example zero scale) yields no shadow.
    auto inv = l.localTransform().inverted();
    if (!inv) return;
    Rect bounds = inv->mapRect(local);
    Rect device = toDevice(cr_, bounds).outset(sigma * 3);
    double dx = s.x, dy = s.y;
    // The offset is applied in device space after blurring, so it is converted here. The margin
    // then grows by its length to bring in content that shifts into view.
    cairo_user_to_device_distance(cr_, &dx, &dy);
    PixelRect region = regionFor(device, sigma * 3 + std::hypot(dx, dy));
    if (region.empty()) return;
    double scale = fitScale(region, blurScale(sigma));
    cairo::Surface alpha = offscreen(
        region, scale, [&] { content(l, false); }, CAIRO_FORMAT_A8);
    gaussianBlur(alpha.get(), sigma * scale);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_translate(cr_, region.x + dx, region.y + dy);
    cairo_scale(cr_, 1 / scale, 1 / scale);
    setSourceColor(cr_, s.color);
    cairo_mask_surface(cr_, alpha.get(), 0, 0);
    cairo_restore(cr_);
  }

  void innerShadow(const Layer& l, const Path& shape, const Shadow& s) {
    if (s.color.a <= 0) return;
    double sigma = s.blur / 2 * deviceScale(cr_);
    // Spread is negated: a positive inner spread shrinks the hole, which thickens the shadow.
    Path hole = spreadShape(l, shape, -s.spread).transformed(Affine::translate(s.x, s.y));
    Rect bounds = shape.bounds();
    // The outer rectangle must lie far enough beyond the shape that offset, spread and blur never
    // expose its edge inside the shape.
    double margin = s.blur * 1.5 + std::abs(s.x) + std::abs(s.y) + std::abs(s.spread) + 2;
    Rect outer = bounds.outset(margin);
    // Under even-odd, the rectangle with the offset hole fills everything around the hole. The
    // blur lets that fill bleed inward across the shape's edge.
    auto drawShadow = [&](const Rgba& color) {
      cairo_new_path(cr_);
      cairo_rectangle(cr_, outer.x, outer.y, outer.width, outer.height);
      appendPath(cr_, hole);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
      setSourceColor(cr_, color);
      cairo_fill(cr_);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    };
    cairo_save(cr_);
    cairo_new_path(cr_);
    appendPath(cr_, shape);
    // The clip keeps the shadow inside the shape; the offscreen below is still drawn in full and
    // clipped when placed.
    cairo_clip(cr_);
    if (sigma < 0.3) {
      drawShadow(s.color);
    } else {
      PixelRect region = regionFor(toDevice(cr_, bounds), sigma * 3);
      if (!region.empty()) {
        double scale = blurScale(sigma);
        // Drawn over a margin beyond the region so the blur does not fade at its
        // edge (capped as regionFor caps it).
        int m = static_cast<int>(std::min(sigma * 3, 2048.0)) + 1;
        // Example: sigma 10 gives m 31, so a 100×100 region becomes a 162×162 image whose border
        // is already covered by the fill.
        PixelRect grown{region.x - m, region.y - m, region.w + 2 * m, region.h + 2 * m};
        scale = fitScale(grown, scale);
        cairo::Surface img = offscreen(
            grown, scale,
            [&] {
              drawShadow({0, 0, 0, 1});
            },
            CAIRO_FORMAT_A8);
        gaussianBlur(img.get(), sigma * scale);
        placeMask(img.get(), grown, scale, s.color);
      }
    }
    cairo_restore(cr_);
  }

  void setLineStyle(const Layer& l, double width, LineCap cap, LineJoin join) {
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
    // A miter limit of 4 applies to every stroke drawn here.
    cairo_set_miter_limit(cr_, 4);
    if (!l.stroke.dash.empty()) {
      std::vector<double> dash = l.stroke.dash;
      // An odd dash list is repeated once, so [3, 1, 2] becomes [3, 1, 2, 3, 1, 2], as SVG treats
      // odd lists.
      if (dash.size() % 2 == 1) dash.insert(dash.end(), l.stroke.dash.begin(), l.stroke.dash.end());
      cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), 0);
    } else {
      cairo_set_dash(cr_, nullptr, 0, 0);
    }
  }

  void strokePaints(const Layer& l, double boxW, double boxH) {
    for (const auto& p : l.stroke.paints) {
      cairo::Pattern pattern = paintPattern(cr_, p, boxW, boxH, o_);
      if (!pattern) continue;
      cairo_set_source(cr_, pattern.get());
      // Each paint strokes the same preserved path in turn; the caller clears the path afterwards.
      cairo_stroke_preserve(cr_);
    }
  }

  void stroke(const Layer& l, const Path& shape) {
    const Stroke& st = l.stroke;
    double w = l.box.width, h = l.box.height;
    // Per-side widths apply only to frames and rectangles; other kinds ignore them and use the
    // single width.
    if (st.sides && (l.kind == Kind::Frame || l.kind == Kind::Rect)) {
      sideStroke(l);
      return;
    }
    StrokeAlign align = effectiveAlign(l);
    cairo_save(cr_);
    if (align == StrokeAlign::Inner) {
      cairo_new_path(cr_);
      appendPath(cr_, shape);
      cairo_clip(cr_);
    } else if (align == StrokeAlign::Outer) {
      clipOutside(shape);
    }
    // Inner and outer strokes are drawn at twice the width and half clipped away, so the visible
    // band is the requested width on one side of the edge.
    double width = align == StrokeAlign::Center ? st.width : st.width * 2;
    if (l.kind == Kind::Path || l.kind == Kind::Icon) {
      // Icon outlines are stroked in their 24-unit view box, so the line grows
      // with the icon as an SVG icon's does; other paths keep their stroke
      // width whatever their size.
      auto g = pathGeometryOf(l);
      bool scaled = l.path->strokeOnly;
      Affine space = scaled ? g.toBox : Affine{};
      Path path = scaled ? g.path : g.path.transformed(g.toBox);
      cairo_matrix_t m = toCairo(space);
      cairo_transform(cr_, &m);
      // A path's own join is used unless it is Miter, which then defers to the stroke's join.
      setLineStyle(l, width, l.path->cap, l.path->join != LineJoin::Miter ? l.path->join : st.join);
      cairo_new_path(cr_);
      appendPath(cr_, path);
      strokePaintsInBox(l, space, w, h);
      // Markers are sized from the stroke width before doubling, so alignment does not change
      // their size.
      auto markers = markersOf(*l.path, path, st.width);
      for (const auto& mk : markers) {
        cairo_new_path(cr_);
        appendPath(cr_, mk.path);
        if (mk.filled) {
          for (const auto& p : st.paints) {
            cairo::Pattern pattern = paintPattern(cr_, p, w, h, o_);
            if (!pattern) continue;
            cairo_set_source(cr_, pattern.get());
            cairo_fill_preserve(cr_);
          }
        } else {
          // Stroked markers are drawn solid, even on a dashed line.
          cairo_set_dash(cr_, nullptr, 0, 0);
          strokePaintsInBox(l, space, w, h);
        }
      }
      cairo_new_path(cr_);
    } else {
      setLineStyle(l, width, LineCap::Butt, st.join);
      cairo_new_path(cr_);
      appendPath(cr_, shape);
      strokePaints(l, w, h);
      cairo_new_path(cr_);
    }
    cairo_restore(cr_);
  }

  // Stroke paints for a path stroked in view-box space, with each paint's
  // geometry kept relative to the layer box.
  void strokePaintsInBox(const Layer& l, const Affine& toBox, double w, double h) {
    // An identity view box needs no change, so patterns are built directly.
    auto inv = toBox.isIdentity() ? std::nullopt : toBox.inverted();
    for (const auto& p : l.stroke.paints) {
      cairo_save(cr_);
      if (inv) {
        // Build the pattern in box space, then express it in view-box space.
        cairo_matrix_t back = toCairo(*inv);
        cairo_transform(cr_, &back);
      }
      cairo::Pattern pattern = paintPattern(cr_, p, w, h, o_);
      cairo_restore(cr_);
      if (!pattern) continue;
      if (inv && p.type != Paint::Type::Solid) {
        cairo_matrix_t pm;
        cairo_pattern_get_matrix(pattern.get(), &pm);
        cairo_matrix_t boxFromVb = toCairo(toBox);
        cairo_matrix_t combined;
        // cairo_matrix_multiply applies boxFromVb first, so a view-box point is taken to box space
        // and then into the pattern's own space. A gradient thus keeps its place relative to the
        // box.
        cairo_matrix_multiply(&combined, &boxFromVb, &pm);
        cairo_pattern_set_matrix(pattern.get(), &combined);
      }
      cairo_set_source(cr_, pattern.get());
      cairo_stroke_preserve(cr_);
    }
  }

  // Per-side widths: the band between the border edge and an inner edge set
  // in by each side's width, with inner radii reduced as CSS reduces them.
  void sideStroke(const Layer& l) {
    const auto& s = *l.stroke.sides;  // top, right, bottom, left
    double w = l.box.width, h = l.box.height;
    double f = l.stroke.align == StrokeAlign::Inner    ? 0
               : l.stroke.align == StrokeAlign::Center ? 0.5
                                                       : 1;
    // f is how far the band sits outside the box: 0 inner, 0.5 centre, 1 outer. Sides are ordered
    // top, right, bottom, left, so a top width of 4 centred gives outer.y −2 and inner.y 2.
    Rect outer = Rect{0, 0, w, h}.outset(s[3] * f, s[0] * f, s[1] * f, s[2] * f);
    Rect inner{outer.x + s[3], outer.y + s[0], outer.width - s[1] - s[3],
               outer.height - s[0] - s[2]};
    geometry::Radii r = geometry::fitRadii({0, 0, w, h}, l.radius);
    geometry::Radii ro = r, ri = r;
    for (int i = 0; i < 4; ++i)
      if (r[i] > 0) ro[i] = r[i] + (i == 0 || i == 1 ? s[0] : s[2]) * f;
    // Each inner corner shrinks by the wider of its two adjacent sides and stops at 0, so a thick
    // border gives square inner corners.
    ri[0] = std::max(0.0, ro[0] - std::max(s[0], s[3]));
    ri[1] = std::max(0.0, ro[1] - std::max(s[0], s[1]));
    ri[2] = std::max(0.0, ro[2] - std::max(s[2], s[1]));
    ri[3] = std::max(0.0, ro[3] - std::max(s[2], s[3]));
    cairo_save(cr_);
    cairo_new_path(cr_);
    appendPath(cr_, geometry::roundedRect(outer, ro, l.smoothing));
    // When the side widths meet or cross, no hole is cut and the whole outer shape is filled.
    if (inner.width > 0 && inner.height > 0)
      appendPath(cr_, geometry::roundedRect(inner, ri, l.smoothing));
    for (const auto& p : l.stroke.paints) fillWithPaint(cr_, p, w, h, o_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_new_path(cr_);
    cairo_restore(cr_);
  }

  void children(const Layer& l, const Path& shape) {
    cairo_save(cr_);
    // The clip uses the parent's shape in its own box space, before any child transform is
    // applied.
    if (l.clip && !shape.empty()) {
      cairo_new_path(cr_);
      appendPath(cr_, shape);
      cairo_clip(cr_);
    }
    auto idx = order(l);
    for (std::size_t k = 0; k < idx.size(); ++k) {
      const Layer& c = l.children[idx[k]];
      if (!c.mask) {
        layer(c, false);
        continue;
      }
      // A mask shapes the layers above it, up to the next mask.
      std::vector<const Layer*> masked;
      std::size_t j = k + 1;
      // Example: children A, M1, B, C, M2, D in drawing order give A drawn alone, M1 masking B and
      // C, and M2 masking D. A mask layer is never drawn on its own.
      for (; j < idx.size() && !l.children[idx[j]].mask; ++j) masked.push_back(&l.children[idx[j]]);
      drawMasked(c, masked);
      // Setting k to j − 1 lets the loop's ++k land on the next mask.
      k = j - 1;
    }
    cairo_restore(cr_);
  }

  void drawMasked(const Layer& mask, const std::vector<const Layer*>& group) {
    // A mask with no layers above it draws nothing.
    if (group.empty()) return;
    if (mask.maskType == MaskType::Outline && hasShape(mask)) {
      cairo_save(cr_);
      cairo_matrix_t saved;
      cairo_get_matrix(cr_, &saved);
      cairo_matrix_t m = toCairo(mask.localTransform());
      cairo_transform(cr_, &m);
      cairo_new_path(cr_);
      appendPath(cr_, shapeOf(mask));
      // The path is kept in device coordinates once built, so restoring the matrix before clipping
      // leaves the mask's transform on the clip. The masked layers are then drawn with the
      // parent's own matrix.
      cairo_set_matrix(cr_, &saved);
      cairo_clip(cr_);
      for (const Layer* c : group) layer(*c, false);
      cairo_restore(cr_);
      return;
    }
    cairo_push_group(cr_);
    for (const Layer* c : group) layer(*c, false);
    // The masked layers are drawn once, into a group that serves as the source.
    cairo::Pattern content(cairo_pop_group(cr_));
    cairo::Pattern maskPattern;
    if (mask.maskType == MaskType::Luminance) {
      Rect device = toDevice(cr_, mask.visual);
      PixelRect region = regionFor(device, 0);
      if (!region.empty()) {
        double scale = fitScale(region, rasterScale());
        // The mask layer is rasterised at its own visible region and turned from brightness into
        // alpha by luminanceToAlpha.
        cairo::Surface img = offscreen(region, scale, [&] { layer(mask, false); });
        luminanceToAlpha(img.get());
        maskPattern.reset(cairo_pattern_create_for_surface(img.get()));
        cairo_matrix_t pm;
        // Pattern space is user space: map user → device → image pixels.
        cairo_matrix_t ctm;
        cairo_get_matrix(cr_, &ctm);
        cairo_matrix_t toPixels;
        cairo_matrix_init(&toPixels, scale, 0, 0, scale, -region.x * scale, -region.y * scale);
        cairo_matrix_multiply(&pm, &ctm, &toPixels);
        cairo_pattern_set_matrix(maskPattern.get(), &pm);
      }
    } else {
      cairo_push_group(cr_);
      layer(mask, false);
      maskPattern.reset(cairo_pop_group(cr_));
    }
    // A luminance mask whose region is empty leaves maskPattern unset, and the masked layers are
    // then not drawn.
    if (maskPattern) {
      cairo_save(cr_);
      cairo_set_source(cr_, content.get());
      cairo_mask(cr_, maskPattern.get());
      cairo_restore(cr_);
    }
  }
};

}  // namespace

cairo_surface_t* ShadowCache::find(const std::string& key, int& dx, int& dy) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // Each hit marks the entry as used in the current frame, which protects it from the next
  // eviction pass.
  it->second.lastUse = frame_;
  dx = it->second.dx, dy = it->second.dy;
  return it->second.mask.get();
}

void ShadowCache::put(const std::string& key, cairo_surface_t* mask, int dx, int dy) {
  auto& e = entries_[key];
  // Replacing an entry first removes its old size, so bytes_ stays the sum over live entries.
  if (e.mask) bytes_ -= e.bytes;
  e.mask = cairo::share(mask);
  e.dx = dx, e.dy = dy;
  // The size counts the whole stride, row padding included, times the height.
  e.bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(mask)) *
            cairo_image_surface_get_height(mask);
  e.lastUse = frame_;
  bytes_ += e.bytes;
}

void ShadowCache::nextFrame() {
  ++frame_;
  constexpr std::size_t kBudget = 64u << 20;
  // Nothing is evicted until the total passes 64 MiB.
  if (bytes_ <= kBudget) return;
  // Least recently used first, until within the budget.
  std::vector<std::pair<std::uint64_t, std::string>> order;
  for (const auto& [k, e] : entries_) order.push_back({e.lastUse, k});
  std::sort(order.begin(), order.end());
  for (const auto& [use, k] : order) {
    // Eviction stops at half the budget, 32 MiB, or at the first entry used in this frame or the
    // one before. Oldest entries go first, and recently used masks are kept even over budget.
    if (bytes_ <= kBudget / 2 || use + 1 >= frame_) break;
    auto it = entries_.find(k);
    bytes_ -= it->second.bytes;
    entries_.erase(it);
  }
}

void ShadowCache::clear() {
  entries_.clear();
  bytes_ = 0;
}

void paintLayer(cairo_t* cr, const Layer& layer, const PaintOptions& options) {
  // A fresh Painter per call starts with no chosen depth and measures its own clip.
  Painter(cr, options).layer(layer, false);
}

// Children are measured first, because a parent's visual area unions theirs. The result is stored
// in parent space for layer's cull.
void computeVisualBounds(Layer& l) {
  Rect local{0, 0, l.box.width, l.box.height};
  for (auto& c : l.children) {
    computeVisualBounds(c);
    // Outline masks only clip and never draw, so they do not widen the parent.
    if (!c.mask || c.maskType != MaskType::Outline) local = local.united(c.visual);
  }
  if ((l.kind == Kind::Path || l.kind == Kind::Icon) && l.path) {
    auto g = pathGeometryOf(l);
    if (!g.path.empty()) local = local.united(g.path.transformed(g.toBox).bounds());
  }
  if (l.stroke.visible()) {
    double sw = l.stroke.sides ? std::max({(*l.stroke.sides)[0], (*l.stroke.sides)[1],
                                           (*l.stroke.sides)[2], (*l.stroke.sides)[3]})
                               : l.stroke.width;
    double grow = l.stroke.align == StrokeAlign::Outer    ? sw
                  : l.stroke.align == StrokeAlign::Center ? sw / 2
                                                          : 0;
    // Paths reserve four stroke widths for caps, miter joins and markers.
    if (l.path) grow = std::max(grow, sw * 4);  // caps, joins and markers
    local = local.outset(grow);
  }
  Rect visual = local;
  for (const auto& s : l.shadows) {
    if (s.inner) continue;
    // blur × 1.5 is three sigma, since sigma is half the blur. Shadows are bounded from the box,
    // not the shape, and negative spread is ignored.
    double g = s.blur * 1.5 + std::max(0.0, s.spread);
    Rect r = Rect{0, 0, l.box.width, l.box.height}.outset(g);
    visual = visual.united({r.x + s.x, r.y + s.y, r.width, r.height});
  }
  visual = visual.outset(l.blur * 1.5);
  if (l.kind == Kind::Text || l.kind == Kind::Note || (l.kind == Kind::Icon && l.glyph)) {
    // Glyphs may reach past their measured box (italics, accents).
    double slack = 4;
    // The slack is half the font size when larger than 4; a missing size counts as 14, giving 7.
    if (l.text.isObject()) slack = std::max(slack, l.text["size"].asNumber(14) * 0.5);
    visual = visual.outset(slack);
  }
  l.visual = l.localTransform().mapRect(visual);
}

}  // namespace vexa::draw
