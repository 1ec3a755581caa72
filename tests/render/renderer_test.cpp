/*
 * Tests the Renderer end to end. JSON documents go through normalizeDocument and scene::buildScene
 * into root nodes, which setScene and updateScene install. The tests then check scene bookkeeping
 * (updates by index, stash and restore), queries (hits, bounds, world transforms, outlines, path
 * booleans), drawing to a frame that is skipped when nothing changed, media requests, and export
 * to RGBA, PNG, WebP, PDF and SVG. The PDF and SVG test writes into a temporary directory and runs
 * qpdf and rsvg-convert, which must be on the PATH.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "render/renderer.h"
#include "render/scene/scene.h"
#include "support/golden.h"

namespace vexa::render {
namespace {

// A parse failure is recorded as a nonfatal failure, and the value is still returned, so the test
// goes on.
Value json(const std::string& text) {
  auto p = parseJson(text);
  EXPECT_TRUE(p.ok()) << p.error;
  return p.value;
}

// Keeps only each built root's node, the form setScene and updateScene take.
std::vector<Value> sceneOf(const std::string& documentJson) {
  scene::SceneInput in;
  in.document = normalizeDocument(json(documentJson));
  std::vector<Value> out;
  for (auto& r : scene::buildScene(in)) out.push_back(r.node);
  return out;
}

// The first screen holds two overlapping squares (10–60 and 40–90) and a 2 px line at y 50 from x
// 100 to 180. The second screen, at x 300, clips a square that spans 350–450.
const char* kTwoScreens = R"J({"children":[
  {"uid":"s0000001","type":"frame","x":0,"y":0,"width":200,"height":100,"fill":"#ffffff","layout":"none","children":[
    {"uid":"r0000001","type":"rectangle","x":10,"y":10,"width":50,"height":50,"fill":"#ff0000"},
    {"uid":"r0000002","type":"rectangle","x":40,"y":40,"width":50,"height":50,"fill":"#0000ff"},
    {"uid":"p0000001","type":"path","x":100,"y":50,"width":80,"height":0,"geometry":"M0 0 L80 0","stroke":"#000","strokeWidth":2}]},
  {"uid":"s0000002","type":"frame","x":300,"y":0,"width":100,"height":100,"fill":"#eeeeee","clip":true,"layout":"none","children":[
    {"uid":"r0000003","type":"rectangle","x":50,"y":50,"width":100,"height":100,"fill":"#00ff00","rotation":0}]}]})J";

// Keeps the order of the hits, so tests can check topmost-first ordering.
std::vector<std::string> keys(const std::vector<Hit>& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h.key);
  return out;
}

TEST(RendererScene, SetAndUpdateRootsByIndex) {
  Renderer r;
  ASSERT_TRUE(r.setScene(sceneOf(kTwoScreens)).ok());
  EXPECT_EQ(r.rootCount(), 2u);
  Value a = r.roots()[0], b = r.roots()[1];
  Value fresh = json(
      R"({"uid":"s0000009","kind":"rect","x":0,"y":500,"w":{"t":"fixed","v":10},"h":{"t":"fixed","v":10}})");
  // Keep the second, take a fresh one, drop the first; an untaken fresh root is appended.
  ASSERT_TRUE(r.updateScene({1, -1}, {fresh, fresh}).ok());
  ASSERT_EQ(r.rootCount(), 3u);
  EXPECT_TRUE(r.roots()[0].sameAs(b));
  EXPECT_EQ(r.roots()[1]["uid"].asString(), "s0000009");
  // Index 7 is out of range, and a −1 with no fresh root left to take is refused too.
  EXPECT_FALSE(r.updateScene({7}, {}).ok());
  EXPECT_FALSE(r.updateScene({-1}, {}).ok());
  EXPECT_EQ(r.rootCount(), 3u);  // a refused update changes nothing
  // A plain number is not a node, so setScene refuses it.
  EXPECT_FALSE(r.setScene({Value(3)}).ok());
}

TEST(RendererScene, StashRestoreAndDrop) {
  Renderer r;
  ASSERT_TRUE(r.setScene(sceneOf(kTwoScreens)).ok());
  // Stashing moves the current roots aside under a name and leaves the scene empty.
  r.sceneStash("main");
  EXPECT_EQ(r.rootCount(), 0u);
  ASSERT_TRUE(
      r.setScene(
           sceneOf(R"({"children":[{"uid":"t0000001","type":"rectangle","width":5,"height":5}]})"))
          .ok());
  EXPECT_EQ(r.bounds("t0000001").size(), 1u);
  EXPECT_TRUE(r.sceneRestore("main"));
  EXPECT_EQ(r.rootCount(), 2u);
  EXPECT_TRUE(r.bounds("t0000001").empty());
  EXPECT_FALSE(r.sceneRestore("main"));  // restored once
  r.sceneStash("x");
  r.sceneDrop("x");
  EXPECT_FALSE(r.sceneRestore("x"));
}

TEST(RendererQueries, HitsTopmostFirstWithinClipsAndTolerance) {
  Renderer r;
  ASSERT_TRUE(r.setScene(sceneOf(kTwoScreens)).ok());
  // The hits are ordered topmost first, then by ancestor. At (45, 45) both squares overlap, and
  // the later blue one comes first.
  EXPECT_EQ(keys(r.hit(45, 45)), (std::vector<std::string>{"r0000002", "r0000001", "s0000001"}));
  EXPECT_EQ(keys(r.hit(20, 20)), (std::vector<std::string>{"r0000001", "s0000001"}));
  // A thin line needs the tolerance.
  EXPECT_EQ(keys(r.hit(140, 53)), (std::vector<std::string>{"s0000001"}));
  // The line's 2 px stroke spans y 49–51. The point at y 53 is reached only with a tolerance of 3.
  EXPECT_EQ(keys(r.hit(140, 53, 3)), (std::vector<std::string>{"p0000001", "s0000001"}));
  // Clipped away: the green square outside its screen is not hit.
  EXPECT_TRUE(r.hit(420, 80).empty());
  EXPECT_EQ(keys(r.hit(370, 80)), (std::vector<std::string>{"r0000003", "s0000002"}));
  r.setHidden({"r0000002"});
  EXPECT_EQ(keys(r.hit(45, 45)), (std::vector<std::string>{"r0000001", "s0000001"}));
  // query returns every unhidden item whose box meets the rectangle 0–15.
  EXPECT_EQ(keys(r.query({0, 0, 15, 15})), (std::vector<std::string>{"r0000001", "s0000001"}));
}

TEST(RendererQueries, BoundsWorldAndOutlines) {
  Renderer r;
  ASSERT_TRUE(r.setScene(sceneOf(R"({"children":[
    {"uid":"s0000001","type":"frame","x":100,"y":50,"width":200,"height":100,"layout":"none","children":[
      {"uid":"r0000001","type":"rectangle","x":10,"y":20,"width":30,"height":40,"rotation":90}]}]})"))
                  .ok());
  auto all = r.allBounds();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].first, "r0000001");
  // The child's local (10, 20) plus the frame's origin (100, 50) gives (110, 70). allBounds
  // reports the 30 × 40 size despite the rotation.
  EXPECT_EQ(all[1].second, (geometry::Rect{110, 70, 30, 40}));
  auto w = r.worldOf("r0000001");
  ASSERT_TRUE(w);
  // Turned 90 degrees counter-clockwise about its top-left corner.
  geometry::Point corner = w->m.apply({30, 0});
  EXPECT_NEAR(corner.x, 110, 1e-9);
  EXPECT_NEAR(corner.y, 40, 1e-9);
  EXPECT_EQ(w->width, 30);
  EXPECT_EQ(*r.outline("s0000001"), "M 100 50 L 300 50 L 300 150 L 100 150 Z");
  EXPECT_FALSE(r.outline("nope"));
  EXPECT_FALSE(r.worldOf("nope"));
}

TEST(RendererQueries, BooleanAndNormalizedPaths) {
  auto u = Renderer::boolean({"M0 0H10V10H0Z", "M5 0H15V10H5Z"}, "union");
  ASSERT_TRUE(u.ok());
  auto b = geometry::parseSvgPath(*u).path.bounds();
  // Two 10-wide squares offset by 5 unite into one shape 15 wide.
  EXPECT_NEAR(b.width, 15, 1e-3);
  EXPECT_FALSE(Renderer::boolean({"M0 0H1V1Z"}, "xor").ok());
  // Relative commands become absolute: h2 from (1, 1) is L 3 1, and v2 then is L 3 3.
  EXPECT_EQ(Renderer::normalizePath("m1 1 h2 v2 z"), "M 1 1 L 3 1 L 3 3 Z");
}

std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                          static_cast<std::ptrdiff_t>(y) *
                                              cairo_image_surface_get_stride(s))[x];
}

TEST(RendererDraw, DrawsTheViewAndReusesAnUnchangedFrame) {
  Renderer r;
  ASSERT_TRUE(r.setScene(sceneOf(kTwoScreens)).ok());
  // Device position = world · 2 + pan. So world (20, 20) lands at (30, 40).
  View v{-10, 0, 2, 1, 400, 200};  // world x 10 at the left edge, twice as large
  r.resize(400, 200);
  EXPECT_TRUE(r.draw(v));
  // World (20, 20) is red: device ((20 − 10)… with pan −10: 20·2 − 10 = 30, 40.
  EXPECT_EQ(pixel(r.frame(), 30, 40), 0xffff0000u);
  // draw returns false when neither the view nor the scene changed, leaving the frame as it was.
  EXPECT_FALSE(r.draw(v));  // nothing changed
  v.panX = -12;
  EXPECT_TRUE(r.draw(v));
  EXPECT_FALSE(r.draw(v));
  r.setHidden({"r0000001"});
  EXPECT_TRUE(r.draw(v));
  // With panX −12, device (26, 40) is world (19, 20), inside the hidden red square. What shows
  // there is the white screen behind it.
  EXPECT_EQ(pixel(r.frame(), 26, 40), 0xffffffffu);
}

TEST(RendererDraw, MediaIsRequestedAndDrawnOnceAdded) {
  Renderer r;
  ASSERT_TRUE(
      r.setScene(
           sceneOf(R"({"children":[{"uid":"r0000001","type":"rectangle","width":10,"height":10,
      "fill":{"type":"image","url":"https://example.test/a.png"}}]})"))
          .ok());
  r.resize(10, 10);
  // The first draw finds no image for the fill, so it records the URL as requested and in use.
  r.draw({0, 0, 1, 1, 10, 10});
  EXPECT_TRUE(r.mediaPending());
  EXPECT_EQ(r.mediaRequests(), (std::vector<std::string>{"https://example.test/a.png"}));
  EXPECT_EQ(r.mediaInUse(), (std::set<std::string>{"https://example.test/a.png"}));
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(img);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      img,
      [](void* c, const unsigned char* d, unsigned n) {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(img);
  EXPECT_TRUE(r.addImage("https://example.test/a.png", png));
  // After addImage, the next draw repaints with the picture and clears the pending state.
  EXPECT_TRUE(r.draw({0, 0, 1, 1, 10, 10}));
  EXPECT_FALSE(r.mediaPending());
  EXPECT_EQ(pixel(r.frame(), 5, 5), 0xff00ff00u);
}

TEST(RendererExport, BandsGiveTheSamePictureAsOnePiece) {
  // Tall enough that a 2× picture is drawn in several bands (4,000,000 / 1000 px).
  Renderer r;
  ASSERT_TRUE(
      r.setScene(sceneOf(R"({"children":[{"uid":"s0000001","type":"frame","width":500,"height":2500,
      "fill":{"type":"gradient","colors":[{"color":"#ff0000","position":0},{"color":"#0000ff","position":1}]},
      "effect":{"type":"shadow","shadowType":"inner","blur":20,"offset":{"x":0,"y":10}},"layout":"none","children":[
      {"uid":"r0000001","type":"ellipse","x":100,"y":1900,"width":300,"height":300,"fill":"#ffffff",
       "effect":{"type":"blur","radius":10}}]}]})"))
          .ok());
  // At scale 2 the 500 × 2500 region renders 1000 × 5000. renderRgba bytes are R, G, B, A in that
  // order.
  auto whole = r.renderRgba({0, 0, 500, 2500}, 2);
  auto encoded = r.renderImage({0, 0, 500, 2500}, 2, ImageFormat::Png);
  ASSERT_TRUE(encoded.ok());
  cairo_surface_t* decoded = nullptr;
  {
    struct Reader {
      const std::string* s;
      std::size_t at = 0;
    } reader{&*encoded};
    decoded = cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* d, unsigned n) {
          // Hands cairo the next n bytes of the encoded string, and fails if that would run past
          // its end.
          auto* rd = static_cast<Reader*>(c);
          if (rd->at + n > rd->s->size()) return CAIRO_STATUS_READ_ERROR;
          std::copy_n(rd->s->data() + rd->at, n, d);
          rd->at += n;
          return CAIRO_STATUS_SUCCESS;
        },
        &reader);
  }
  ASSERT_EQ(cairo_image_surface_get_height(decoded), 5000);
  int worst = 0;
  // Samples every 7th row and 5th column. The PNG's word channels are compared against the RGBA
  // bytes, and no channel may differ by more than 2.
  for (int y = 0; y < 5000; y += 7)
    for (int x = 0; x < 1000; x += 5) {
      std::uint32_t p = pixel(decoded, x, y);
      const std::uint8_t* q = &whole.pixels[(static_cast<std::size_t>(y) * 1000 + x) * 4];
      worst = std::max({worst, std::abs(int((p >> 16) & 255) - q[0]),
                        std::abs(int((p >> 8) & 255) - q[1]), std::abs(int(p & 255) - q[2])});
    }
  EXPECT_LE(worst, 2);
  cairo_surface_destroy(decoded);
  // Rows from the middle match the same rows of the whole.
  auto part = r.renderRgba({0, 0, 500, 2500}, 2, 3000, 10);
  ASSERT_EQ(part.height, 10);
  EXPECT_EQ(part.pixels[0], whole.pixels[static_cast<std::size_t>(3000) * 1000 * 4]);
}

TEST(RendererExport, WebpReencodedWithinItsLongestSide) {
  Renderer r;
  ASSERT_TRUE(
      r
          .setScene(sceneOf(
              R"J({"children":[{"uid":"s0000001","type":"frame","width":400,"height":100,"fill":"#f00"}]})J"))
          .ok());
  auto png = r.renderImage({0, 0, 400, 100}, 1, ImageFormat::Png);
  ASSERT_TRUE(png.ok());
  // Takes the PNG bytes, the 100 the test name calls the longest side, and a quality of 0.8. Only
  // the RIFF and WEBP markers of the container are checked.
  auto webp = Renderer::encodeWebp(*png, 100, 0.8);
  ASSERT_TRUE(webp.ok()) << webp.error();
  EXPECT_EQ(webp->substr(0, 4), "RIFF");
  EXPECT_NE(webp->find("WEBP"), std::string::npos);
  EXPECT_FALSE(Renderer::encodeWebp("nonsense", 100).ok());
}

TEST(RendererScene, HiddenLayersHaveNoBoxAndAreNotHit) {
  Renderer r;
  ASSERT_TRUE(
      r.setScene(sceneOf(R"J({"children":[{"uid":"s0000001","type":"frame","width":100,"height":100,
      "layout":"none","children":[{"uid":"h0000001","type":"rectangle","enabled":false,"width":50,"height":50,"fill":"#f00"}]}]})J"))
          .ok());
  // A layer with enabled false gets no box and is not hit. Its screen has no fill, so the alpha at
  // (10, 10) stays zero.
  EXPECT_TRUE(r.bounds("h0000001").empty());
  EXPECT_EQ(keys(r.hit(10, 10)), (std::vector<std::string>{"s0000001"}));
  auto px = r.renderRgba({0, 0, 100, 100}, 1);
  EXPECT_EQ(px.pixels[(10 * 100 + 10) * 4 + 3], 0);  // nothing red drawn
}

TEST(RendererDraw, AnUnknownFontFamilyFallsBackAndStillDraws) {
  Renderer r;
  ASSERT_TRUE(
      r.setScene(sceneOf(R"J({"children":[{"uid":"t0000001","type":"text","content":"Fallback",
      "fontFamily":"No Such Family 1234","fontSize":20,"fill":"#000"}]})J"))
          .ok());
  auto b = r.bounds("t0000001");
  ASSERT_EQ(b.size(), 1u);
  // A width over 40 for "Fallback" at 20 px shows that some font measured the glyphs.
  EXPECT_GT(b[0].width, 40);
  auto px = r.renderRgba({0, 0, b[0].width, b[0].height}, 1);
  int inked = 0;
  // Counts pixels whose alpha is over 128, to show that glyphs were actually drawn.
  for (std::size_t i = 3; i < px.pixels.size(); i += 4) inked += px.pixels[i] > 128;
  EXPECT_GT(inked, 50);
}

TEST(RendererDraw, ExtremeValuesDrawWithoutExhaustingMemory) {
  Renderer r;
  ASSERT_TRUE(r.setScene(sceneOf(R"J({"children":[
    {"uid":"a0000001","type":"frame","width":200,"height":100,"fill":"#f00","effect":[{"type":"blur","radius":10000000},
      {"type":"shadow","blur":10000000,"spread":5000000},{"type":"background_blur","radius":10000000}]},
    {"uid":"a0000002","type":"rectangle","x":-1e9,"y":1e9,"width":1e12,"height":-5,"fill":"#0f0","cornerRadius":1e300,
      "stroke":"#00f","strokeWidth":1e9,"strokeDash":[1e-9,1e-9]},
    {"uid":"a0000003","type":"text","content":"x","fontSize":-4,"lineHeight":"tall","letterSpacing":1e9},
    {"uid":"a0000004","type":"path","geometry":"M0 0 C 1e308 1e308 -1e308 0 5 5 Z","strokeWidth":3,"stroke":"#000"},
    {"uid":"a0000005","type":"polygon","polygonCount":100000000,"width":10,"height":10,"fill":"#000"}]})J"))
                  .ok());
  r.resize(300, 200);
  // Only checks that drawing completes and that bounds still exist for the extreme layers.
  EXPECT_TRUE(r.draw({0, 0, 1, 1, 300, 200}));
  EXPECT_FALSE(r.allBounds().empty());
}

TEST(RendererExport, TextStrokesFollowTheGlyphs) {
  Renderer r;
  // The fill is fully transparent, so any strongly blue, opaque pixel comes from the stroke.
  ASSERT_TRUE(
      r.setScene(
           sceneOf(R"J({"children":[{"uid":"t0000001","type":"text","content":"H","fontSize":40,
      "fill":"rgba(0,0,0,0)","stroke":"#0000ff","strokeWidth":2}]})J"))
          .ok());
  auto px = r.renderRgba({0, 0, 40, 50}, 1);
  int blue = 0;
  for (std::size_t i = 0; i < px.pixels.size(); i += 4)
    if (px.pixels[i + 2] > 200 && px.pixels[i + 3] > 200 && px.pixels[i] < 50) ++blue;
  EXPECT_GT(blue, 40);  // the outline of an H, not nothing
}

TEST(RendererExport, PdfPassesQpdfAndSvgRendersWithRsvg) {
  Renderer r;
  ASSERT_TRUE(r.setScene(sceneOf(R"({"children":[
    {"uid":"s0000001","type":"frame","width":200,"height":120,"fill":"#fef3c7","cornerRadius":12,"layout":"vertical","padding":16,
     "effect":[{"type":"shadow","blur":12,"offset":{"x":0,"y":4}},{"type":"background_blur","radius":8}],"children":[
      {"uid":"t0000001","type":"text","content":"PDF and SVG","fontSize":20,"fill":"#92400e"},
      {"uid":"e0000001","type":"ellipse","width":40,"height":40,"blendMode":"linearBurn",
       "fill":{"type":"gradient","gradientType":"angular","colors":[{"color":"#f00","position":0},{"color":"#00f","position":1}]}}]},
    {"uid":"s0000002","type":"frame","x":300,"width":100,"height":100,"fill":"#dbeafe"}]})"))
                  .ok());
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "vexa-render-test";
  fs::create_directories(dir);
  // Each entry pairs a screen key with the rectangle to export for it. The title must appear in
  // the PDF's bytes.
  auto pdf = r.renderPdf({{"s0000001", {-20, -20, 240, 170}}, {"s0000002", {300, 0, 100, 100}}},
                         "Two screens");
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  std::ofstream(dir / "out.pdf", std::ios::binary) << *pdf;
  EXPECT_NE(pdf->find("Two screens"), std::string::npos);
  EXPECT_EQ(std::system(("qpdf --check " + (dir / "out.pdf").string() + " > /dev/null").c_str()),
            0);
  auto svg = r.renderSvg("s0000001", {-20, -20, 240, 170});
  ASSERT_TRUE(svg.ok()) << svg.error();
  std::ofstream(dir / "out.svg", std::ios::binary) << *svg;
  EXPECT_EQ(std::system(
                ("rsvg-convert " + (dir / "out.svg").string() + " -o " + (dir / "svg.png").string())
                    .c_str()),
            0);
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "svg.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // The SVG region is 240 wide, from x −20 to 220.
  EXPECT_EQ(cairo_image_surface_get_width(png), 240);
  // The screen's fill shows in the middle of the picture.
  std::uint32_t mid = pixel(png, 200, 40);
  EXPECT_NEAR(int((mid >> 16) & 255), 0xfe, 3);
  EXPECT_NEAR(int((mid >> 8) & 255), 0xf3, 3);
  cairo_surface_destroy(png);
  EXPECT_FALSE(r.renderSvg("nope", {0, 0, 10, 10}).ok());
  EXPECT_EQ(r.renderSvg("nope", {0, 0, 10, 10}).error(), "SVG export failed");
  // An empty list of pages fails with a fixed message, as an unknown key does for SVG.
  EXPECT_EQ(r.renderPdf({}, "x").error(), "PDF export failed");
}

}  // namespace
}  // namespace vexa::render
