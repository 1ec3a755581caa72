// Every paint, stroke, shape and effect the backend draws, each against a
// small reference picture (see tests/render/support/golden.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "draw_test_support.h"
#include "support/golden.h"

namespace vexa::draw {
namespace {

using testing::drawScene;

// One reference-picture case: the scene is drawn on a white canvas of width × height pixels and
// compared with the stored picture for name.
struct GoldenCase {
  // With '-' turned into '_', this also becomes the gtest parameter name, so it must be unique
  // among the cases.
  const char* name;
  int width, height;
  // Root layers are painted in list order, so later ones land on top; boxes are in canvas pixels
  // at scale 1.
  const char* scene;  // a JSON list of root layers with boxes
};

// A 4×3 image of coloured cells, so that placement and scaling show.
class CheckerMedia : public MediaSource {
 public:
  // Paints 10-pixel cells in a 4 by 3 grid on a 40×30 image. Its 4:3 shape differs from the 50×60
  // boxes in media-modes, so fill, contain and stretch give visibly different results.
  CheckerMedia() {
    image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
    cairo_t* cr = cairo_create(image_);
    // The colour index is (x + y) % 4. Each diagonal therefore repeats one colour, while
    // neighbours along a row or column always differ; cells (1, 0) and (0, 1) both take the second
    // colour.
    const double colors[4][3] = {
        {0.9, 0.2, 0.2}, {0.2, 0.6, 0.9}, {0.95, 0.8, 0.1}, {0.2, 0.7, 0.3}};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const double* c = colors[(x + y) % 4];
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        // Cell (x, y) covers pixels x·10 to x·10 + 10 across and y·10 to y·10 + 10 down.
        cairo_rectangle(cr, x * 10, y * 10, 10, 10);
        cairo_fill(cr);
      }
    cairo_destroy(cr);
  }
  // The image is owned here and freed along with the media object, so this object must outlive
  // every draw that uses it.
  ~CheckerMedia() override { cairo_surface_destroy(image_); }
  // Hands back the image without adding a reference, and only for the key asset:checker; any other
  // key gets null, as for media not yet loaded. The two size arguments are ignored.
  cairo_surface_t* image(const std::string& key, double, double) override {
    requested.push_back(key);
    return key == "asset:checker" ? image_ : nullptr;
  }
  // Every key asked for, in order, including those answered with null.
  std::vector<std::string> requested;

 private:
  cairo_surface_t* image_;
};

// Passed to compareWithGolden together with each case's name to locate the reference picture. The
// path is relative, so it resolves against the directory the tests run from.
const char* kFolder = "tests/render/draw/golden";

// Each case isolates one feature, often with variants side by side. For example, stroke-align
// draws the same 50-pixel square with an 8-wide inner, centre and outer stroke at x 15, 80 and
// 145, so the three bands can be compared in one picture. Every media paint uses asset:checker.
const GoldenCase kCases[] = {
    {"solid", 120, 80, R"J([
      {"kind":"rect","box":[10,10,100,60],"fills":["#3b82f6"],"radius":[12,12,12,12]},
      {"kind":"rect","box":[30,30,60,30],"fills":["rgba(255,0,0,0.5)","hsl(120, 100%, 25%)"]}])J"},
    {"linear", 120, 80, R"J([
      {"kind":"rect","box":[10,10,100,60],"fills":[{"type":"linear","x1":0,"y1":0.5,"x2":1,"y2":0.5,
        "stops":[[0,"#ff0000"],[0.5,"#ffff00"],[1,"#0000ff"]],"opacity":1}]}])J"},
    {"radial", 120, 80, R"J([
      {"kind":"rect","box":[10,10,100,60],"fills":[{"type":"radial","cx":0.5,"cy":0.5,"rx":0.5,"ry":0.5,
        "stops":[[0,"#ffffff"],[0.6,"#ef4444"],[1,"#1e293b"]],"opacity":1}]}])J"},
    {"diamond", 120, 80, R"J([
      {"kind":"rect","box":[10,10,100,60],"fills":[{"type":"diamond","cx":0.5,"cy":0.5,"rx":0.5,"ry":0.5,
        "stops":[[0,"#fde047"],[0.5,"#f97316"],[1,"#7c3aed"]],"opacity":1}]}])J"},
    {"conic", 100, 100, R"J([
      {"kind":"ellipse","box":[10,10,80,80],"fills":[{"type":"conic","cx":0.5,"cy":0.5,"angle":-1.5707963,
        "stops":[[0,"#ef4444"],[0.33,"#22c55e"],[0.66,"#3b82f6"],[1,"#ef4444"]],"opacity":1}]}])J"},
    {"gradient-opacity", 120, 80, R"J([
      {"kind":"rect","box":[0,30,120,20],"fills":["#111827"]},
      {"kind":"rect","box":[10,10,100,60],"fills":[{"type":"linear","x1":0,"y1":0,"x2":1,"y2":1,
        "stops":[[0,"#22c55e"],[1,"#a855f7"]],"opacity":0.5}]}])J"},
    {"media-modes", 300, 70, R"J([
      {"kind":"rect","box":[5,5,50,60],"strokes":["#999999"],"strokeWidth":1,
        "fills":[{"type":"media","key":"asset:checker","mode":"fill","opacity":1}]},
      {"kind":"rect","box":[65,5,50,60],"strokes":["#999999"],"strokeWidth":1,
        "fills":[{"type":"media","key":"asset:checker","mode":"contain","opacity":1}]},
      {"kind":"rect","box":[125,5,50,60],"strokes":["#999999"],"strokeWidth":1,
        "fills":[{"type":"media","key":"asset:checker","mode":"stretch","opacity":1}]},
      {"kind":"rect","box":[185,5,50,60],"strokes":["#999999"],"strokeWidth":1,
        "fills":[{"type":"media","key":"asset:checker","mode":"crop","crop":[0.25,0,0.5,0.66],"opacity":1}]},
      {"kind":"rect","box":[245,5,50,60],"strokes":["#999999"],"strokeWidth":1,
        "fills":[{"type":"media","key":"asset:checker","mode":"tile","scale":0.5,"opacity":1}]}])J"},
    {"media-adjust", 200, 70, R"J([
      {"kind":"rect","box":[5,5,60,60],"fills":["#000000",{"type":"media","key":"asset:checker","mode":"fill","opacity":0.5}]},
      {"kind":"rect","box":[70,5,60,60],"fills":[{"type":"media","key":"asset:checker","mode":"fill","opacity":1,
        "adjust":[0,0,-1,0,0]}]},
      {"kind":"rect","box":[135,5,60,60],"radius":[30,30,30,30],"fills":[{"type":"media","key":"asset:checker",
        "mode":"fill","opacity":1,"adjust":[0.5,0.3,0,0.5,0]}]}])J"},
    {"stroke-align", 210, 80, R"J([
      {"kind":"rect","box":[15,15,50,50],"fills":["#dbeafe"],"strokes":["#1d4ed8"],"strokeWidth":8,"strokeAlign":"inner"},
      {"kind":"rect","box":[80,15,50,50],"fills":["#dbeafe"],"strokes":["#1d4ed8"],"strokeWidth":8,"strokeAlign":"center"},
      {"kind":"rect","box":[145,15,50,50],"fills":["#dbeafe"],"strokes":["#1d4ed8"],"strokeWidth":8,"strokeAlign":"outer",
        "radius":[10,10,10,10]}])J"},
    {"stroke-caps-joins", 210, 80, R"J([
      {"kind":"path","box":[10,10,60,60],"strokes":["#0f172a"],"strokeWidth":8,
        "pathData":{"d":["M5 55 L30 5 L55 55"],"viewBox":[0,0,60,60],"cap":"butt","join":"miter"}},
      {"kind":"path","box":[75,10,60,60],"strokes":["#0f172a"],"strokeWidth":8,
        "pathData":{"d":["M5 55 L30 5 L55 55"],"viewBox":[0,0,60,60],"cap":"round","join":"round"}},
      {"kind":"path","box":[140,10,60,60],"strokes":["#0f172a"],"strokeWidth":8,
        "pathData":{"d":["M5 55 L30 5 L55 55"],"viewBox":[0,0,60,60],"cap":"square","join":"bevel"}}])J"},
    {"stroke-sides", 200, 80, R"J([
      {"kind":"rect","box":[15,15,70,50],"fills":["#fef3c7"],"strokes":["#b45309"],"strokeWidth":6,
        "strokeSides":[0,0,6,0],"strokeAlign":"inner"},
      {"kind":"frame","box":[110,15,70,50],"fills":["#fef3c7"],"strokes":["#b45309"],"strokeWidth":8,
        "strokeSides":[2,8,4,1],"strokeAlign":"inner","radius":[12,12,12,12]}])J"},
    {"stroke-dash", 200, 80, R"J([
      {"kind":"rect","box":[15,15,70,50],"strokes":["#7c3aed"],"strokeWidth":3,"strokeDash":[8,4],"radius":[8,8,8,8]},
      {"kind":"ellipse","box":[110,10,60,60],"strokes":["#db2777"],"strokeWidth":4,"strokeDash":[2,6]}])J"},
    {"stroke-gradient", 120, 80, R"J([
      {"kind":"rect","box":[15,15,90,50],"radius":[25,25,25,25],"strokeWidth":6,
        "strokes":[{"type":"linear","x1":0,"y1":0,"x2":1,"y2":0,"stops":[[0,"#06b6d4"],[1,"#e11d48"]],"opacity":1}]}])J"},
    {"corners", 200, 90, R"J([
      {"kind":"rect","box":[10,10,80,70],"fills":["#10b981"],"radius":[0,20,35,5]},
      {"kind":"frame","box":[110,10,80,70],"fills":["#10b981"],"radius":[100,100,100,100]}])J"},
    {"corner-smoothing", 200, 100, R"J([
      {"kind":"rect","box":[10,10,80,80],"fills":["#6366f1"],"radius":[24,24,24,24]},
      {"kind":"rect","box":[110,10,80,80],"fills":["#6366f1"],"radius":[24,24,24,24],"cornerSmoothing":1}])J"},
    {"shadow-outer", 200, 100, R"J([
      {"kind":"rect","box":[25,20,60,50],"fills":["#ffffff"],"radius":[8,8,8,8],
        "shadows":[{"x":0,"y":8,"blur":16,"spread":0,"color":"rgba(0,0,0,0.35)","inner":false}]},
      {"kind":"rect","box":[120,25,50,40],"fills":["rgba(59,130,246,0.3)"],
        "shadows":[{"x":6,"y":6,"blur":0,"spread":4,"color":"#f43f5e","inner":false}]}])J"},
    {"shadow-inner", 200, 90, R"J([
      {"kind":"rect","box":[15,15,70,60],"fills":["#e2e8f0"],"radius":[12,12,12,12],
        "shadows":[{"x":0,"y":6,"blur":10,"spread":0,"color":"rgba(0,0,0,0.5)","inner":true}]},
      {"kind":"ellipse","box":[115,15,60,60],"fills":["#fde68a"],
        "shadows":[{"x":-6,"y":-6,"blur":0,"spread":2,"color":"#b45309","inner":true}]}])J"},
    {"blur", 140, 90, R"J([
      {"kind":"frame","box":[20,20,100,50],"fills":["#f97316"],"blur":8,"children":[
        {"kind":"rect","box":[35,10,30,30],"fills":["#1e3a8a"]}]}])J"},
    {"background-blur", 140, 90, R"J([
      {"kind":"rect","box":[0,0,70,90],"fills":["#0ea5e9"]},
      {"kind":"rect","box":[70,0,70,90],"fills":["#facc15"]},
      {"kind":"ellipse","box":[55,10,30,30],"fills":["#dc2626"]},
      {"kind":"rect","box":[20,30,100,40],"fills":["rgba(255,255,255,0.3)"],"backgroundBlur":12,"radius":[10,10,10,10]}])J"},
    {"opacity", 140, 80, R"J([
      {"kind":"rect","box":[10,30,120,20],"fills":["#111827"]},
      {"kind":"frame","box":[20,10,60,60],"fills":["#ef4444"],"opacity":0.5,"children":[
        {"kind":"rect","box":[30,20,50,30],"fills":["#3b82f6"]}]}])J"},
    {"rotation-flip", 200, 100, R"J([
      {"kind":"rect","box":[40,20,60,30],"fills":["#14b8a6"],"rotation":30},
      {"kind":"path","box":[120,20,60,60],"fills":["#9333ea"],"flipX":true,
        "pathData":{"d":["M0 0 L60 30 L0 60 Z"],"viewBox":[0,0,60,60]}}])J"},
    {"clip", 150, 90, R"J([
      {"kind":"frame","box":[10,10,60,70],"fills":["#e0e7ff"],"clip":true,"radius":[16,16,16,16],"children":[
        {"kind":"ellipse","box":[20,20,70,70],"fills":["#4f46e5"]}]},
      {"kind":"frame","box":[80,10,60,70],"fills":["#e0e7ff"],"clip":false,"children":[
        {"kind":"ellipse","box":[20,20,70,70],"fills":["#4f46e5"]}]}])J"},
    {"masks", 270, 90, R"J([
      {"kind":"group","box":[5,5,80,80],"children":[
        {"kind":"ellipse","box":[0,0,80,80],"mask":true,"maskType":"alpha",
          "fills":[{"type":"linear","x1":0,"y1":0,"x2":1,"y2":0,"stops":[[0,"#000000"],[1,"rgba(0,0,0,0)"]],"opacity":1}]},
        {"kind":"rect","box":[0,0,80,80],"fills":["#e11d48"]}]},
      {"kind":"group","box":[95,5,80,80],"children":[
        {"kind":"rect","box":[0,0,80,80],"mask":true,"maskType":"luminance",
          "fills":[{"type":"linear","x1":0,"y1":0,"x2":0,"y2":1,"stops":[[0,"#ffffff"],[1,"#000000"]],"opacity":1}]},
        {"kind":"rect","box":[0,0,80,80],"fills":["#16a34a"]}]},
      {"kind":"group","box":[185,5,80,80],"children":[
        {"kind":"polygon","box":[0,0,80,80],"sides":5,"mask":true,"maskType":"outline","fills":["rgba(0,0,0,0.1)"]},
        {"kind":"rect","box":[0,0,80,40],"fills":["#2563eb"]},
        {"kind":"rect","box":[0,40,80,40],"fills":["#f59e0b"]}]}])J"},
    {"polygon", 200, 80, R"J([
      {"kind":"polygon","box":[10,10,60,60],"sides":3,"fills":["#0891b2"]},
      {"kind":"polygon","box":[75,10,60,60],"sides":6,"fills":["#0891b2"],"radius":[8,8,8,8]},
      {"kind":"polygon","box":[140,10,50,60],"sides":5,"strokes":["#0891b2"],"strokeWidth":3}])J"},
    {"ellipse-arcs", 270, 90, R"J([
      {"kind":"ellipse","box":[5,5,80,80],"fills":["#f43f5e"],"innerRadius":0.6},
      {"kind":"ellipse","box":[95,5,80,80],"fills":["#f43f5e"],"startAngle":-90,"sweepAngle":270},
      {"kind":"ellipse","box":[185,5,80,80],"fills":["#f43f5e"],"innerRadius":0.5,"startAngle":180,"sweepAngle":180,
        "strokes":["#881337"],"strokeWidth":2}])J"},
    {"path-markers", 200, 90, R"J([
      {"kind":"path","box":[10,10,180,30],"strokes":["#334155"],"strokeWidth":3,
        "pathData":{"d":["M10 15 L170 15"],"viewBox":[0,0,180,30],"markerStart":"circle","markerEnd":"arrow"}},
      {"kind":"path","box":[10,50,180,30],"strokes":["#334155"],"strokeWidth":3,
        "pathData":{"d":["M10 25 C60 -10 120 40 170 5"],"viewBox":[0,0,180,30],"markerStart":"diamond","markerEnd":"triangle"}}])J"},
    {"path-evenodd", 170, 80, R"J([
      {"kind":"path","box":[5,5,70,70],"fills":["#0d9488"],
        "pathData":{"d":["M0 0H70V70H0Z M20 20H50V50H20Z"],"viewBox":[0,0,70,70],"evenodd":false}},
      {"kind":"path","box":[90,5,70,70],"fills":["#0d9488"],
        "pathData":{"d":["M0 0H70V70H0Z M20 20H50V50H20Z"],"viewBox":[0,0,70,70],"evenodd":true}}])J"},
    {"path-viewbox", 170, 80, R"J([
      {"kind":"path","box":[5,5,160,70],"fills":["#fb923c"],"strokes":["#7c2d12"],"strokeWidth":2,
        "pathData":{"d":["M0 10 L10 0 L20 10 L10 20 Z"],"viewBox":[0,0,20,20]}}])J"},
    {"boolean", 270, 90, R"J([
      {"kind":"group","box":[5,5,80,80],"boolOp":"union","fills":["#2563eb"],"children":[
        {"kind":"rect","box":[0,0,50,50]},{"kind":"ellipse","box":[30,30,50,50]}]},
      {"kind":"group","box":[95,5,80,80],"boolOp":"subtract","fills":["#2563eb"],"children":[
        {"kind":"rect","box":[0,0,50,50]},{"kind":"ellipse","box":[30,30,50,50]}]},
      {"kind":"group","box":[185,5,80,80],"boolOp":"exclude","fills":["#2563eb"],"strokes":["#000000"],"strokeWidth":1,
        "children":[{"kind":"rect","box":[0,0,50,50]},{"kind":"ellipse","box":[30,30,50,50]}]}])J"},
    {"fill-blends", 120, 80, R"J([
      {"kind":"rect","box":[10,10,100,60],"fills":[
        {"type":"linear","x1":0,"y1":0,"x2":1,"y2":0,"stops":[[0,"#f43f5e"],[1,"#3b82f6"]],"opacity":1},
        {"type":"linear","x1":0,"y1":0,"x2":0,"y2":1,"stops":[[0,"#ffffff"],[1,"#000000"]],"opacity":1}],
        "fillBlends":["normal","multiply"]}])J"},
    {"reverse-z", 120, 80, R"J([
      {"kind":"frame","box":[10,10,100,60],"reverseZ":true,"children":[
        {"kind":"rect","box":[10,10,50,40],"fills":["#ef4444"]},
        {"kind":"rect","box":[40,20,50,40],"fills":["#3b82f6"]}]}])J"},
};

// A value-parameterised fixture; each kCases entry becomes one instance of
// MatchesReferencePicture.
class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesReferencePicture) {
  const GoldenCase& c = GetParam();
  // A fresh media source per case, so requested starts empty and the checker image lives only for
  // this draw.
  CheckerMedia media;
  PaintOptions options;
  options.media = &media;
  // Default drawScene arguments mean a white background and scale 1, so the picture is exactly
  // c.width × c.height pixels.
  cairo_surface_t* s = drawScene(c.scene, c.width, c.height, options);
  auto result = vexa::testing::compareWithGolden(s, kFolder, c.name);
  // The surface is freed before reporting; the result already holds everything the expectation
  // prints.
  cairo_surface_destroy(s);
  EXPECT_TRUE(result.ok) << result.message;
}

// gtest accepts only letters, digits and underscores in parameter names, so '-' becomes '_',
// turning "media-modes" into media_modes.
INSTANTIATE_TEST_SUITE_P(Draw, Golden, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
});

// All 18 blend modes: a strip of each mode over the same backdrop.
TEST(GoldenBlend, EveryBlendModeMatchesItsReference) {
  // Eighteen mode names; the loop below relies on this count being exactly 18.
  const char* modes[] = {"normal",     "darken",    "multiply",    "linearBurn", "colorBurn",
                         "light",      "screen",    "linearDodge", "colorDodge", "overlay",
                         "softLight",  "hardLight", "difference",  "exclusion",  "hue",
                         "saturation", "color",     "luminosity"};
  std::string scene = "[";
  // Cells are 50×50 in rows of six: mode i sits at x = (i % 6)·50, y = (i / 6)·50. So linearDodge
  // (i = 7) lands at (50, 50), and the 300×150 canvas holds three rows.
  for (int i = 0; i < 18; ++i) {
    int x = (i % 6) * 50, y = (i / 6) * 50;
    // A comma before every entry except the first keeps the JSON list valid.
    if (i) scene += ",";
    // Each frame's horizontal three-stop gradient is the backdrop. The inset 34-pixel ellipse
    // blends a vertical red-to-translucent-green gradient, so each mode is seen over dark, bright
    // and light backdrop and over partly clear source.
    scene +=
        R"J({"kind":"frame","box":[)J" + std::to_string(x) + "," + std::to_string(y) +
        R"J(,50,50],"fills":[{"type":"linear","x1":0,"y1":0,"x2":1,"y2":0,"stops":[[0,"#1e3a8a"],[0.5,"#f59e0b"],[1,"#e5e7eb"]],"opacity":1}],"children":[)J"
        R"J({"kind":"ellipse","box":[8,8,34,34],"blend":")J" +
        modes[i] +
        R"J(","fills":[{"type":"linear","x1":0,"y1":0,"x2":0,"y2":1,"stops":[[0,"#ef4444"],[1,"rgba(34,197,94,0.6)"]],"opacity":1}]}]})J";
  }
  scene += "]";
  // No media source is given; these scenes use only colours and gradients.
  cairo_surface_t* s = drawScene(scene, 300, 150);
  // All modes share the single reference picture blend-modes, so a change in any one mode fails
  // this test.
  auto result = vexa::testing::compareWithGolden(s, kFolder, "blend-modes");
  cairo_surface_destroy(s);
  EXPECT_TRUE(result.ok) << result.message;
}

}  // namespace
}  // namespace vexa::draw
