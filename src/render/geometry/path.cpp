/*
 * Implements rectangle and affine arithmetic and the Path type. A Path is a verb list plus a point
 * list, where Move and Line store one point, Cubic three and Close none, and start_ keeps the open
 * subpath's start so that the current point after a Close is known. Every builder goes through
 * moveTo, lineTo and cubicTo, so quadratics and arcs are stored as cubics. Readers walk both lists
 * with one index, and flatten turns curves into polylines, which contains and distanceTo use for
 * hit tests.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/geometry/geometry.h"

namespace vexa::geometry {

// An empty rectangle still stretches the union to include its origin: {0,0,0,0} united with
// {10,10,5,5} gives {0,0,15,15}.
Rect Rect::united(const Rect& o) const {
  double l = std::min(x, o.x), t = std::min(y, o.y);
  double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
  return {l, t, r - l, b - t};
}

Rect Rect::intersected(const Rect& o) const {
  double l = std::max(x, o.x), t = std::max(y, o.y);
  double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
  // Rectangles that do not overlap give a zero-size rectangle at the larger corner instead of a
  // negative size.
  if (r < l || b < t) return {l, t, 0, 0};
  return {l, t, r - l, b - t};
}

Affine Affine::rotate(double radians) {
  double c = std::cos(radians), s = std::sin(radians);
  // This sends (1,0) to (cos, sin), so 90 degrees turns the x axis to (0,1), which points down the
  // screen.
  return {c, s, -s, c, 0, 0};
}

Affine Affine::after(const Affine& m) const {
  // (this ∘ m)(p) = this(m(p))
  return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
          b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

std::optional<Affine> Affine::inverted() const {
  double det = a * d - b * c;
  // A singular transform, such as one with a zero scale, or a non-finite one has no inverse.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The inverse translation is the negated translation passed through the inverted linear part.
  return Affine{ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

Rect Affine::mapRect(const Rect& r) const {
  // All four corners are mapped because a rotation or skew can make any one of them the extreme.
  Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.right(), r.bottom()}),
                apply({r.x, r.bottom()})};
  double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
  for (auto& q : p) {
    l = std::min(l, q.x), t = std::min(t, q.y), rr = std::max(rr, q.x), bb = std::max(bb, q.y);
  }
  return {l, t, rr - l, bb - t};
}

double Affine::maxScale() const {
  // These are the lengths of the images of the unit x and y vectors, so scale(2, 3) gives 3.
  return std::max(std::hypot(a, b), std::hypot(c, d));
}

void Path::moveTo(Point p) {
  verbs_.push_back(Verb::Move);
  points_.push_back(p);
  start_ = p;
}

void Path::lineTo(Point p) {
  // A Line with no open subpath first starts one at the current point; on an empty path that point
  // is the target itself, so the first segment has zero length.
  if (verbs_.empty() || verbs_.back() == Verb::Close) moveTo(currentPoint().value_or(p));
  verbs_.push_back(Verb::Line);
  points_.push_back(p);
}

void Path::quadTo(Point c, Point p) {
  Point p0 = currentPoint().value_or(c);
  // Each cubic control point lies two thirds of the way from an end point toward the quadratic
  // control point.
  cubicTo({p0.x + 2.0 / 3 * (c.x - p0.x), p0.y + 2.0 / 3 * (c.y - p0.y)},
          {p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y)}, p);
}

void Path::cubicTo(Point c1, Point c2, Point p) {
  if (verbs_.empty() || verbs_.back() == Verb::Close) moveTo(currentPoint().value_or(c1));
  verbs_.push_back(Verb::Cubic);
  points_.push_back(c1);
  points_.push_back(c2);
  points_.push_back(p);
}

void Path::close() {
  // Repeated closes and a close on an empty path are ignored, so Close never follows Close.
  if (verbs_.empty() || verbs_.back() == Verb::Close) return;
  verbs_.push_back(Verb::Close);
}

void Path::append(const Path& other) {
  verbs_.insert(verbs_.end(), other.verbs_.begin(), other.verbs_.end());
  points_.insert(points_.end(), other.points_.begin(), other.points_.end());
  // start_ is taken from the appended path, so the current point after appending a closed path is
  // that path's start.
  start_ = other.start_;
}

std::optional<Point> Path::currentPoint() const {
  if (verbs_.empty()) return std::nullopt;
  if (verbs_.back() == Verb::Close) return start_;
  return points_.back();
}

namespace {

// A cubic arc segment of at most 90 degrees on the unit circle, mapped through m.
void arcSegment(Path& path, const Affine& m, double a0, double a1) {
  // Each control arm runs along the tangent with length 4/3·tan(sweep/4); for 90 degrees that is
  // about 0.5523.
  double k = 4.0 / 3 * std::tan((a1 - a0) / 4);
  Point p1{std::cos(a0), std::sin(a0)}, p2{std::cos(a1), std::sin(a1)};
  Point c1{p1.x - k * p1.y, p1.y + k * p1.x};
  Point c2{p2.x + k * p2.y, p2.y - k * p2.x};
  path.cubicTo(m.apply(c1), m.apply(c2), m.apply(p2));
}

void unitArc(Path& path, const Affine& m, double start, double end) {
  double sweep = end - start;
  // The sweep is split into pieces of at most a quarter turn: 180 degrees gives 2 pieces and 200
  // degrees gives 3. The 1e-9 keeps exactly 90 degrees at 1 piece.
  int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (M_PI / 2) - 1e-9)));
  double step = sweep / n;
  for (int i = 0; i < n; ++i) arcSegment(path, m, start + i * step, start + (i + 1) * step);
}

}  // namespace

void Path::arc(Point center, double rx, double ry, double start, double end) {
  Affine m{rx, 0, 0, ry, center.x, center.y};
  Point first = m.apply({std::cos(start), std::sin(start)});
  // An open subpath that ends more than 1e-9 away from the arc's first point is joined to it with
  // a line.
  if (verbs_.empty() || verbs_.back() == Verb::Close)
    moveTo(first);
  else if (auto cur = currentPoint(); std::hypot(cur->x - first.x, cur->y - first.y) > 1e-9)
    lineTo(first);
  // A zero sweep adds only the move or line to the start point.
  if (end != start) unitArc(*this, m, start, end);
}

void Path::arcTo(double rx, double ry, double rotationDeg, bool largeArc, bool sweep, Point p) {
  Point p0 = currentPoint().value_or(p);
  // An arc that ends where it starts draws nothing, and a zero radius draws a straight line.
  if (p0 == p) return;
  rx = std::abs(rx), ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    lineTo(p);
    return;
  }
  // Endpoint to centre parameterisation (SVG implementation notes, F.6.5).
  double phi = rotationDeg * M_PI / 180, cphi = std::cos(phi), sphi = std::sin(phi);
  double dx = (p0.x - p.x) / 2, dy = (p0.y - p.y) / 2;
  double x1 = cphi * dx + sphi * dy, y1 = -sphi * dx + cphi * dy;
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // Radii too small to reach between both end points are scaled up together by sqrt(lambda) until
  // they just do, which puts the centre at the midpoint.
  if (lambda > 1) {
    double s = std::sqrt(lambda);
    rx *= s, ry *= s;
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  // Of the two possible centres, the flags choose one: equal largeArc and sweep flags flip the
  // sign of the centre offset.
  if (largeArc == sweep) coef = -coef;
  double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
  double cx = cphi * cx1 - sphi * cy1 + (p0.x + p.x) / 2;
  double cy = sphi * cx1 + cphi * cy1 + (p0.y + p.y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double dtheta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // atan2 gives a value between -π and π, so a full turn is added or removed to make the direction
  // agree with the sweep flag.
  if (!sweep && dtheta > 0) dtheta -= 2 * M_PI;
  if (sweep && dtheta < 0) dtheta += 2 * M_PI;
  Affine m{rx * cphi, rx * sphi, -ry * sphi, ry * cphi, cx, cy};
  // The unit circle is drawn through m, which scales by rx and ry, rotates by phi and moves to the
  // centre.
  unitArc(*this, m, theta1, theta1 + dtheta);
  // Land exactly on the requested end point.
  points_.back() = p;
}

Path Path::transformed(const Affine& m) const {
  Path out = *this;
  for (auto& p : out.points_) p = m.apply(p);
  // start_ moves with the points, so the current point after a close stays on the transformed
  // path.
  out.start_ = m.apply(start_);
  return out;
}

namespace {

void cubicExtrema(double p0, double p1, double p2, double p3, double& lo, double& hi) {
  // Roots of the derivative of one coordinate of the cubic.
  double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  auto eval = [&](double t) {
    double mt = 1 - t;
    return mt * mt * mt * p0 + 3 * mt * mt * t * p1 + 3 * mt * t * t * p2 + t * t * t * p3;
  };
  auto consider = [&](double t) {
    // Only roots inside (0, 1) count, because the end points are added separately.
    if (t > 0 && t < 1) {
      double v = eval(t);
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
  };
  // A near-zero a leaves a linear equation. When b is also near zero the coordinate has no turning
  // point inside the curve.
  if (std::abs(a) < 1e-12) {
    if (std::abs(b) > 1e-12) consider(-c / b);
    return;
  }
  double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  double sq = std::sqrt(disc);
  consider((-b + sq) / (2 * a));
  consider((-b - sq) / (2 * a));
}

}  // namespace

Rect Path::bounds() const {
  // A path with no points has an empty rectangle at the origin as its bounds.
  if (points_.empty()) return {};
  double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
  auto add = [&](Point p) {
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  };
  std::size_t i = 0;
  Point last{};
  for (Verb v : verbs_) {
    switch (v) {
      case Verb::Move:
      case Verb::Line:
        last = points_[i++];
        add(last);
        break;
      case Verb::Cubic: {
        Point c1 = points_[i], c2 = points_[i + 1], p = points_[i + 2];
        i += 3;
        // The start point was already added as the previous end point, so adding p and the turning
        // points gives tight bounds rather than the control hull.
        add(p);
        cubicExtrema(last.x, c1.x, c2.x, p.x, l, r);
        cubicExtrema(last.y, c1.y, c2.y, p.y, t, b);
        last = p;
        break;
      }
      case Verb::Close:
        break;
    }
  }
  return {l, t, r - l, b - t};
}

std::vector<std::vector<Point>> Path::flatten(double tolerance) const {
  std::vector<std::vector<Point>> out;
  std::size_t i = 0;
  Point last{};
  for (Verb v : verbs_) {
    switch (v) {
      case Verb::Move:
        out.emplace_back();
        last = points_[i++];
        out.back().push_back(last);
        break;
      case Verb::Line:
        last = points_[i++];
        out.back().push_back(last);
        break;
      case Verb::Cubic: {
        Point c1 = points_[i], c2 = points_[i + 1], p = points_[i + 2];
        i += 3;
        // Segment count from the control polygon's deviation (Wang's formula).
        double ddx = std::max(std::abs(last.x - 2 * c1.x + c2.x), std::abs(c1.x - 2 * c2.x + p.x));
        double ddy = std::max(std::abs(last.y - 2 * c1.y + c2.y), std::abs(c1.y - 2 * c2.y + p.y));
        double dd = std::hypot(ddx, ddy);
        // For example, a deviation of 100 at tolerance 0.25 gives ceil(sqrt(300)) = 18 segments;
        // the count is always between 1 and 256.
        int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 0.75 / tolerance))), 1, 256);
        // k starts at 1 because the curve's start point is already in the list.
        for (int k = 1; k <= n; ++k) {
          double t = static_cast<double>(k) / n, mt = 1 - t;
          double w0 = mt * mt * mt, w1 = 3 * mt * mt * t, w2 = 3 * mt * t * t, w3 = t * t * t;
          out.back().push_back({w0 * last.x + w1 * c1.x + w2 * c2.x + w3 * p.x,
                                w0 * last.y + w1 * c1.y + w2 * c2.y + w3 * p.y});
        }
        last = p;
        break;
      }
      case Verb::Close:
        if (!out.empty() && !out.back().empty()) {
          last = out.back().front();
          // A new subpath continues from the start point after a close.
          std::vector<Point> closed = out.back();
          // The closed polyline repeats its first point at its end.
          closed.push_back(closed.front());
          out.back() = std::move(closed);
        }
        break;
    }
  }
  return out;
}

bool Path::contains(Point p, FillRule rule) const {
  int winding = 0, crossings = 0;
  for (const auto& poly : flatten(0.1)) {
    std::size_t n = poly.size();
    for (std::size_t k = 0; k < n; ++k) {
      // A ray is cast to the right of p. Even-odd counts the edges it crosses, while non-zero adds
      // +1 for each crossing edge going down the screen and -1 for each going up.
      Point a = poly[k], b = poly[(k + 1) % n];  // subpaths close implicitly when filled
      // The half-open test counts a shared vertex once and skips horizontal edges, so the division
      // below never has a zero divisor.
      if ((a.y <= p.y) != (b.y <= p.y)) {
        double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x) {
          ++crossings;
          winding += b.y > a.y ? 1 : -1;
        }
      }
    }
  }
  // For example, a point inside the inner of two nested squares wound the same way gets a winding
  // of ±2, which is inside for NonZero, and 2 crossings, which is outside for EvenOdd.
  return rule == FillRule::EvenOdd ? (crossings % 2) == 1 : winding != 0;
}

double Path::distanceTo(Point p) const {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& poly : flatten(0.1)) {
    // A subpath that is a single point is measured as that point.
    if (poly.size() == 1) best = std::min(best, std::hypot(poly[0].x - p.x, poly[0].y - p.y));
    for (std::size_t k = 0; k + 1 < poly.size(); ++k) {
      Point a = poly[k], b = poly[k + 1];
      double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
      // The projection onto the segment is clamped to its end points, and a zero-length segment
      // uses its first point.
      double t = len2 == 0 ? 0 : std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / len2, 0.0, 1.0);
      best = std::min(best, std::hypot(a.x + t * vx - p.x, a.y + t * vy - p.y));
    }
  }
  // A path with no points gives infinity.
  return best;
}

}  // namespace vexa::geometry
