/*
 * Builds the outlines that layers draw in their own box space, and the markers at the ends of
 * paths. Path layers parse their SVG path strings, map their view box onto the box, and record
 * whether every subpath closes. Other kinds come from the geometry helpers, and groups with a
 * boolean operation combine their children's shapes recursively. For markers, the code finds each
 * end's point and travel direction, then lays a shape of the named kind along that direction,
 * sized from the stroke width.
 */
#include "render/draw/shape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "render/draw/painter.h"

namespace vexa::draw {

using geometry::Affine;
using geometry::Path;
using geometry::Point;
using geometry::Rect;

PathGeometry pathGeometryOf(const Layer& layer) {
  PathGeometry g;
  // Without path data the result is empty and closed stays false.
  if (!layer.path) return g;
  // All the strings are parsed and appended into one path.
  for (const auto& d : layer.path->d) g.path.append(geometry::parseSvgPath(d).path);
  // Without a view box, the path's own bounds take its place, so the path fills the box.
  Rect vb = layer.path->viewBox.value_or(g.path.bounds());
  // A straight line has a view box of zero height (or width): that axis keeps
  // its scale instead of dividing by zero.
  double sx = vb.width > 0 ? layer.box.width / vb.width : 1;
  double sy = vb.height > 0 ? layer.box.height / vb.height : 1;
  // Scales the view box and moves its origin onto the box origin. Example: view box (10, 10, 20,
  // 20) in a 40 × 40 box gives scale 2 and offset −20.
  g.toBox = Affine{sx, 0, 0, sy, -vb.x * sx, -vb.y * sy};
  // An empty path does not count as closed.
  g.closed = !g.path.empty();
  // open is true while a subpath begun by Move has not yet reached Close. If a new Move or the end
  // of the path arrives while it is still true, closed is cleared.
  bool open = false;
  for (auto v : g.path.verbs()) {
    if (v == Path::Verb::Move) {
      if (open) g.closed = false;
      open = true;
    } else if (v == Path::Verb::Close) {
      open = false;
    }
  }
  if (open) g.closed = false;
  return g;
}

Path shapeOf(const Layer& layer) {
  Rect box{0, 0, layer.box.width, layer.box.height};
  switch (layer.kind) {
    case Kind::Frame:
    case Kind::Rect:
      return geometry::roundedRect(box, layer.radius, layer.smoothing);
    case Kind::Note:
      return geometry::roundedRect(box, layer.radius, layer.smoothing);
    case Kind::Ellipse:
      return geometry::ellipsePath(box, layer.innerRadius, layer.startAngle, layer.sweepAngle);
    case Kind::Polygon:
      // Only the first corner radius is passed on.
      return geometry::polygonPath(box, layer.sides, layer.radius[0]);
    case Kind::Path:
    case Kind::Icon: {
      if (!layer.path) return {};
      auto g = pathGeometryOf(layer);
      return g.path.transformed(g.toBox);
    }
    case Kind::Group: {
      // A group without a boolean operation has no outline of its own.
      if (!layer.boolOp) return {};
      std::vector<Path> parts;
      for (const auto& c : layer.children) {
        // The call is recursive, so nested boolean groups add their combined shape. Children with
        // an empty outline, such as text, are skipped.
        Path p = shapeOf(c);
        if (p.empty()) continue;
        // Children's boxes are in the group's box space.
        parts.push_back(p.transformed(c.localTransform()));
      }
      return geometry::booleanOp(parts, *layer.boolOp);
    }
    case Kind::Text:
      return {};
  }
  return {};
}

namespace {

// Lower-cases the name and turns underscores and spaces into hyphens, so "Arrow_Filled" becomes
// "arrow-filled".
std::string normalMarker(std::string name) {
  std::string out;
  for (char c : name) {
    if (c == '_' || c == ' ') c = '-';
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// The end point and the direction the path travels there (unit vector).
bool endTangent(const Path& path, bool atStart, Point& at, Point& dir) {
  const auto& pts = path.points();
  const auto& verbs = path.verbs();
  // A single point has no direction.
  if (pts.size() < 2) return false;
  auto unit = [](Point a, Point b, Point& out) {
    double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
    // Points that coincide give no direction and are skipped.
    if (l < 1e-9) return false;
    out = {dx / l, dy / l};
    return true;
  };
  if (atStart) {
    // At the start, the direction runs from the first distinct point back to pts[0], so a marker
    // there points away from the path.
    at = pts[0];
    for (std::size_t i = 1; i < pts.size(); ++i)
      if (unit(pts[i], at, dir)) return true;  // pointing backwards, out of the path
    return false;
  }
  // The last drawn point (ignoring a trailing close).
  std::size_t last = pts.size() - 1;
  at = pts[last];
  (void)verbs;
  // At the end, the direction runs from the nearest earlier distinct point to the last point.
  for (std::size_t i = last; i-- > 0;)
    if (unit(pts[i], at, dir)) return true;
  return false;
}

Marker markerShape(const std::string& kind, Point at, Point dir, double w) {
  Marker m;
  // n is dir turned a quarter turn. P places a point in a frame measured along and across the
  // direction at the end point.
  Point n{-dir.y, dir.x};
  auto P = [&](double along, double across) {
    return Point{at.x + dir.x * along + n.x * across, at.y + dir.y * along + n.y * across};
  };
  // Strokes thinner than 1 get markers sized as for width 1. Example: w = 2 puts the arrow's wings
  // 6 back and 5 to either side.
  double s = std::max(w, 1.0);
  if (kind == "arrow" || kind == "arrow-lines" || kind == "line-arrow" || kind == "arrow-open") {
    m.filled = false;
    m.path.moveTo(P(-3 * s, -2.5 * s));
    m.path.lineTo(P(0, 0));
    m.path.lineTo(P(-3 * s, 2.5 * s));
  } else if (kind == "triangle" || kind == "arrow-equilateral" || kind == "triangle-filled" ||
             kind == "arrow-filled") {
    m.path.moveTo(P(1.5 * s, 0));
    m.path.lineTo(P(-2.5 * s, -2.2 * s));
    m.path.lineTo(P(-2.5 * s, 2.2 * s));
    m.path.close();
  } else if (kind == "circle" || kind == "circle-filled" || kind == "dot" || kind == "round") {
    // The circle is centred on the end point with a radius of 1.75 stroke widths.
    double r = 1.75 * s;
    m.path.arc(at, r, r, 0, 2 * M_PI);
    m.path.close();
  } else if (kind == "square" || kind == "square-filled") {
    m.path.moveTo(P(-1.5 * s, -1.5 * s));
    m.path.lineTo(P(1.5 * s, -1.5 * s));
    m.path.lineTo(P(1.5 * s, 1.5 * s));
    m.path.lineTo(P(-1.5 * s, 1.5 * s));
    m.path.close();
  } else if (kind == "diamond" || kind == "diamond-filled") {
    m.path.moveTo(P(2 * s, 0));
    m.path.lineTo(P(0, 2 * s));
    m.path.lineTo(P(-2 * s, 0));
    m.path.lineTo(P(0, -2 * s));
    m.path.close();
  } else if (kind == "line" || kind == "bar") {
    m.filled = false;
    m.path.moveTo(P(0, -2.5 * s));
    m.path.lineTo(P(0, 2.5 * s));
  }
  return m;
}

}  // namespace

// Index 0 handles the start marker and 1 the end. An unnamed end, an end with no direction, or an
// unknown kind yields no marker.
std::vector<Marker> markersOf(const PathShape& shape, const Path& path, double strokeWidth) {
  std::vector<Marker> out;
  for (int end = 0; end < 2; ++end) {
    const std::string& name = end == 0 ? shape.markerStart : shape.markerEnd;
    if (name.empty()) continue;
    Point at, dir;
    if (!endTangent(path, end == 0, at, dir)) continue;
    Marker m = markerShape(normalMarker(name), at, dir, strokeWidth);
    if (!m.path.empty()) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace vexa::draw
