// The design-system sheet of a fixture document drawn by the renderer,
// against its reference picture (golden/sheet.png).
#include <gtest/gtest.h>

#include <cairo.h>

#include "../../render/support/golden.h"
#include "base/value.h"
#include "document/document.h"
#include "editor/checks/checks.h"
#include "render/renderer.h"
#include "render/scene/scene.h"

namespace vexa::checks {
namespace {

// Colours with a light and a dark value, a family, a type scale, spacing,
// radii, icon sizes and two shadow levels.
const char* kDocument = R"({"version":"3.0","themes":{"mode":["light","dark"]},"children":[],
  "variables":{
    "color.brand-500":{"type":"color","value":"#4f46e5"},
    "color.brand-600":{"type":"color","value":"#4338ca"},
    "surface":{"type":"color","value":[{"value":"#ffffff"},{"value":"#18181b","theme":{"mode":"dark"}}]},
    "ink":{"type":"color","value":[{"value":"#18181b"},{"value":"#fafafa","theme":{"mode":"dark"}}]},
    "font.family.1":{"type":"string","value":"Inter"},
    "font.weight.1":{"type":"number","value":400},
    "font.weight.2":{"type":"number","value":700},
    "font-size.1":{"type":"number","value":12},
    "font-size.2":{"type":"number","value":16},
    "font-size.3":{"type":"number","value":40},
    "space.1":{"type":"number","value":8},
    "space.2":{"type":"number","value":16},
    "space.3":{"type":"number","value":32},
    "radius.1":{"type":"number","value":4},
    "radius.2":{"type":"number","value":12},
    "icon-size.1":{"type":"number","value":16},
    "icon-size.2":{"type":"number","value":24},
    "shadow.1.y":{"type":"number","value":2},
    "shadow.1.blur":{"type":"number","value":6},
    "shadow.2.y":{"type":"number","value":12},
    "shadow.2.blur":{"type":"number","value":32}}})";

// The sheet is built from kDocument, placed as the document's only child, rendered over its own
// bounds, and compared pixel by pixel with the stored reference picture.
TEST(SheetPicture, MatchesReferencePicture) {
  Value doc = parseJson(kDocument).value;
  Value sheet = designSystemSheet(doc, Libraries{});
  // The document is normalized after the sheet is inserted, and the scene is built from that
  // result.
  doc = normalizeDocument(doc.with("children", Value::array({sheet})));
  scene::SceneInput in;
  in.document = doc;
  // Variable references in the sheet resolve through tokens made for the theme that defaultTheme
  // picks for this document.
  in.tokens = scene::documentTokens(doc, Libraries{}, defaultTheme(doc, Libraries{}));
  std::vector<Value> roots;
  for (auto& r : scene::buildScene(in)) roots.push_back(r.node);
  render::Renderer renderer;
  ASSERT_TRUE(renderer.setScene(roots).ok());
  // The sheet is looked up by its uid. Exactly one box must match, and it must have the sheet's
  // width of 1280.
  auto boxes = renderer.bounds(sheet["uid"].asString());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].width, 1280);
  auto rgba = renderer.renderRgba(boxes[0], 1, 0, -1, true);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rgba.width, rgba.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // The renderer's RGBA bytes are copied into the Cairo surface row by row. Rows are addressed by
  // the surface's stride rather than width times four, because Cairo may pad each row.
  for (int y = 0; y < rgba.height; ++y)
    for (int x = 0; x < rgba.width; ++x) {
      const std::uint8_t* p = &rgba.pixels[(static_cast<std::size_t>(y) * rgba.width + x) * 4];
      // Each pixel is written as one native-endian 32-bit word, with alpha forced to 0xff and red,
      // green and blue in bits 16, 8 and 0 as CAIRO_FORMAT_ARGB32 expects. The source alpha byte
      // p[3] is ignored.
      reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] =
          0xff000000u | (p[0] << 16) | (p[1] << 8) | p[2];
    }
  // Cairo must be told that its data was written directly before the surface is read for the
  // comparison.
  cairo_surface_mark_dirty(s);
  auto result = testing::compareWithGolden(s, "tests/editor/checks/golden", "sheet", 12, 0.01);
  cairo_surface_destroy(s);
  EXPECT_TRUE(result.ok) << result.message;
}

}  // namespace
}  // namespace vexa::checks
