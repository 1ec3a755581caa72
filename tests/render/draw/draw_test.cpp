// Pixel-exact checks of drawing rules that a picture would hide.
#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_set>

#include "draw_test_support.h"
#include "render/draw/raster.h"

namespace vexa::draw {
namespace {

using testing::drawScene;

// Colour of one pixel as straight (not premultiplied) 0–255 channels plus alpha, so expectations
// can be written as ordinary colours.
struct Pixel {
  int r, g, b, a;
};

// Reads pixel (x, y) of an ARGB32 image surface; x and y must lie inside the surface, since
// nothing checks the bounds.
Pixel pixelAt(cairo_surface_t* s, int x, int y) {
  // Flushing makes pending drawing visible in the raw data before it is read.
  cairo_surface_flush(s);
  // A row starts at data plus y times the stride, because rows may be padded beyond width × 4
  // bytes.
  auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                               static_cast<std::ptrdiff_t>(y) *
                                                   cairo_image_surface_get_stride(s));
  std::uint32_t p = row[x];
  // ARGB32 keeps alpha in the top byte and red, green, blue below it, each already multiplied by
  // alpha.
  int a = p >> 24;
  // Undoes premultiplication with rounding: a stored 64 at alpha 128 gives (64·255 + 64) / 128 =
  // 128; a fully clear pixel reports 0 for every colour channel.
  auto un = [&](int v) { return a ? (v * 255 + a / 2) / a : 0; };
  return {un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), a};
}

// Compares all four channels within the tolerance and tags any failure with the given label.
void expectNear(Pixel got, Pixel want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
  EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

// Worked values: multiply red is 0.6 × 0.8 = 0.48, so 122; difference green is |0.6 − 0.2| = 0.4,
// so 102; linear burn green is 0.6 + 0.2 − 1 < 0, clamped to 0.
TEST(BlendModes, LinearModesFollowTheirFormulasOnOpaquePixels) {
  // Backdrop 0.6 grey; source (0.8, 0.2, 0.5).
  struct Case {
    const char* mode;
    Pixel want;
  } cases[] = {
      {"linearBurn", {102, 0, 26, 255}},      // max(0, b + s − 1)
      {"linearDodge", {255, 204, 255, 255}},  // min(1, b + s)
      {"multiply", {122, 31, 77, 255}},      {"screen", {235, 173, 204, 255}},
      {"difference", {51, 102, 26, 255}},
  };
  // Each mode gets a fresh 10×10 canvas. The blended rect is a child of the grey rect, so the grey
  // is its backdrop. The centre pixel avoids antialiased edges.
  for (const auto& c : cases) {
    std::string scene =
        std::string(R"J([{"kind":"rect","box":[0,0,10,10],"fills":["#999999"],"children":[
        {"kind":"rect","box":[0,0,10,10],"blend":")J") +
        c.mode + R"J(","fills":["#cc3380"]}]}])J";
    cairo_surface_t* s = drawScene(scene, 10, 10);
    // A tolerance of 2 absorbs rounding from 8-bit channels and from the un-premultiplying in
    // pixelAt.
    expectNear(pixelAt(s, 5, 5), c.want, 2, c.mode);
    cairo_surface_destroy(s);
  }
}

// The inner 10-wide clipping frame cuts the 20-wide burn rect down to x 0–10, while the outer
// frame lays the grey backdrop across the whole surface.
TEST(BlendModes, LinearBurnRespectsOpacityAndLeavesClippedPixels) {
  // Half-opaque linear burn over a frame that clips it to its left half.
  const char* scene =
      R"J([{"kind":"frame","box":[0,0,20,10],"fills":["#999999"],"clip":true,"children":[
      {"kind":"frame","box":[0,0,10,10],"clip":true,"children":[
        {"kind":"rect","box":[0,0,20,10],"blend":"linearBurn","opacity":0.5,"fills":["#cc3380"]}]}]}])J";
  cairo_surface_t* s = drawScene(scene, 20, 10);
  // Half way between the backdrop (153) and the burn result.
  expectNear(pixelAt(s, 5, 5), {(153 + 102) / 2, (153 + 0) / 2, (153 + 26) / 2, 255}, 2,
             "burnt half");
  // At x 15 only the grey outer frame shows, so a tolerance of 1 catches any trace of the burn
  // leaking past the inner clip.
  expectNear(pixelAt(s, 15, 5), {153, 153, 153, 255}, 1, "clipped half");
  cairo_surface_destroy(s);
}

// Both draws use a clear canvas (last argument false), so layers that are left out read as alpha 0
// rather than white.
TEST(Painter, DrawsOnlyTheChosenLayersWhenAsked) {
  const char* scene =
      R"J([{"kind":"frame","uid":"root","box":[0,0,30,10],"fills":["#ff0000"],"children":[
      {"kind":"rect","uid":"a","box":[0,0,10,10],"fills":["#00ff00"]},
      {"kind":"rect","uid":"b","box":[20,0,10,10],"fills":["#0000ff"]}]}])J";
  // Only b is chosen here; root (red) and a (green) must be filtered out even though b is a child
  // of root.
  std::unordered_set<std::string> only{"b"};
  // A chosen layer brings its descendants.
  {
    std::unordered_set<std::string> rootOnly{"root"};
    PaintOptions o;
    o.onlyKeys = &rootOnly;
    // With only root's uid in the set, its child a is still drawn green at (5, 5).
    cairo_surface_t* all = drawScene(scene, 30, 10, o, false);
    expectNear(pixelAt(all, 5, 5), {0, 255, 0, 255}, 0, "a inside root");
    cairo_surface_destroy(all);
  }
  PaintOptions options;
  options.onlyKeys = &only;
  cairo_surface_t* s = drawScene(scene, 30, 10, options, false);
  EXPECT_EQ(pixelAt(s, 5, 5).a, 0);  // root and a are left out
  // x 15 lies in root's red fill between a and b, so zero alpha there shows root itself was
  // skipped, not just covered.
  EXPECT_EQ(pixelAt(s, 15, 5).a, 0);
  expectNear(pixelAt(s, 25, 5), {0, 0, 255, 255}, 0, "b");
  cairo_surface_destroy(s);
}

TEST(Painter, MediaThatIsNotLoadedDrawsNothingAndIsAskedFor) {
  // Stands in for a media store with nothing loaded: it records every key asked for and returns
  // null.
  struct NoMedia : MediaSource {
    std::vector<std::string> asked;
    cairo_surface_t* image(const std::string& key, double, double) override {
      asked.push_back(key);
      return nullptr;
    }
  } media;
  PaintOptions options;
  options.media = &media;
  cairo_surface_t* s = drawScene(R"J([{"kind":"rect","box":[0,0,10,10],"fills":["#ff0000",
      {"type":"media","key":"https://example.test/a.png","mode":"fill","opacity":1}]}])J",
                                 10, 10, options, false);
  // The media paint lies above the red fill; with no image, the red must show through unchanged.
  expectNear(pixelAt(s, 5, 5), {255, 0, 0, 255}, 0, "the colour below stays");
  ASSERT_EQ(media.asked.size(), 1u);
  EXPECT_EQ(media.asked[0], "https://example.test/a.png");
  cairo_surface_destroy(s);
}

TEST(Painter, InnerStrokeStaysInsideAndOuterStaysOutside) {
  const char* scene = R"J([
      {"kind":"rect","box":[10,10,20,20],"strokes":["#000000"],"strokeWidth":4,"strokeAlign":"inner"},
      {"kind":"rect","box":[50,10,20,20],"strokes":["#000000"],"strokeWidth":4,"strokeAlign":"outer"}])J";
  cairo_surface_t* s = drawScene(scene, 80, 40);
  // The inner band covers x 10–14 inside the 10–30 box; the outer band covers x 46–50 outside the
  // 50–70 box. Neither rect has a fill, so x 51 stays white.
  expectNear(pixelAt(s, 11, 20), {0, 0, 0, 255}, 0, "inner band");
  expectNear(pixelAt(s, 8, 20), {255, 255, 255, 255}, 0, "outside the inner stroke");
  expectNear(pixelAt(s, 48, 20), {0, 0, 0, 255}, 0, "outer band");
  expectNear(pixelAt(s, 51, 20), {255, 255, 255, 255}, 0, "inside the outer stroke");
  cairo_surface_destroy(s);
}

// The shadow, offset by 4, spans 14–34. The fully clear box must not reveal it, so (20, 20) stays
// white, while (32, 32), past the box but inside the shadow, is black.
TEST(Painter, BoxShadowIsNotSeenThroughATranslucentBox) {
  const char* scene = R"J([{"kind":"rect","box":[10,10,20,20],"fills":["rgba(255,255,255,0)"],
      "shadows":[{"x":4,"y":4,"blur":0,"spread":0,"color":"#000000","inner":false}]}])J";
  cairo_surface_t* s = drawScene(scene, 40, 40);
  expectNear(pixelAt(s, 20, 20), {255, 255, 255, 255}, 0, "under the box");
  expectNear(pixelAt(s, 32, 32), {0, 0, 0, 255}, 0, "beside the box");
  cairo_surface_destroy(s);
}

TEST(Painter, LayersOutsideTheClipAreNotVisited) {
  // Counts image requests; any call would mean the far-away layer was processed.
  struct Counting : MediaSource {
    int calls = 0;
    cairo_surface_t* image(const std::string&, double, double) override {
      ++calls;
      return nullptr;
    }
  } media;
  PaintOptions options;
  options.media = &media;
  // The image layer lies far outside the 10×10 surface.
  cairo_surface_t* s = drawScene(R"J([{"kind":"rect","box":[500,500,10,10],"fills":[
      {"type":"media","key":"k","mode":"fill","opacity":1}]}])J",
                                 10, 10, options);
  // Zero calls shows the layer was dropped before its media was looked up.
  EXPECT_EQ(media.calls, 0);
  cairo_surface_destroy(s);
}

// Patterns hold references to the images they paint: once a draw returns,
// none is left, whatever way the image went (adjusted, faded, blurred,
// blended on pixels, masked, cached shadows beside it).
TEST(Painter, LetsGoOfEveryImageItPaints) {
  // The wrapper holds the surface's only reference; the media hands out the raw pointer without
  // adding one.
  cairo::Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
  struct OneImage : MediaSource {
    cairo_surface_t* held = nullptr;
    cairo_surface_t* image(const std::string&, double, double) override { return held; }
  } media;
  media.held = image.get();
  ShadowCache shadows;
  PaintOptions options;
  options.media = &media;
  options.shadowCache = &shadows;
  // Tiled, half-opaque and adjusted, so the image takes more than the plain source-pattern route.
  const std::string paint =
      R"J({"type":"media","key":"k","mode":"tile","opacity":0.5,"adjust":[0.2,0.1,0,0,0]})J";
  // Left without its closing brace so each case can append keys such as blur or shadows before
  // closing the object.
  const std::string rect = R"J({"kind":"rect","box":[2,2,20,20],"fills":[)J" + paint + "]";
  const struct {
    const char* name;
    std::string scene;
  } cases[] = {
      {"fill", "[" + rect + "}]"},
      {"stroke",
       R"J([{"kind":"ellipse","box":[2,2,20,20],"strokeWidth":3,"strokes":[)J" + paint + "]}]"},
      {"blurred", "[" + rect + R"J(,"blur":4}])J"},
      {"blended on pixels", "[" + rect + R"J(,"blend":"linearBurn","opacity":0.7}])J"},
      {"faded group", "[" + rect + R"J(,"opacity":0.5,"blend":"multiply"}])J"},
      {"luminance mask",
       R"J([{"kind":"frame","box":[0,0,24,24],"children":[
           {"kind":"rect","box":[0,0,24,24],"mask":true,"maskType":"luminance","fills":[)J" +
           paint + "]}," + rect + "}]}]"},
      {"with shadows", "[" + rect +
                           R"J(,"shadows":[{"x":2,"y":2,"blur":6,"color":"#000000"},
                               {"x":1,"y":1,"blur":3,"color":"#000000","inner":true}]}])J"},
  };
  for (const auto& c : cases) {
    // The drawn surface is released at the end of each pass; a count above 1 after a draw means
    // something still holds the image.
    cairo::Surface drawn(drawScene(c.scene, 24, 24, options));
    EXPECT_EQ(cairo_surface_get_reference_count(image.get()), 1u) << c.name;
  }
  EXPECT_GT(shadows.bytes(), 0u);  // the box shadow was kept…
  shadows.clear();
  EXPECT_EQ(shadows.bytes(), 0u);  // …and is let go with the cache
}

TEST(Raster, BlurKeepsTheTotalAndSpreadsIt) {
  // A 5×5 opaque square near the middle of a 41×41 clear surface, so total alpha is 25 × 255 =
  // 6375.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 41, 41);
  cairo_t* cr = cairo_create(s);
  cairo_rectangle(cr, 18, 18, 5, 5);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Sums alpha over every pixel; the blur should move coverage around but neither create nor lose
  // it.
  auto total = [&] {
    cairo_surface_flush(s);
    long sum = 0;
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 41; ++x) sum += pixelAt(s, x, y).a;
    return sum;
  };
  long before = total();
  gaussianBlur(s, 3);
  long after = total();
  // 3 % of 6375 is about 191, which leaves room for rounding in the blur.
  EXPECT_NEAR(static_cast<double>(after), static_cast<double>(before), before * 0.03);
  // Row 12 is 6 pixels above the square's top edge at 18, so it can only be reached if the blur
  // spreads outward.
  EXPECT_GT(pixelAt(s, 20, 12).a, 0);    // spread outwards
  EXPECT_LT(pixelAt(s, 20, 20).a, 255);  // and lowered in the middle
  cairo_surface_destroy(s);
}

}  // namespace
}  // namespace vexa::draw
