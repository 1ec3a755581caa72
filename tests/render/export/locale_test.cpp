// A window opened by GTK takes the process locale from the environment, and a
// German one writes and reads "0,5" in the C library. Saving, opening and
// drawing must not notice: the same design gives the same file bytes and the
// same pixels under it as under the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "base/value.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "render/export/export.h"
#include "render/scene/scene.h"

namespace vexa {
namespace {

// Fractions everywhere a number is written, read or drawn: positions, sizes,
// opacities, colours in rgba and hsl forms, gradient stops, path data, text
// metrics, radii, dashes, shadows, rotations and token values.
// clang-format off
constexpr const char* kDesign = R"json({
  "variables": {"gap": {"type": "number", "value": 6.5},
                "ink": {"type": "color", "value": "rgba(10, 20, 30, 0.75)"}},
  "children": [{
    "uid": "s0000001", "type": "frame", "name": "Screen", "width": 320.5, "height": 240.25,
    "layout": "vertical", "gap": "$gap", "padding": [8.5, 12.25], "fill": "hsl(210, 40%, 96.5%)",
    "children": [
      {"uid": "r0000001", "type": "rectangle", "width": 120.5, "height": 40.75,
       "cornerRadius": [4.5, 0, 10.25, 0], "opacity": 0.85, "rotation": 7.5,
       "fill": {"type": "gradient", "rotation": 92.5, "colors": [
         {"color": "#ff0000", "position": 0.125}, {"color": "rgba(0,0,255,0.5)", "position": 0.875}]},
       "stroke": "#333333", "strokeWidth": 1.5, "strokeDash": [2.5, 1.25],
       "effect": {"type": "shadow", "offset": {"x": 0.5, "y": 2.5}, "blur": 3.5, "spread": 0.5,
                  "color": "#0000004d"}},
      {"uid": "t0000001", "type": "text", "content": "Grüße 0.5", "fontSize": 13.5,
       "letterSpacing": 0.35, "lineHeight": 1.45, "fill": "$ink", "fontWeight": "600"},
      {"uid": "p0000001", "type": "path", "width": 40.5, "height": 30.5,
       "geometry": "M0.5 0.5 L40.25 15.75 L0.5 30.5 Z", "viewBox": [0, 0, 40.5, 30.5],
       "fill": "#2a9d8f"},
      {"uid": "e0000001", "type": "ellipse", "width": 30.5, "height": 30.5,
       "innerRadius": 0.45, "startAngle": 12.5, "sweepAngle": 270.5, "fill": "#e76f51"}
    ]}]
})json";
// clang-format on

struct Outcome {
  std::string saved;    // the .vexa bytes of the design
  std::string resaved;  // the bytes after opening those and saving again
  std::string model;    // the opened model as JSON
  std::string pixels;   // the screen drawn as PNG
};

Outcome saveOpenAndDraw() {
  Outcome out;
  JsonParse parsed = parseJson(kDesign);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  Value doc = normalizeDocument(parsed.value).with("documentId", "k7m2p9q4");
  Libraries none;
  file::VexaFiles files;
  auto saved = files.saveDocument(doc, none, "/nowhere/locale.vexa");
  EXPECT_TRUE(saved.ok()) << saved.error();
  if (!saved.ok()) return out;
  out.saved = saved->bytes;

  file::VexaFiles again;
  auto opened = again.openDocument("/nowhere/locale.vexa", out.saved);
  EXPECT_TRUE(opened.ok()) << opened.error();
  if (!opened.ok()) return out;
  out.model = toJson(opened->doc);
  auto resaved = again.saveDocument(opened->doc, none, "/nowhere/again.vexa");
  EXPECT_TRUE(resaved.ok()) << resaved.error();
  if (resaved.ok()) out.resaved = resaved->bytes;

  scene::SceneInput in;
  in.document = opened->doc;
  in.tokens = scene::documentTokens(opened->doc, none, Value());
  std::vector<Value> roots;
  for (auto& root : scene::buildScene(in)) roots.push_back(root.node);
  render::Renderer renderer;
  EXPECT_TRUE(renderer.setScene(roots).ok());
  auto image = exporting::exportImage(renderer, "s0000001", exporting::ImageOptions{});
  EXPECT_TRUE(image.ok()) << image.error();
  if (image.ok()) out.pixels = image->bytes;
  return out;
}

class UnderLocale {
 public:
  explicit UnderLocale(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~UnderLocale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

TEST(Locale, ACommaDecimalLocaleChangesNoByteAndNoPixel) {
  Outcome plain;
  {
    UnderLocale c("C");
    ASSERT_TRUE(c.ok());
    plain = saveOpenAndDraw();
  }
  ASSERT_FALSE(plain.saved.empty());
  ASSERT_FALSE(plain.pixels.empty());

  Outcome german;
  {
    // The set-up installs every locale (locales-all), so this one is there.
    UnderLocale de("de_DE.UTF-8");
    ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is not installed";
    // The C library really does use a comma now, or the test proves nothing.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    ASSERT_STREQ(text, "0,5");
    german = saveOpenAndDraw();
  }
  EXPECT_EQ(german.saved, plain.saved);
  EXPECT_EQ(german.resaved, plain.resaved);
  EXPECT_EQ(german.model, plain.model);
  EXPECT_EQ(german.pixels, plain.pixels);
  // The fractions came through the round trip as numbers, not cut at a comma.
  EXPECT_NE(plain.model.find("13.5"), std::string::npos);
  EXPECT_NE(plain.model.find("0.875"), std::string::npos);
}

}  // namespace
}  // namespace vexa
