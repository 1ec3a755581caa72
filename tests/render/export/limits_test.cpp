#include <gtest/gtest.h>

#include <cmath>

#include "render/export/limits.h"

namespace vexa::exporting {
namespace {

using geometry::Rect;

Value scene(const char* json) {
  return parseJson(json).value;
}

TEST(ExportRect, GrowsByEachKindOfOverflow) {
  Rect box{100, 100, 200, 100};
  struct Case {
    const char* node;
    Rect want;
  } cases[] = {
      {R"({})", box},
      {R"({"strokes":["#000"],"strokeWidth":4,"strokeAlign":"outer"})", {96, 96, 208, 108}},
      {R"({"strokes":["#000"],"strokeWidth":4,"strokeAlign":"center"})", {98, 98, 204, 104}},
      {R"({"strokes":["#000"],"strokeWidth":4,"strokeAlign":"inner"})", box},
      {R"({"strokeWidth":4,"strokeAlign":"outer"})", box},  // no stroke paint, no stroke
      // blur 10 → 15 beyond each side, spread 5 → 20, then shifted 0, 8.
      {R"({"shadows":[{"x":0,"y":8,"blur":10,"spread":5,"color":"#000","inner":false}]})",
       {80, 88, 240, 140}},
      {R"({"shadows":[{"x":0,"y":8,"blur":10,"spread":5,"color":"#000","inner":true}]})", box},
      {R"({"blur":4})", {94, 94, 212, 112}},
      {R"({"strokes":["#000"],"strokeWidth":2,"strokeAlign":"outer","blur":4})",
       {92, 92, 216, 116}},
      // Effects as large as JSON allows reach as far as the drawing takes them (1e7), and stay
      // finite.
      {R"({"blur":1e308})", {100 - 1.5e7, 100 - 1.5e7, 200 + 3e7, 100 + 3e7}},
  };
  for (const auto& c : cases) {
    Rect got = exportRect(scene(c.node), box);
    EXPECT_EQ(got, c.want) << c.node << " gave " << got.x << "," << got.y << " " << got.width << "×"
                           << got.height;
  }
}

TEST(ExportLimits, RefusesWithTheExactSentences) {
  struct Case {
    Rect rect;
    double scale;
    const char* message;  // nullptr when it fits
    PixelSize size;
  } cases[] = {
      {{0, 0, 100, 50}, 2, nullptr, {200, 100}},
      {{0, 0, 100.2, 50}, 1, nullptr, {101, 50}},
      {{0, 0, 16384, 10}, 1, nullptr, {16384, 10}},
      {{0, 0, 10000, 8000},
       2,
       "Export at scale 2 would be 20000×16000 px (320 MP); the limit is 16384 px a side and 64 "
       "MP. Use scale "
       "0.89 or less.",
       {}},
      {{0, 0, 16385, 10},
       1,
       "Export at scale 1 would be 16385×10 px (0.2 MP); the limit is 16384 px a side and 64 MP. "
       "Use scale 0.99 or "
       "less.",
       {}},
      {{0, 0, 100, 100},
       0,
       "Export scale 0 must be a number above 0 (1 = design size, 2 = retina).",
       {}},
      {{0, 0, 100, 100},
       -1,
       "Export scale -1 must be a number above 0 (1 = design size, 2 = retina).",
       {}},
      {{0, 0, 100, 100},
       std::nan(""),
       "Export scale NaN must be a number above 0 (1 = design size, 2 = retina).",
       {}},
      {{0, 0, 5e6, 10},
       1,
       "This layer is 5000000×10, too large to export as an image at any scale (the limit is 16384 "
       "px a side and "
       "64 MP). Export a smaller part of it, or make it smaller.",
       {}},
      // Sides past what an int holds once rounded to 0 and passed as fitting.
      {{0, 0, 3e9, 10},
       1,
       "This layer is 3000000000×10, too large to export as an image at any scale (the limit is "
       "16384 px a side "
       "and 64 MP). Export a smaller part of it, or make it smaller.",
       {}},
  };
  for (const auto& c : cases) {
    auto r = checkExport(c.rect, c.scale);
    if (!c.message) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(*r, c.size);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.message);
    }
  }
}

TEST(ExportLimits, SuggestedScaleReallyFits) {
  for (double w : {9999.0, 12345.5, 30000.0, 64000.0}) {
    Rect r{0, 0, w, w * 0.7};
    auto res = checkExport(r, 4);
    ASSERT_FALSE(res.ok());
    std::string m = res.error();
    auto at = m.find("Use scale ");
    ASSERT_NE(at, std::string::npos) << m;
    double t = std::stod(m.substr(at + 10));
    EXPECT_TRUE(checkExport(r, t).ok()) << m;
    EXPECT_FALSE(checkExport(r, t + 0.01).ok()) << m;
  }
}

TEST(FitScale, FitsTheAgentScreenshotBox) {
  struct Case {
    Rect rect;
    double requested;
    double want;
  } cases[] = {
      {{0, 0, 100, 100}, 1, 1},  // already fits
      // √(1,150,000 / 1,296,000) floored to 4 decimals is 0.9419, whose picture
      // (1357 × 848) is 736 pixels too many: one 0.1 % step lower (kept to
      // four decimals) fits.
      {{0, 0, 1440, 900}, 2, 0.9409},
      // The pixel budget binds before the side: 0.3574 gives 1073 × 1073, one
      // step lower is 0.357 and 1071 × 1071.
      {{0, 0, 3000, 3000}, 2, 0.357},
      {{0, 0, 3136, 100}, 1, 0.5},  // the longest side wins
      {{0, 0, 1440, 900}, 0.5, 0.5},
  };
  for (const auto& c : cases) {
    double s = fitScale(c.rect, c.requested, kScreenshotSide, kScreenshotPixels);
    EXPECT_NEAR(s, c.want, 1e-9) << c.rect.width << "×" << c.rect.height;
    PixelSize p = pixelSize(c.rect, s);
    EXPECT_TRUE(fitsLimits(p, kScreenshotSide, kScreenshotPixels));
  }
  // Rounding up can push a direct fit past the box; the 0.1 % steps bring it back.
  Rect odd{0, 0, 1567.3, 733.7};
  double s = fitScale(odd, 5, kScreenshotSide, kScreenshotPixels);
  EXPECT_TRUE(fitsLimits(pixelSize(odd, s), kScreenshotSide, kScreenshotPixels));
  EXPECT_GT(s, 0.9);
}

TEST(Bands, RowsPerBand) {
  EXPECT_EQ(bandRows(100), 4096);
  EXPECT_EQ(bandRows(2000), 2000);
  EXPECT_EQ(bandRows(16384), 244);
  EXPECT_EQ(bandRows(1000000), 16);
}

TEST(Messages, NothingToExport) {
  EXPECT_EQ(nothingToExport({"a1", "b2"}),
            "Nothing to export: a1, b2 has no size (0×0) or is not drawn.");
}

}  // namespace
}  // namespace vexa::exporting
