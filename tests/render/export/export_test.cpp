/*
 * Exercises export entry points against a Renderer loaded with a normalized document. Covered are
 * image export with its pixel limits and its fit-to-limits fallback, vector export refusing
 * oversized layers, and the export rectangle growing with strokes and shadows. Also covered are
 * screenshot scaling, thumbnails that restore the renderer's own scene, and numbering of repeated
 * file names. Each test loads its document through setDocument, which normalizes it and builds the
 * scene before handing the root nodes to the renderer.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "render/export/export.h"
#include "render/media/media.h"
#include "render/scene/scene.h"

namespace vexa::exporting {
namespace {

// A parse failure is recorded but not fatal; the test goes on with the value the failed parse
// returned.
Value json(const std::string& text) {
  auto p = parseJson(text);
  EXPECT_TRUE(p.ok()) << p.error;
  return p.value;
}

// An ASSERT inside this void helper only leaves the helper; the calling test keeps running after a
// failed setScene.
void setDocument(render::Renderer& r, const std::string& doc) {
  scene::SceneInput in;
  in.document = normalizeDocument(json(doc));
  std::vector<Value> roots;
  for (auto& root : scene::buildScene(in)) roots.push_back(root.node);
  ASSERT_TRUE(r.setScene(roots).ok());
}

// At scale 2 the 10000×8000 frame is 320 MP. The side limit alone would allow scale 1.6384, but 80
// MP × s² ≤ 64 MP needs s ≤ √0.8 ≈ 0.894, reported rounded down as 0.89.
TEST(ExportImage, TheHugeLayerAtScaleTwoIsRefusedWithTheSuggestedScale) {
  render::Renderer r;
  setDocument(
      r,
      R"({"children":[{"uid":"s0000001","type":"frame","width":10000,"height":8000,"fill":"#eee"}]})");
  ImageOptions o;
  o.scale = 2;
  auto refused = exportImage(r, "s0000001", o);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "Export at scale 2 would be 20000×16000 px (320 MP); the limit is 16384 px a side and "
            "64 MP. Use scale "
            "0.89 or less.");
  // Asked to fit, it comes out at the largest scale that fits.
  o.scale = 2;
  o.fitToLimits = true;
  o.format = render::ImageFormat::Jpeg;
  auto fitted = exportImage(r, "s0000001", o);
  ASSERT_TRUE(fitted.ok()) << fitted.error();
  EXPECT_TRUE(fitted->fitted);
  EXPECT_TRUE(fitsLimits(fitted->size));
  EXPECT_GT(fitted->scale, 0.89);
  // Reading the encoded header confirms that the reported size matches the bytes actually written.
  auto info = media::probeImage(fitted->bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, fitted->size.width);
}

// Past Cairo's fixed-point range a vector file comes out damaged, so such a
// layer is refused instead; a long but real screen still exports.
TEST(ExportVector, LayersBeyondTheVectorRangeAreRefused) {
  render::Renderer r;
  setDocument(r, R"({"children":[
      {"uid":"s0000001","type":"frame","width":10000000,"height":100,"fill":"#f00"},
      {"uid":"s0000002","type":"frame","y":200,"width":390,"height":60000,"fill":"#0f0"}]})");
  // One oversized layer fails the whole PDF, even with a valid layer listed before it.
  auto pdf = exportPdf(r, {"s0000002", "s0000001"}, "t");
  ASSERT_FALSE(pdf.ok());
  EXPECT_EQ(pdf.error(), "PDF export failed");
  auto svg = exportSvg(r, "s0000001");
  ASSERT_FALSE(svg.ok());
  EXPECT_EQ(svg.error(), "SVG export failed");
  EXPECT_TRUE(exportPdf(r, {"s0000002"}, "t").ok());
  auto longSvg = exportSvg(r, "s0000002");
  ASSERT_TRUE(longSvg.ok()) << longSvg.error();
  EXPECT_NE(longSvg->find("height=\"60000"), std::string::npos);
}

TEST(ExportImage, OverflowWidensThePictureAndOnlyTheLayerIsDrawn) {
  render::Renderer r;
  setDocument(r, R"({"children":[
    {"uid":"s0000001","type":"frame","width":100,"height":100,"fill":"#ff0000","layout":"none","children":[
      {"uid":"b0000001","type":"rectangle","x":20,"y":20,"width":40,"height":20,"fill":"#0000ff",
       "stroke":"#000","strokeWidth":4,"strokeAlignment":"outer",
       "effect":{"type":"shadow","blur":4,"offset":{"x":0,"y":2}}}]}]})");
  auto rect = layerExportRect(r, "b0000001");
  ASSERT_TRUE(rect);
  // Stroke 4 outside (16..64 × 16..44); shadow 6 beyond the box, then 2 lower
  // (14..66 × 16..48).
  EXPECT_EQ(*rect, (geometry::Rect{14, 16, 52, 32}));
  auto img = exportImage(r, "b0000001", {});
  ASSERT_TRUE(img.ok());
  cairo::Surface s = media::decodeImage(img->bytes);
  ASSERT_TRUE(s);
  EXPECT_EQ(cairo_image_surface_get_width(s.get()), 52);
  // The corner is the shadow's fringe or nothing: never the red screen behind.
  auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s.get()));
  EXPECT_NE(px[0] & 0x00ff0000u, 0x00ff0000u);
  // An unknown uid gives the same no-size message as an empty or undrawn layer.
  EXPECT_EQ(exportImage(r, "nope", {}).error(),
            "Nothing to export: nope has no size (0×0) or is not drawn.");
}

TEST(AgentScreenshot, FitsTheScreenshotBox) {
  render::Renderer r;
  setDocument(
      r,
      R"({"children":[{"uid":"s0000001","type":"frame","width":1440,"height":900,"fill":"#fff"}]})");
  auto shot = agentScreenshot(r, "s0000001", 2);
  ASSERT_TRUE(shot.ok());
  EXPECT_NEAR(shot->scale, 0.9409, 1e-9);  // one 0.1 % step, kept to four decimals
  // The bounds come from the library's own limit constants rather than from copied numbers.
  EXPECT_LE(double(shot->size.width) * shot->size.height, kScreenshotPixels);
  EXPECT_LE(shot->size.width, kScreenshotSide);
  auto info = media::probeImage(shot->bytes);
  EXPECT_EQ(info->width, shot->size.width);
}

TEST(Thumbnail, DrawsTheFirstVisibleLayerAtTheOriginAndRestoresTheScene) {
  render::Renderer r;
  setDocument(r, R"({"children":[{"uid":"k0000001","type":"frame","width":10,"height":10}]})");
  // The disabled 50×50 frame comes first, so the thumbnail must pass it over for the 960×480 one;
  // at 480 wide the 2:1 ratio gives 240 high.
  Value doc = normalizeDocument(json(R"({"children":[
      {"uid":"h0000001","type":"frame","enabled":false,"width":50,"height":50},
      {"uid":"s0000001","type":"frame","x":5000,"y":300,"width":960,"height":480,"fill":"#22c55e"}]})"));
  auto png = documentThumbnail(r, doc, Libraries{}, Value(Object{}), 480);
  ASSERT_TRUE(png.ok()) << png.error();
  auto info = media::probeImage(*png);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 480);
  EXPECT_EQ(info->height, 240);
  // The canvas's own scene is back.
  ASSERT_EQ(r.rootCount(), 1u);
  EXPECT_EQ(r.roots()[0]["uid"].asString(), "k0000001");
  // A document with nothing visible still gives the scene back.
  auto none = documentThumbnail(r, normalizeDocument(json(R"({"children":[]})")), Libraries{},
                                Value(Object{}));
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(r.rootCount(), 1u);
}

TEST(FileNames, RepeatsGetANumber) {
  // Names are taken in order. The second "A" becomes "A 2" and the third "A 3", so the input's own
  // "A 2", now already taken, becomes "A 2 2".
  EXPECT_EQ(uniqueNames({"A", "B", "A", "A", "A 2"}),
            (std::vector<std::string>{"A", "B", "A 2", "A 3", "A 2 2"}));
}

}  // namespace
}  // namespace vexa::exporting
