// SVG path data flattened for text on a path.
#include <gtest/gtest.h>

#include "text_internal.h"

namespace vexa::text::detail {
namespace {

struct Ends {
  size_t subpaths;
  double startX, startY, endX, endY;
};

Ends ends(const char* d) {
  auto lines = flattenPath(d);
  if (lines.empty()) return {0, 0, 0, 0, 0};
  const auto& first = lines.front();
  const auto& last = lines.back();
  return {lines.size(), first.xs.front(), first.ys.front(), last.xs.back(), last.ys.back()};
}

TEST(FlattenPath, CommandsEndWhereTheyShould) {
  struct Case {
    const char* d;
    Ends want;
  } cases[] = {
      {"M0 0 L10 0", {1, 0, 0, 10, 0}},
      {"M0 0 l10 5 l5 5", {1, 0, 0, 15, 10}},
      {"M1 1 H10 V20 h-5 v-5", {1, 1, 1, 5, 15}},
      {"M0 0 C10 0 10 10 0 10", {1, 0, 0, 0, 10}},
      {"M0 0 c5 0 5 5 0 5 s-5 5 0 5", {1, 0, 0, 0, 10}},
      {"M0 0 Q5 5 10 0 T20 0", {1, 0, 0, 20, 0}},
      {"M0 0 A5 5 0 0 1 10 0", {1, 0, 0, 10, 0}},
      {"M0 0 a5 5 0 1010 0", {1, 0, 0, 10, 0}},  // flags without separators
      {"M0 0 L10 0 Z M20 20 L30 20", {2, 0, 0, 30, 20}},
      {"M0 0 L5 5 10 0", {1, 0, 0, 10, 0}},  // extra pairs after L continue it
      {"M0,0,10,10", {1, 0, 0, 10, 10}},     // extra pairs after M are lines
  };
  for (const auto& c : cases) {
    Ends e = ends(c.d);
    EXPECT_EQ(e.subpaths, c.want.subpaths) << c.d;
    EXPECT_NEAR(e.startX, c.want.startX, 1e-6) << c.d;
    EXPECT_NEAR(e.startY, c.want.startY, 1e-6) << c.d;
    EXPECT_NEAR(e.endX, c.want.endX, 1e-6) << c.d;
    EXPECT_NEAR(e.endY, c.want.endY, 1e-6) << c.d;
  }
}

TEST(FlattenPath, ArcsBulgeToTheSweepSide) {
  auto lines = flattenPath("M0 0 A5 5 0 0 1 10 0");
  double lowest = 0;
  for (double y : lines.front().ys) lowest = std::min(lowest, y);
  EXPECT_NEAR(lowest, -5, 0.05);  // sweep 1 goes through the top in y-down space
}

TEST(FlattenPath, MalformedDataStopsWhereItStopsMakingSense) {
  EXPECT_TRUE(flattenPath("").empty());
  EXPECT_TRUE(flattenPath("10 10").empty());
  EXPECT_EQ(ends("M0 0 L10 0 L").endX, 10);
  EXPECT_EQ(ends("M0 0 L10 0 X 5 5").endX, 10);
  EXPECT_EQ(flattenPath("M0 0 L1 1 Z 5 5 5").size(), 1u);  // numbers after a close end it
}

}  // namespace
}  // namespace vexa::text::detail
