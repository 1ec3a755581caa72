/*
 * Computes the union, difference, intersection or exclusion of renderer paths with lib2geom. Each
 * Path becomes a Geom::PathVector of closed subpaths, the paths are folded left to right into an
 * accumulator through a PathIntersectionGraph, and the result is turned back into a Path with
 * every subpath closed. Empty operands are settled without the library, and a failed combination
 * is retried with the second operand shifted slightly.
 */
#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <2geom/transforms.h>

#include "render/geometry/geometry.h"

namespace vexa::geometry {
namespace {

Geom::Point toGeom(Point p) {
  return {p.x, p.y};
}

// Walks the verbs with one shared point index: Move and Line take one point, Cubic three, Close
// none. Every subpath is closed when it is emitted, because booleans treat outlines as filled
// areas.
Geom::PathVector toGeom(const Path& path) {
  Geom::PathVector out;
  const auto& pts = path.points();
  std::size_t i = 0;
  Geom::Path current;
  bool open = false;
  auto finish = [&] {
    // A subpath with no segments, such as a lone Move, is dropped.
    if (open && !current.empty()) {
      current.close(true);
      out.push_back(current);
    }
    open = false;
  };
  auto begin = [&](Point p) {
    current = Geom::Path(toGeom(p));
    open = true;
  };
  for (auto v : path.verbs()) {
    switch (v) {
      case Path::Verb::Move:
        finish();
        begin(pts[i++]);
        break;
      case Path::Verb::Line:
        if (!open) begin(pts[i]);
        current.appendNew<Geom::LineSegment>(toGeom(pts[i++]));
        break;
      case Path::Verb::Cubic:
        if (!open) begin(pts[i]);
        current.appendNew<Geom::CubicBezier>(toGeom(pts[i]), toGeom(pts[i + 1]),
                                             toGeom(pts[i + 2]));
        i += 3;
        break;
      case Path::Verb::Close: {
        // A following subpath without a move starts where this one started.
        Geom::Point start = current.initialPoint();
        finish();
        current = Geom::Path(start);
        break;
      }
    }
  }
  finish();
  return out;
}

// Each Geom path becomes a Move, its segments and a Close; quadratic pieces go through quadTo,
// which stores them as cubics.
Path fromGeom(const Geom::PathVector& pv) {
  Path out;
  for (const auto& p : pv) {
    out.moveTo({p.initialPoint().x(), p.initialPoint().y()});
    for (const auto& curve : p) {
      if (auto cubic = dynamic_cast<const Geom::CubicBezier*>(&curve)) {
        out.cubicTo({(*cubic)[1].x(), (*cubic)[1].y()}, {(*cubic)[2].x(), (*cubic)[2].y()},
                    {(*cubic)[3].x(), (*cubic)[3].y()});
      } else if (auto quad = dynamic_cast<const Geom::QuadraticBezier*>(&curve)) {
        out.quadTo({(*quad)[1].x(), (*quad)[1].y()}, {(*quad)[2].x(), (*quad)[2].y()});
      } else if (curve.isLineSegment()) {
        out.lineTo({curve.finalPoint().x(), curve.finalPoint().y()});
      } else {
        // Our input holds only lines and cubics, and pieces of those stay so.
        out.lineTo({curve.finalPoint().x(), curve.finalPoint().y()});
      }
    }
    out.close();
  }
  return out;
}

std::optional<Geom::PathVector> combine(const Geom::PathVector& a, const Geom::PathVector& b,
                                        BooleanOp op) {
  try {
    Geom::PathIntersectionGraph graph(a, b);
    // An invalid graph means lib2geom could not form a consistent set of crossings; returning none
    // lets booleanOp retry with a shifted operand.
    if (!graph.valid()) return std::nullopt;
    switch (op) {
      case BooleanOp::Union:
        return graph.getUnion();
      case BooleanOp::Subtract:
        return graph.getAminusB();
      case BooleanOp::Intersect:
        return graph.getIntersection();
      case BooleanOp::Exclude:
        return graph.getXOR();
    }
  } catch (...) {
    // lib2geom reports degenerate input with its own exception types.
  }
  return std::nullopt;
}

}  // namespace

std::optional<BooleanOp> booleanOpFromName(std::string_view name) {
  if (name == "union") return BooleanOp::Union;
  if (name == "subtract") return BooleanOp::Subtract;
  if (name == "intersect") return BooleanOp::Intersect;
  if (name == "exclude") return BooleanOp::Exclude;
  return std::nullopt;
}

Path booleanOp(const std::vector<Path>& paths, BooleanOp op) {
  // No input paths give an empty path.
  if (paths.empty()) return {};
  Geom::PathVector acc = toGeom(paths[0]);
  for (std::size_t k = 1; k < paths.size(); ++k) {
    Geom::PathVector next = toGeom(paths[k]);
    // Starting from nothing, union and exclusion take the next path whole, while subtraction and
    // intersection stay empty.
    if (acc.empty()) {
      if (op == BooleanOp::Union || op == BooleanOp::Exclude) acc = next;
      continue;
    }
    // An empty operand empties the result only for intersection; union, subtraction and exclusion
    // with nothing leave the accumulator as it is.
    if (next.empty()) {
      if (op == BooleanOp::Intersect) acc.clear();
      continue;
    }
    // Shapes that share an edge exactly (two rectangles side by side) can make
    // the intersection graph fail; a shift far below a device pixel removes the
    // coincidence without changing what is drawn.
    for (int attempt = 0; attempt < 4; ++attempt) {
      Geom::PathVector b = next;
      // The later attempts shift by multiples of 1.7e-4 and 1.3e-4, up to 5.1e-4 by 3.9e-4. If all
      // four attempts fail, the accumulator keeps its value and that path has no effect.
      if (attempt > 0) b *= Geom::Translate(attempt * 1.7e-4, attempt * 1.3e-4);
      if (auto result = combine(acc, b, op)) {
        acc = *result;
        break;
      }
    }
  }
  // Conversion back happens once, after the whole fold, so intermediate results stay in lib2geom
  // form.
  return fromGeom(acc);
}

}  // namespace vexa::geometry
