#include <gtest/gtest.h>

#include <cmath>

#include "render/geometry/geometry.h"

namespace vexa::geometry {
namespace {

// Area covered under the non-zero rule, by sampling a fine grid; boolean
// results may wind their pieces either way, so signed sums would not do.
double area(const Path& p) {
  Rect b = p.bounds();
  const double step = 0.5;
  double count = 0;
  for (double y = b.y + step / 2; y < b.bottom(); y += step)
    for (double x = b.x + step / 2; x < b.right(); x += step)
      if (p.contains({x, y}, FillRule::NonZero)) count += 1;
  return count * step * step;
}

struct ParseCase {
  const char* d;
  const char* svg;  // absolute form written back
  bool error;
};

TEST(SvgPath, ParsesEveryCommandIntoAbsoluteForm) {
  const ParseCase cases[] = {
      {"M0 0L10 0", "M 0 0 L 10 0", false},
      {"m1,1 l2,0 h3 v4 z", "M 1 1 L 3 1 L 6 1 L 6 5 Z", false},
      {"M0 0 10 0 10 10", "M 0 0 L 10 0 L 10 10", false},  // pairs after a move are lines
      {"m0 0 10 0 0 10", "M 0 0 L 10 0 L 10 10", false},   // relative too
      {"M0-1.5.5.5", "M 0 -1.5 L 0.5 0.5", false},         // packed numbers
      {"M0 0 Q 10 0 10 10", "M 0 0 C 6.6667 0 10 3.3333 10 10", false},
      {"M0 0 C1 2 3 4 5 6 S 9 10 11 12", "M 0 0 C 1 2 3 4 5 6 C 7 8 9 10 11 12", false},
      {"M0 0 L10 0 X 5", "M 0 0 L 10 0", true},  // keeps what came before
      {"L10 0", "", true},
      {"M0 0 L10", "M 0 0", true},
      {"M1e1 0 L2e-1 0", "M 10 0 L 0.2 0", false},
  };
  for (const auto& c : cases) {
    auto parsed = parseSvgPath(c.d);
    EXPECT_EQ(toSvgPath(parsed.path), c.svg) << c.d;
    EXPECT_EQ(!parsed.error.empty(), c.error) << c.d << ": " << parsed.error;
  }
}

TEST(SvgPath, ArcsLandOnTheirEndPointsAndBulgeTheRightWay) {
  // A half circle of radius 10 from (0,0) to (20,0), sweeping clockwise on
  // screen, goes through (10,-10) (above the chord).
  auto up = parseSvgPath("M0 0 A10 10 0 0 1 20 0").path;
  Rect b = up.bounds();
  EXPECT_NEAR(b.y, -10, 1e-6);
  EXPECT_NEAR(b.bottom(), 0, 1e-6);
  EXPECT_EQ(*up.currentPoint(), (Point{20, 0}));
  auto down = parseSvgPath("M0 0 A10 10 0 0 0 20 0").path;
  EXPECT_NEAR(down.bounds().bottom(), 10, 1e-6);
  // Radii too small are scaled up so the arc still reaches its end.
  auto small = parseSvgPath("M0 0 A1 1 0 0 1 20 0").path;
  EXPECT_NEAR(small.bounds().y, -10, 1e-6);
  // Packed flags, as minified icons write them.
  auto packed = parseSvgPath("M0 0a10 10 0 0120 0").path;
  EXPECT_TRUE(parseSvgPath("M0 0a10 10 0 0120 0").error.empty());
  EXPECT_NEAR(packed.bounds().y, -10, 1e-6);
}

TEST(PathGeometry, BoundsFollowCurveExtremaNotControlPoints) {
  Path p;
  p.moveTo({0, 0});
  p.cubicTo({0, 100}, {100, 100}, {100, 0});
  Rect b = p.bounds();
  EXPECT_NEAR(b.height, 75, 1e-9);  // the control points reach 100, the curve 75
  EXPECT_NEAR(b.width, 100, 1e-9);
}

TEST(PathGeometry, ContainsHonoursTheFillRule) {
  // Two nested squares wound the same way: the inner one is a hole only under even-odd.
  Path p = parseSvgPath("M0 0H100V100H0Z M25 25H75V75H25Z").path;
  EXPECT_TRUE(p.contains({50, 50}, FillRule::NonZero));
  EXPECT_FALSE(p.contains({50, 50}, FillRule::EvenOdd));
  EXPECT_TRUE(p.contains({10, 10}, FillRule::EvenOdd));
  EXPECT_FALSE(p.contains({150, 50}, FillRule::NonZero));
  EXPECT_NEAR(p.distanceTo({50, -5}), 5, 1e-9);
  EXPECT_NEAR(p.distanceTo({50, 30}), 5, 1e-9);
}

TEST(PathGeometry, AffineComposesInTheOrderWritten) {
  Affine m = Affine::translate(10, 0).after(Affine::scale(2, 2));
  EXPECT_EQ(m.apply({1, 1}), (Point{12, 2}));
  auto inv = m.inverted();
  ASSERT_TRUE(inv);
  Point back = inv->apply({12, 2});
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 1, 1e-12);
  EXPECT_FALSE(Affine::scale(0, 1).inverted());
  Rect r = Affine::rotate(M_PI / 2).mapRect({0, 0, 10, 20});
  EXPECT_NEAR(r.x, -20, 1e-9);
  EXPECT_NEAR(r.width, 20, 1e-9);
  EXPECT_NEAR(r.height, 10, 1e-9);
}

struct BoolCase {
  BooleanOp op;
  double area;
};

TEST(Boolean, CombinesOverlappingSquares) {
  // Two 100×100 squares overlapping by 50×100.
  Path a = roundedRect({0, 0, 100, 100}, {0, 0, 0, 0});
  Path b = roundedRect({50, 0, 100, 100}, {0, 0, 0, 0});
  const BoolCase cases[] = {
      {BooleanOp::Union, 15000},
      {BooleanOp::Subtract, 5000},
      {BooleanOp::Intersect, 5000},
      {BooleanOp::Exclude, 10000},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(area(booleanOp({a, b}, c.op)), c.area, c.area * 0.01) << int(c.op);
  EXPECT_EQ(booleanOpFromName("exclude"), BooleanOp::Exclude);
  EXPECT_FALSE(booleanOpFromName("xor"));
}

TEST(Boolean, CurvedShapesKeepTheirCurves) {
  Path circle = ellipsePath({0, 0, 100, 100});
  Path square = roundedRect({50, -10, 100, 120}, {0, 0, 0, 0});
  Path left = booleanOp({circle, square}, BooleanOp::Subtract);
  EXPECT_NEAR(area(left), M_PI * 2500 / 2, 40);
  EXPECT_NEAR(left.bounds().width, 50, 0.01);
  EXPECT_NEAR(left.bounds().height, 100, 0.01);
  bool curved = false;
  for (auto v : left.verbs()) curved = curved || v == Path::Verb::Cubic;
  EXPECT_TRUE(curved);
}

}  // namespace
}  // namespace vexa::geometry
