// Snapping a dragged box to its neighbours.
#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/commands/edits.h"

namespace vexa::edits {

namespace {

using geometry::Point;

// One axis of a box: its start, middle and end.
struct Span {
  double start, end;
  double mid() const { return (start + end) / 2; }
};

Span along(const Rect& r, bool horizontal) {
  return horizontal ? Span{r.x, r.right()} : Span{r.y, r.bottom()};
}

bool overlaps(const Span& a, const Span& b) {
  return a.start <= b.end && b.start <= a.end;
}

// The best shift on one axis: edges and centres lined up, or gaps made equal.
struct AxisSnap {
  double shift = 0;
  bool found = false;
  std::vector<std::pair<Point, Point>> guides;
};

AxisSnap snapAxis(const Rect& moving, const std::vector<Rect>& others, double tolerance,
                  bool horizontal) {
  AxisSnap best;
  double bestDistance = std::numeric_limits<double>::infinity();
  Span m = along(moving, horizontal), across = along(moving, !horizontal);
  auto consider = [&](double shift) {
    if (std::abs(shift) > tolerance || std::abs(shift) >= bestDistance) return;
    bestDistance = std::abs(shift);
    best.shift = shift;
    best.found = true;
  };
  for (const Rect& o : others) {
    Span s = along(o, horizontal);
    for (double mine : {m.start, m.mid(), m.end})
      for (double theirs : {s.start, s.mid(), s.end}) consider(theirs - mine);
  }
  // Equal gaps: neighbours in the same row (column) as the moving box.
  std::vector<Span> row;
  for (const Rect& o : others)
    if (overlaps(along(o, !horizontal), across)) row.push_back(along(o, horizontal));
  std::sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  for (std::size_t i = 0; i + 1 < row.size(); ++i) {
    double gap = row[i + 1].start - row[i].end;
    if (gap <= 0) continue;
    for (const Span& s : row) {
      consider(s.end + gap - m.start);  // after a neighbour
      consider(s.start - gap - m.end);  // before one
    }
  }
  if (!best.found) return best;
  best.shift = std::round(best.shift);
  // The guides: every line the shifted box now shares with another box.
  Span moved{m.start + best.shift, m.end + best.shift};
  for (const Rect& o : others) {
    Span s = along(o, horizontal), other = along(o, !horizontal);
    for (double mine : {moved.start, moved.mid(), moved.end})
      for (double theirs : {s.start, s.mid(), s.end}) {
        if (std::abs(mine - theirs) > 0.5) continue;
        double from = std::min(across.start, other.start), to = std::max(across.end, other.end);
        best.guides.push_back(horizontal ? std::pair{Point{mine, from}, Point{mine, to}}
                                         : std::pair{Point{from, mine}, Point{to, mine}});
      }
  }
  return best;
}

}  // namespace

Snap snapBox(const Rect& moving, const std::vector<Rect>& others, double tolerance) {
  AxisSnap x = snapAxis(moving, others, tolerance, true);
  AxisSnap y = snapAxis(moving, others, tolerance, false);
  Snap out{x.shift, y.shift, std::move(x.guides)};
  out.guides.insert(out.guides.end(), y.guides.begin(), y.guides.end());
  return out;
}

}  // namespace vexa::edits
