#include <gtest/gtest.h>

#include <cmath>

#include "render/geometry/geometry.h"

namespace vexa::geometry {
namespace {

double area(const Path& p) {
  double total = 0;
  for (const auto& poly : p.flatten(0.01)) {
    double a = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Point& u = poly[i];
      const Point& v = poly[(i + 1) % poly.size()];
      a += u.x * v.y - v.x * u.y;
    }
    total += a / 2;
  }
  return std::abs(total);
}

TEST(RoundedRect, RadiiThatDoNotFitShrinkTogetherAsInCss) {
  struct Case {
    Rect r;
    Radii in, out;
  } cases[] = {
      {{0, 0, 100, 50}, {10, 10, 10, 10}, {10, 10, 10, 10}},
      {{0, 0, 100, 50}, {50, 50, 50, 50}, {25, 25, 25, 25}},  // a pill
      {{0, 0, 100, 100}, {80, 40, 0, 0}, {200.0 / 3, 100.0 / 3, 0, 0}},
      {{0, 0, 100, 100}, {-5, 10, 0, 0}, {0, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    Radii got = fitRadii(c.r, c.in);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.out[i], 1e-9) << i;
  }
}

TEST(RoundedRect, AreaMatchesCircularCorners) {
  // A 100×100 square with radius 10 loses (4 − π)·r² to its corners.
  double expected = 10000 - (4 - M_PI) * 100;
  EXPECT_NEAR(area(roundedRect({0, 0, 100, 100}, {10, 10, 10, 10})), expected, 0.5);
  EXPECT_NEAR(area(roundedRect({0, 0, 100, 100}, {0, 0, 0, 0})), 10000, 1e-9);
  // A full circle.
  EXPECT_NEAR(area(roundedRect({0, 0, 100, 100}, {50, 50, 50, 50})), M_PI * 2500, 1);
}

TEST(RoundedRect, SmoothingSpreadsTheCornerAndCutsMoreThanACircle) {
  Path plain = roundedRect({0, 0, 200, 200}, {20, 20, 20, 20}, 0);
  Path smooth = roundedRect({0, 0, 200, 200}, {20, 20, 20, 20}, 0.6);
  // The smoothed corner begins farther along the side…
  EXPECT_TRUE(plain.contains({180, 0.1}, FillRule::NonZero));
  EXPECT_FALSE(smooth.contains({180, 0.1}, FillRule::NonZero));
  // …and still keeps the shape within its box.
  Rect b = smooth.bounds();
  EXPECT_NEAR(b.x, 0, 1e-9);
  EXPECT_NEAR(b.right(), 200, 1e-9);
  EXPECT_LT(area(smooth), area(plain));
  EXPECT_GT(area(smooth), 200 * 200 - 4 * 400);
  // Smoothing zero is exactly the circular shape.
  EXPECT_NEAR(area(roundedRect({0, 0, 200, 200}, {20, 20, 20, 20}, 0.0)), area(plain), 1e-9);
}

TEST(Ellipse, RingsArcsAndPies) {
  Rect box{0, 0, 100, 100};
  EXPECT_NEAR(area(ellipsePath(box)), M_PI * 2500, 1);
  EXPECT_NEAR(area(ellipsePath(box, 0.5)), M_PI * 2500 * 0.75, 1);           // ring
  EXPECT_NEAR(area(ellipsePath(box, 0, 0, 90)), M_PI * 2500 / 4, 1);         // quarter pie
  EXPECT_NEAR(area(ellipsePath(box, 0.5, 0, 180)), M_PI * 2500 * 0.375, 1);  // half ring
  // Angles run clockwise on screen from the right: 0..90 is the lower right quarter.
  Path quarter = ellipsePath(box, 0, 0, 90);
  EXPECT_TRUE(quarter.contains({70, 70}, FillRule::NonZero));
  EXPECT_FALSE(quarter.contains({70, 30}, FillRule::NonZero));
  EXPECT_TRUE(ellipsePath(box, 0, 0, 0).empty());
  // A ring's hole is empty under either fill rule.
  EXPECT_FALSE(ellipsePath(box, 0.5).contains({50, 50}, FillRule::NonZero));
}

TEST(Polygon, FillsItsBoxWithTheFirstVertexOnTop) {
  Path tri = polygonPath({0, 0, 100, 80}, 3);
  Rect b = tri.bounds();
  EXPECT_NEAR(b.width, 100, 1e-9);
  EXPECT_NEAR(b.height, 80, 1e-9);
  EXPECT_NEAR(area(tri), 4000, 1e-6);
  EXPECT_TRUE(tri.contains({50, 5}, FillRule::NonZero));
  EXPECT_FALSE(tri.contains({5, 5}, FillRule::NonZero));
  // Rounding cuts the corners but keeps the shape inside its box.
  Path round = polygonPath({0, 0, 100, 100}, 6, 10);
  EXPECT_LT(area(round), area(polygonPath({0, 0, 100, 100}, 6)));
  EXPECT_LE(round.bounds().right(), 100 + 1e-9);
  EXPECT_EQ(polygonPath({0, 0, 10, 10}, 1).verbs().size(),
            polygonPath({0, 0, 10, 10}, 3).verbs().size());
}

}  // namespace
}  // namespace vexa::geometry
