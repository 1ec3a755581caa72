// Vector geometry of the renderer: paths, affine transforms, the shapes of
// rectangles with smoothed corners, ellipse arcs and rings, polygons, SVG path
// text in and out, hit tests and boolean operations. Nothing here draws.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::geometry {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool empty() const { return !(width > 0) || !(height > 0); }
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x <= right() && p.y <= bottom(); }
  bool intersects(const Rect& o) const {
    return x <= o.right() && o.x <= right() && y <= o.bottom() && o.y <= bottom();
  }
  Rect united(const Rect& o) const;
  Rect intersected(const Rect& o) const;
  Rect outset(double left, double top, double right, double bottom) const {
    return {x - left, y - top, width + left + right, height + top + bottom};
  }
  Rect outset(double d) const { return outset(d, d, d, d); }
};

// x' = a·x + c·y + e, y' = b·x + d·y + f (the order of cairo_matrix_t and SVG).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const Affine&) const = default;
  static Affine translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Screen coordinates grow downwards, so a positive angle turns clockwise here.
  static Affine rotate(double radians);
  // This transform applied after `first`.
  Affine after(const Affine& first) const;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  std::optional<Affine> inverted() const;
  bool isIdentity() const { return *this == Affine{}; }
  // Axis-aligned bounds of a rectangle after the transform.
  Rect mapRect(const Rect& r) const;
  // The larger of the two axis scales, for choosing raster resolutions.
  double maxScale() const;
};

enum class FillRule { NonZero, EvenOdd };

class Path {
 public:
  enum class Verb : unsigned char { Move, Line, Cubic, Close };

  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point c, Point p);
  void cubicTo(Point c1, Point c2, Point p);
  // An SVG elliptical arc from the current point.
  void arcTo(double rx, double ry, double rotationDeg, bool largeArc, bool sweep, Point p);
  // A circular arc about a centre, angles in radians, clockwise on screen
  // when `end` > `start`. Adds a line to its start when a subpath is open.
  void arc(Point center, double rx, double ry, double start, double end);
  void close();
  void append(const Path& other);

  bool empty() const { return verbs_.empty(); }
  const std::vector<Verb>& verbs() const { return verbs_; }
  const std::vector<Point>& points() const { return points_; }
  std::optional<Point> currentPoint() const;

  Path transformed(const Affine& m) const;
  // Bounds of the control polygon tightened to the curves' extrema.
  Rect bounds() const;
  // Straight segments approximating the path within `tolerance`, one list per subpath.
  std::vector<std::vector<Point>> flatten(double tolerance = 0.25) const;
  bool contains(Point p, FillRule rule) const;
  // Shortest distance from `p` to the outline.
  double distanceTo(Point p) const;

 private:
  std::vector<Verb> verbs_;
  std::vector<Point> points_;  // one per Move/Line, three per Cubic
  Point start_{};              // start of the open subpath
};

// SVG path data. Like a browser, a syntax error ends the path there and keeps
// what came before; `error` tells where it stopped.
struct ParsedPath {
  Path path;
  std::string error;
};
ParsedPath parseSvgPath(std::string_view d);
// Path data with absolute commands (M, L, C, Z) and numbers in their shortest form.
std::string toSvgPath(const Path& path);

// Corner radii [top-left, top-right, bottom-right, bottom-left].
using Radii = std::array<double, 4>;

// A rectangle with rounded corners; `smoothing` 0..1 turns circular corners into
// continuous ones whose curvature rises gradually along the sides. Radii that
// do not fit are scaled down together, as CSS border-radius does.
Path roundedRect(const Rect& r, Radii radii, double smoothing = 0);
// Radii scaled so that adjacent corners never overlap (CSS's rule).
Radii fitRadii(const Rect& r, Radii radii);
// An ellipse inscribed in `r`; with `innerRatio` > 0 a ring, and with a sweep
// below 360 degrees an arc (a pie slice or ring segment). Angles in degrees,
// clockwise from the right on screen.
Path ellipsePath(const Rect& r, double innerRatio = 0, double startDeg = 0, double sweepDeg = 360);
// A regular polygon inscribed in `r` with its first vertex at the top centre;
// corners rounded with `radius` when positive.
Path polygonPath(const Rect& r, int sides, double radius = 0);

enum class BooleanOp { Union, Subtract, Intersect, Exclude };
// The boolean of the paths in order: the first path combined with each next one.
Path booleanOp(const std::vector<Path>& paths, BooleanOp op);
std::optional<BooleanOp> booleanOpFromName(std::string_view name);

}  // namespace vexa::geometry
