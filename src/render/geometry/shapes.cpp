#include <algorithm>
#include <cmath>

#include "render/geometry/geometry.h"

namespace vexa::geometry {

Radii fitRadii(const Rect& r, Radii radii) {
  for (double& v : radii) v = std::isfinite(v) ? std::max(0.0, v) : 0;
  // CSS: one factor for all corners, so that no side holds more than it has.
  double f = 1;
  auto limit = [&](double side, double a, double b) {
    if (a + b > side && a + b > 0) f = std::min(f, side / (a + b));
  };
  limit(r.width, radii[0], radii[1]);
  limit(r.width, radii[3], radii[2]);
  limit(r.height, radii[0], radii[3]);
  limit(r.height, radii[1], radii[2]);
  if (f < 1)
    for (double& v : radii) v *= f;
  return radii;
}

namespace {

Point add(Point k, Point u, double su, Point v, double sv) {
  return {k.x + u.x * su + v.x * sv, k.y + u.y * su + v.y * sv};
}

// One corner K, reached along direction u and left along direction v. With
// smoothing the circular arc shrinks to the middle of the corner and two cubic
// curves ease into it from the sides, so curvature grows gradually instead of
// jumping at the tangent points. The corner starts at K − u·p; the caller has
// already drawn up to there.
void corner(Path& path, Point k, Point u, Point v, double radius, double smoothing, double budget) {
  if (radius <= 0) {
    path.lineTo(k);
    return;
  }
  double s = std::clamp(smoothing, 0.0, 1.0);
  radius = std::min(radius, budget);
  double p = std::min((1 + s) * radius, budget);
  if (radius > 0 && s > 0) s = std::min(s, std::max(0.0, budget / radius - 1));
  double arcDeg = 90 * (1 - s);
  double arcSection = std::sin(arcDeg / 2 * M_PI / 180) * radius * std::sqrt(2.0);
  double alpha = (90 - arcDeg) / 2;
  double p3p4 = radius * std::tan(alpha / 2 * M_PI / 180);
  double beta = 45 * s * M_PI / 180;
  double c = p3p4 * std::cos(beta);
  double d = c * std::tan(beta);
  double b = (p - arcSection - c - d) / 3;
  double a = 2 * b;
  if (s > 0) {
    path.cubicTo(add(k, u, -(p - a), v, 0), add(k, u, -(p - a - b), v, 0),
                 add(k, u, -(d + arcSection), v, d));
  }
  // The circular part: centre at K − u·r + v·r, from the end of the first curve
  // to the start of the second.
  Point center = add(k, u, -radius, v, radius);
  Point from = add(k, u, -(d + arcSection), v, d);
  Point to = add(k, u, -d, v, d + arcSection);
  double a0 = std::atan2(from.y - center.y, from.x - center.x);
  double a1 = std::atan2(to.y - center.y, to.x - center.x);
  // Turn the short way, in the direction from u to v.
  double cross = u.x * v.y - u.y * v.x;
  double sweep = a1 - a0;
  while (cross > 0 && sweep < 0) sweep += 2 * M_PI;
  while (cross < 0 && sweep > 0) sweep -= 2 * M_PI;
  if (std::abs(sweep) > 1e-9) path.arc(center, radius, radius, a0, a0 + sweep);
  if (s > 0) {
    path.cubicTo(add(k, u, 0, v, p - a - b), add(k, u, 0, v, p - a), add(k, u, 0, v, p));
  }
}

double cornerExtent(double radius, double smoothing, double budget) {
  if (radius <= 0) return 0;
  return std::min((1 + std::clamp(smoothing, 0.0, 1.0)) * std::min(radius, budget), budget);
}

}  // namespace

Path roundedRect(const Rect& r, Radii radii, double smoothing) {
  Path path;
  if (!(r.width >= 0) || !(r.height >= 0)) return path;
  radii = fitRadii(r, radii);
  bool round = radii[0] > 0 || radii[1] > 0 || radii[2] > 0 || radii[3] > 0;
  if (!round) {
    path.moveTo({r.x, r.y});
    path.lineTo({r.right(), r.y});
    path.lineTo({r.right(), r.bottom()});
    path.lineTo({r.x, r.bottom()});
    path.close();
    return path;
  }
  if (smoothing <= 0) {
    // Plain circular corners with CSS's fitted radii.
    path.moveTo({r.x + radii[0], r.y});
    path.lineTo({r.right() - radii[1], r.y});
    if (radii[1] > 0)
      path.arc({r.right() - radii[1], r.y + radii[1]}, radii[1], radii[1], -M_PI / 2, 0);
    path.lineTo({r.right(), r.bottom() - radii[2]});
    if (radii[2] > 0)
      path.arc({r.right() - radii[2], r.bottom() - radii[2]}, radii[2], radii[2], 0, M_PI / 2);
    path.lineTo({r.x + radii[3], r.bottom()});
    if (radii[3] > 0)
      path.arc({r.x + radii[3], r.bottom() - radii[3]}, radii[3], radii[3], M_PI / 2, M_PI);
    path.lineTo({r.x, r.y + radii[0]});
    if (radii[0] > 0)
      path.arc({r.x + radii[0], r.y + radii[0]}, radii[0], radii[0], M_PI, 1.5 * M_PI);
    path.close();
    return path;
  }
  // Smoothed corners need room along both sides; each corner may use half of
  // the shorter side.
  double budget = std::min(r.width, r.height) / 2;
  Point tl{r.x, r.y}, tr{r.right(), r.y}, br{r.right(), r.bottom()}, bl{r.x, r.bottom()};
  Point right{1, 0}, down{0, 1}, left{-1, 0}, up{0, -1};
  path.moveTo({r.x + cornerExtent(radii[0], smoothing, budget), r.y});
  path.lineTo({r.right() - cornerExtent(radii[1], smoothing, budget), r.y});
  corner(path, tr, right, down, radii[1], smoothing, budget);
  path.lineTo({r.right(), r.bottom() - cornerExtent(radii[2], smoothing, budget)});
  corner(path, br, down, left, radii[2], smoothing, budget);
  path.lineTo({r.x + cornerExtent(radii[3], smoothing, budget), r.bottom()});
  corner(path, bl, left, up, radii[3], smoothing, budget);
  path.lineTo({r.x, r.y + cornerExtent(radii[0], smoothing, budget)});
  corner(path, tl, up, right, radii[0], smoothing, budget);
  path.close();
  return path;
}

Path ellipsePath(const Rect& r, double innerRatio, double startDeg, double sweepDeg) {
  Path path;
  Point c{r.x + r.width / 2, r.y + r.height / 2};
  double rx = r.width / 2, ry = r.height / 2;
  innerRatio = std::clamp(std::isfinite(innerRatio) ? innerRatio : 0, 0.0, 1.0);
  if (!std::isfinite(startDeg)) startDeg = 0;
  if (!std::isfinite(sweepDeg)) sweepDeg = 360;
  sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
  double a0 = startDeg * M_PI / 180, a1 = (startDeg + sweepDeg) * M_PI / 180;
  bool full = std::abs(sweepDeg) >= 360;
  if (full) {
    path.arc(c, rx, ry, a0, a0 + 2 * M_PI);
    path.close();
    if (innerRatio > 0) {
      // The hole runs the other way so that both fill rules cut it out.
      path.arc(c, rx * innerRatio, ry * innerRatio, a0 + 2 * M_PI, a0);
      path.close();
    }
    return path;
  }
  if (sweepDeg == 0) return path;
  path.arc(c, rx, ry, a0, a1);
  if (innerRatio > 0) {
    path.arc(c, rx * innerRatio, ry * innerRatio, a1, a0);
  } else {
    path.lineTo(c);
  }
  path.close();
  return path;
}

Path polygonPath(const Rect& r, int sides, double radius) {
  Path path;
  sides = std::max(3, sides);
  // Vertices on the unit circle from the top, then stretched to fill the box.
  std::vector<Point> v;
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (int i = 0; i < sides; ++i) {
    double a = -M_PI / 2 + 2 * M_PI * i / sides;
    Point p{std::cos(a), std::sin(a)};
    v.push_back(p);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  for (auto& p : v) {
    p.x = r.x + (maxX > minX ? (p.x - minX) / (maxX - minX) : 0.5) * r.width;
    p.y = r.y + (maxY > minY ? (p.y - minY) / (maxY - minY) : 0.5) * r.height;
  }
  if (!(radius > 0)) {
    path.moveTo(v[0]);
    for (int i = 1; i < sides; ++i) path.lineTo(v[i]);
    path.close();
    return path;
  }
  // Each vertex rounded by a circle tangent to both edges, its radius limited
  // so that the tangent points stay within half of each edge.
  for (int i = 0; i < sides; ++i) {
    Point prev = v[(i + sides - 1) % sides], cur = v[i], next = v[(i + 1) % sides];
    double ax = prev.x - cur.x, ay = prev.y - cur.y, bx = next.x - cur.x, by = next.y - cur.y;
    double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la == 0 || lb == 0) {
      if (i == 0)
        path.moveTo(cur);
      else
        path.lineTo(cur);
      continue;
    }
    ax /= la, ay /= la, bx /= lb, by /= lb;
    double angle = std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0));
    double t = std::tan(angle / 2);
    double rr = std::min(radius, std::min(la, lb) / 2 * t);
    double dist = t == 0 ? 0 : rr / t;  // from the vertex to each tangent point
    Point p1{cur.x + ax * dist, cur.y + ay * dist}, p2{cur.x + bx * dist, cur.y + by * dist};
    if (i == 0)
      path.moveTo(p1);
    else
      path.lineTo(p1);
    // Circle centre along the bisector.
    double mx = ax + bx, my = ay + by, ml = std::hypot(mx, my);
    if (ml == 0 || rr <= 0) {
      path.lineTo(cur);
      continue;
    }
    double h = std::sqrt(dist * dist + rr * rr);
    Point center{cur.x + mx / ml * h, cur.y + my / ml * h};
    double a0 = std::atan2(p1.y - center.y, p1.x - center.x);
    double a1 = std::atan2(p2.y - center.y, p2.x - center.x);
    double sweep = a1 - a0;
    while (sweep > M_PI) sweep -= 2 * M_PI;
    while (sweep < -M_PI) sweep += 2 * M_PI;
    path.arc(center, rr, rr, a0, a0 + sweep);
  }
  path.close();
  return path;
}

}  // namespace vexa::geometry
