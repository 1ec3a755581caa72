/*
 * Turns a Paint into a Cairo source pattern fitted to a layer box of w by h in the current user
 * space of `cr`. paintPattern picks a builder by paint type: Cairo's own linear and radial
 * gradients, mesh patterns for conic and diamond gradients sampled at breakpoints through colorAt,
 * and an image pattern for media placed by mediaMatrix. Opacity is folded into the stop alphas,
 * into the mesh corner colours or, for media, into a group painted with alpha. Building a diamond
 * or a translucent media pattern draws into `cr` through push and pop group, which is why
 * fillWithPaint saves and restores the current path around that step.
 */
#include "render/draw/paint_source.h"

#include <algorithm>
#include <cmath>

#include "render/draw/raster.h"

namespace vexa::draw {
namespace {

// Paint opacity scales each stop's alpha, so a stop at alpha 0.8 under opacity 0.5 is added at
// 0.4.
void addStops(cairo_pattern_t* p, const std::vector<GradientStop>& stops, double opacity) {
  for (const auto& s : stops)
    cairo_pattern_add_color_stop_rgba(p, s.position, s.color.r, s.color.g, s.color.b,
                                      s.color.a * opacity);
}

Rgba lerp(const Rgba& a, const Rgba& b, double t) {
  // Interpolated in premultiplied space, as gradients are everywhere else here.
  double pa = a.a + (b.a - a.a) * t;
  // When both ends are fully transparent the colour does not matter, and dividing by pa would
  // fail.
  if (pa <= 0) return {0, 0, 0, 0};
  // Example: opaque red to transparent black at t = 0.5 gives pa = 0.5 and red = (1·1 + (0 −
  // 1)·0.5)/0.5 = 1, so the colour stays red while it fades instead of darkening.
  auto ch = [&](double x, double y) { return (x * a.a + (y * b.a - x * a.a) * t) / pa; };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), pa};
}

// The stops must be non-empty and sorted, as readStops and readPaint leave them; a t before the
// first stop or after the last takes the colour at that end.
Rgba colorAt(const std::vector<GradientStop>& stops, double t) {
  if (t <= stops.front().position) return stops.front().color;
  if (t >= stops.back().position) return stops.back().color;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].position) {
      double span = stops[i].position - stops[i - 1].position;
      // Two stops at the same position have zero span; the later colour is used, which gives a
      // hard edge.
      return span <= 0
                 ? stops[i].color
                 : lerp(stops[i - 1].color, stops[i].color, (t - stops[i - 1].position) / span);
    }
  }
  return stops.back().color;
}

void meshColor(cairo_pattern_t* mesh, unsigned corner, const Rgba& c, double opacity) {
  cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, c.r, c.g, c.b, c.a * opacity);
}

// Sample positions of a gradient: every stop plus enough points between them
// that a straight interpolation between neighbours is exact.
std::vector<double> breakpoints(const std::vector<GradientStop>& stops, double maxStep) {
  // 0 and 1 are always included, so sampling covers the full range even when the stops start late
  // or end early.
  std::vector<double> t{0.0, 1.0};
  for (const auto& s : stops) t.push_back(s.position);
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  std::vector<double> out;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    // Example: stops at 0 and 1 with maxStep 10/360 give n = 36, which is 37 points 10 degrees
    // apart. With maxStep 1 each gap gets a single part.
    int n = std::max(1, static_cast<int>(std::ceil((t[i + 1] - t[i]) / maxStep)));
    for (int k = 0; k < n; ++k) out.push_back(t[i] + (t[i + 1] - t[i]) * k / n);
  }
  // The loop emits only the start of each interval, so the final end is added here.
  out.push_back(1.0);
  return out;
}

// Conic: sectors of at most 10 degrees from the centre out past the box's
// corners; colour runs linearly along each sector's arc.
cairo::Pattern conicPattern(const Paint& p, double w, double h) {
  // The centre is box-relative; reach is the distance to the farthest box corner, raised by 5% and
  // kept at least 1, so the sectors cover every corner.
  double cx = p.cx * w, cy = p.cy * h;
  double reach = 0;
  for (double x : {0.0, w})
    for (double y : {0.0, h}) reach = std::max(reach, std::hypot(x - cx, y - cy));
  reach = std::max(reach * 1.05, 1.0);
  cairo::Pattern pattern(cairo_pattern_create_mesh());
  cairo_pattern_t* mesh = pattern.get();
  auto ts = breakpoints(p.stops, 10.0 / 360);
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    // t from 0 to 1 spans one full turn, starting at p.angle radians.
    double a0 = p.angle + ts[i] * 2 * M_PI, a1 = p.angle + ts[i + 1] * 2 * M_PI;
    // A control distance of 4/3·tan(θ/4) fits a cubic curve to a circular arc of angle θ; for 10
    // degrees it is about 0.058 of the radius.
    double k = 4.0 / 3 * std::tan((a1 - a0) / 4);
    double x0 = std::cos(a0), y0 = std::sin(a0), x1 = std::cos(a1), y1 = std::sin(a1);
    cairo_mesh_pattern_begin_patch(mesh);
    // Each patch runs from the centre out to the arc start, along the arc, and back to the centre;
    // the two corners at the centre make the patch a sector.
    cairo_mesh_pattern_move_to(mesh, cx, cy);
    cairo_mesh_pattern_line_to(mesh, cx + reach * x0, cy + reach * y0);
    cairo_mesh_pattern_curve_to(mesh, cx + reach * (x0 - k * y0), cy + reach * (y0 + k * x0),
                                cx + reach * (x1 + k * y1), cy + reach * (y1 - k * x1),
                                cx + reach * x1, cy + reach * y1);
    cairo_mesh_pattern_line_to(mesh, cx, cy);
    // Corners 0 and 1 (centre and arc start) take the colour at ts[i], and corners 2 and 3 the
    // colour at ts[i+1], so colour changes only around the circle.
    Rgba c0 = colorAt(p.stops, ts[i]), c1 = colorAt(p.stops, ts[i + 1]);
    meshColor(mesh, 0, c0, p.opacity);
    meshColor(mesh, 1, c0, p.opacity);
    meshColor(mesh, 2, c1, p.opacity);
    meshColor(mesh, 3, c1, p.opacity);
    cairo_mesh_pattern_end_patch(mesh);
  }
  return pattern;
}

// Diamond: t = |dx|/rx + |dy|/ry is linear inside each quarter of the rhombus,
// so bands between breakpoints are exact four-corner patches. Outside the
// rhombus the last colour continues.
void diamondPatches(cairo_pattern_t* mesh, const Paint& p, double w, double h) {
  // Radii are floored at 1e-6 so that a zero radius still yields patches of nonzero size.
  double cx = p.cx * w, cy = p.cy * h, rx = std::max(std::abs(p.rx * w), 1e-6),
         ry = std::max(std::abs(p.ry * h), 1e-6);
  // A step of 1 adds no extra samples: colour is linear in t within a band, so the stops and the
  // two ends are enough.
  auto ts = breakpoints(p.stops, 1.0);
  // The sign pairs select the quadrants (+,+), (−,+), (−,−) and (+,−).
  const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
  for (int q = 0; q < 4; ++q) {
    for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
      double t0 = ts[i], t1 = ts[i + 1];
      // Corners on the axes at t0 and t1.
      cairo_mesh_pattern_begin_patch(mesh);
      // Each band is a trapezoid between the rhombus outlines at t0 and t1: the two points on the
      // x-axis first, then the two on the y-axis.
      cairo_mesh_pattern_move_to(mesh, cx + sx[q] * rx * t0, cy);
      cairo_mesh_pattern_line_to(mesh, cx + sx[q] * rx * t1, cy);
      cairo_mesh_pattern_line_to(mesh, cx, cy + sy[q] * ry * t1);
      cairo_mesh_pattern_line_to(mesh, cx, cy + sy[q] * ry * t0);
      Rgba c0 = colorAt(p.stops, t0), c1 = colorAt(p.stops, t1);
      // Corners at t0 (0 and 3) get c0 and corners at t1 (1 and 2) get c1.
      meshColor(mesh, 0, c0, p.opacity);
      meshColor(mesh, 1, c1, p.opacity);
      meshColor(mesh, 2, c1, p.opacity);
      meshColor(mesh, 3, c0, p.opacity);
      cairo_mesh_pattern_end_patch(mesh);
    }
  }
}

cairo::Pattern diamondPattern(cairo_t* cr, const Paint& p, double w, double h) {
  // Drawing happens in a group on `cr`, so the result is a surface pattern, and the current path
  // of `cr` is replaced; fillWithPaint restores it.
  cairo_push_group(cr);
  // Beyond the rhombus: the last colour, everywhere the group can reach.
  const Rgba& last = p.stops.back().color;
  double cx = p.cx * w, cy = p.cy * h, rx = std::abs(p.rx * w), ry = std::abs(p.ry * h);
  cairo_new_path(cr);
  double x1, y1, x2, y2;
  // The clip extents bound everything the group can show; with the rhombus added under the
  // even-odd rule, only the area outside the rhombus fills with the last stop's colour.
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
  cairo_move_to(cr, cx + rx, cy);
  cairo_line_to(cr, cx, cy + ry);
  cairo_line_to(cr, cx - rx, cy);
  cairo_line_to(cr, cx, cy - ry);
  cairo_close_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  setSourceColor(cr, last, p.opacity);
  cairo_fill(cr);
  {
    cairo::Pattern mesh(cairo_pattern_create_mesh());
    // The mesh then paints the rhombus interior over that fill.
    diamondPatches(mesh.get(), p, w, h);
    cairo_set_source(cr, mesh.get());
    cairo_paint(cr);
  }
  return cairo::Pattern(cairo_pop_group(cr));
}

// Image placement in the box for each mode: the transform from box space to
// image pixel space, and whether the image repeats.
bool mediaMatrix(const Paint& p, double w, double h, int iw, int ih, cairo_matrix_t& toImage,
                 bool& repeat) {
  repeat = false;
  // Zero or negative image or box sizes give no placement, and mediaPattern then returns null.
  if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0) return false;
  double sx = 1, sy = 1, tx = 0, ty = 0;  // box = image · s + t
  switch (p.mode) {
    case MediaMode::Fill:
    case MediaMode::Cover: {
      // Cover example: a 200×100 box and a 400×400 image give s = max(0.5, 0.25) = 0.5, so the
      // image spans 200×200 with tx 0 and ty -50, and 50 units are cut off at top and bottom.
      double s = std::max(w / iw, h / ih);
      sx = sy = s, tx = (w - iw * s) / 2, ty = (h - ih * s) / 2;
      break;
    }
    case MediaMode::Contain: {
      // Contain with the same sizes gives s = 0.25, so the image spans 100×100, centred with tx
      // 50, leaving empty bands on either side.
      double s = std::min(w / iw, h / ih);
      sx = sy = s, tx = (w - iw * s) / 2, ty = (h - ih * s) / 2;
      break;
    }
    case MediaMode::Stretch:
      sx = w / iw, sy = h / ih;
      break;
    case MediaMode::Crop: {
      if (p.crop) {
        // The crop rectangle (relative to the image) is stretched over the box.
        double cw = p.crop->width * iw, ch = p.crop->height * ih;
        // Example: a crop of (0.25, 0, 0.5, 1) on a 400-wide image in a 200-wide box gives cw 200,
        // sx 1 and tx -100, so image x 100..300 fills the box.
        sx = w / cw, sy = h / ch, tx = -p.crop->x * iw * sx, ty = -p.crop->y * ih * sy;
      } else if (p.transform) {
        // The transform maps the box's unit square into the image's unit square.
        const auto& m = *p.transform;
        cairo_matrix_t unitToImage{m.a, m.b, m.c, m.d, m.e, m.f};
        cairo_matrix_t boxToUnit, imageUnitToPixels;
        cairo_matrix_init_scale(&boxToUnit, 1 / w, 1 / h);
        cairo_matrix_init_scale(&imageUnitToPixels, iw, ih);
        // cairo_matrix_multiply applies its first operand first: box coordinates are divided by w
        // and h, mapped by the stored transform, then scaled to pixels.
        cairo_matrix_multiply(&toImage, &boxToUnit, &unitToImage);
        cairo_matrix_multiply(&toImage, &toImage, &imageUnitToPixels);
        return true;
      } else {
        // Crop mode with neither a crop nor a transform falls back to cover placement.
        double s = std::max(w / iw, h / ih);
        sx = sy = s, tx = (w - iw * s) / 2, ty = (h - ih * s) / 2;
      }
      break;
    }
    case MediaMode::Tile:
      // Each image pixel spans p.scale box units, and the image repeats.
      sx = sy = p.scale;
      repeat = true;
      break;
  }
  // Cairo pattern matrices map user space to pattern space, so the placement box = image·s + t is
  // inverted here to image = (box − t)/s.
  cairo_matrix_init(&toImage, 1 / sx, 0, 0, 1 / sy, -tx / sx, -ty / sy);
  return true;
}

cairo::Pattern mediaPattern(cairo_t* cr, const Paint& p, double w, double h,
                            const PaintOptions& options) {
  if (!options.media) return nullptr;
  // Device pixels the box covers, for choosing the decode size.
  double dx = w, dy = 0, ex = 0, ey = h;
  cairo_user_to_device_distance(cr, &dx, &dy);
  cairo_user_to_device_distance(cr, &ex, &ey);
  double pw = std::hypot(dx, dy), ph = std::hypot(ex, ey);
  // For vector output the requested size is multiplied by rasterScale.
  if (options.vector) pw *= options.rasterScale, ph *= options.rasterScale;
  if (p.mode == MediaMode::Tile) pw = ph = 0;  // tiles want their natural size
  cairo_surface_t* img = options.media->image(p.key, pw, ph);
  if (!img) return nullptr;
  // The source may hand out a reduced decode: place it by its natural size.
  double natW = cairo_image_surface_get_width(img), natH = cairo_image_surface_get_height(img);
  const double* natural =
      static_cast<const double*>(cairo_surface_get_user_data(img, naturalSizeKey()));
  // A reduced decode carries its natural width and height as two doubles under naturalSizeKey;
  // placement is computed in those natural units.
  if (natural) natW = natural[0], natH = natural[1];
  cairo_matrix_t toImage;
  bool repeat = false;
  if (!mediaMatrix(p, w, h, static_cast<int>(natW), static_cast<int>(natH), toImage, repeat))
    return nullptr;
  cairo_matrix_t natToPixels;
  // The placement is then rescaled to the decoded pixels: a natural width of 4000 decoded at 1000
  // gives a factor of 0.25.
  cairo_matrix_init_scale(&natToPixels, cairo_image_surface_get_width(img) / natW,
                          cairo_image_surface_get_height(img) / natH);
  cairo_matrix_multiply(&toImage, &toImage, &natToPixels);
  cairo::Surface adjusted;
  // The image is copied before adjustImage, so the surface from the media source is not altered;
  // with all five adjustments at 0 the surface is used as it is.
  if (std::any_of(p.adjust.begin(), p.adjust.end(), [](double v) { return v != 0; })) {
    adjusted =
        copyToImage(img, cairo_image_surface_get_width(img), cairo_image_surface_get_height(img));
    adjustImage(adjusted.get(), p.adjust);
  }
  cairo::Pattern pattern(cairo_pattern_create_for_surface(adjusted ? adjusted.get() : img));
  cairo_pattern_set_matrix(pattern.get(), &toImage);
  // Only tile mode repeats; in the other modes, areas outside the image stay transparent.
  cairo_pattern_set_extend(pattern.get(), repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
  // Media opacity is baked in by painting the pattern with alpha into a group, which covers the
  // current clip of `cr`.
  if (p.opacity < 1) {
    cairo_push_group(cr);
    cairo_set_source(cr, pattern.get());
    cairo_paint_with_alpha(cr, p.opacity);
    pattern.reset(cairo_pop_group(cr));
  }
  return pattern;
}

}  // namespace

const cairo_user_data_key_t* naturalSizeKey() {
  // Only the address of this static identifies the user data; its contents are never read.
  static cairo_user_data_key_t key;
  return &key;
}

void setSourceColor(cairo_t* cr, const Rgba& c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
}

cairo::Pattern paintPattern(cairo_t* cr, const Paint& p, double w, double h,
                            const PaintOptions& options) {
  switch (p.type) {
    case Paint::Type::Solid:
      // Solid paints use only the colour's own alpha; readPaint keeps their opacity at 1.
      return cairo::Pattern(cairo_pattern_create_rgba(p.color.r, p.color.g, p.color.b, p.color.a));
    case Paint::Type::Linear: {
      // The endpoints are box-relative, so (0.5, 0) to (0.5, 1) on a 200×100 box runs from (100,
      // 0) to (100, 100); PAD carries the end colours beyond them.
      cairo::Pattern g(cairo_pattern_create_linear(p.x1 * w, p.y1 * h, p.x2 * w, p.y2 * h));
      addStops(g.get(), p.stops, p.opacity);
      cairo_pattern_set_extend(g.get(), CAIRO_EXTEND_PAD);
      return g;
    }
    case Paint::Type::Radial: {
      double rx = std::abs(p.rx * w), ry = std::abs(p.ry * h);
      // A zero radius would make the matrix below singular, so nothing is drawn.
      if (rx <= 0 || ry <= 0) return nullptr;
      // A circle of radius 1 stretched to the ellipse.
      cairo::Pattern g(cairo_pattern_create_radial(0, 0, 0, 0, 0, 1));
      addStops(g.get(), p.stops, p.opacity);
      cairo_pattern_set_extend(g.get(), CAIRO_EXTEND_PAD);
      cairo_matrix_t m;
      // The matrix maps box coordinates into the unit circle's space as x → (x − cx·w)/rx; with cx
      // 0.5, w 200 and rx 100, the point x = 200 lands at radius 1.
      cairo_matrix_init(&m, 1 / rx, 0, 0, 1 / ry, -p.cx * w / rx, -p.cy * h / ry);
      cairo_pattern_set_matrix(g.get(), &m);
      return g;
    }
    case Paint::Type::Diamond:
      return diamondPattern(cr, p, w, h);
    case Paint::Type::Conic:
      return conicPattern(p, w, h);
    case Paint::Type::Media:
      return mediaPattern(cr, p, w, h, options);
  }
  return nullptr;
}

void fillWithPaint(cairo_t* cr, const Paint& paint, double w, double h, const PaintOptions& options,
                   cairo_fill_rule_t rule) {
  // Making the pattern may draw (a diamond's group): the path is kept aside.
  cairo::Path path(cairo_copy_path(cr));
  cairo::Pattern pattern = paintPattern(cr, paint, w, h, options);
  cairo_new_path(cr);
  cairo_append_path(cr, path.get());
  // A null pattern leaves the path restored and nothing filled.
  if (!pattern) return;
  cairo_set_source(cr, pattern.get());
  cairo_set_fill_rule(cr, rule);
  // The path is preserved so the caller can stroke it or fill it again.
  cairo_fill_preserve(cr);
}

}  // namespace vexa::draw
