// Text, icons and the scene's own drawings (notes, script chips, the missing
// component box), from documents through the scene builder and the renderer,
// against reference pictures.
#include <gtest/gtest.h>

#include <cairo.h>

#include "render/renderer.h"
#include "render/scene/scene.h"
#include "support/golden.h"

namespace vexa::scene {
namespace {

// One reference picture. `name` is both the test name (after the hyphen swap in the name
// generator) and the reference file's name under tests/render/scene/golden. `width` and `height`
// give the area rendered from the origin, in document units. `children` is spliced into
// `{"children":...}`, so it must be a JSON array.
struct SceneCase {
  const char* name;
  int width, height;
  const char* children;  // the document's top-level nodes, as JSON
};

// In every case but the last, one top-level frame has exactly the case's width and height, so its
// white fill covers the whole rendered area. The last case has no frame: a note, a script chip and
// an instance whose `of` names no node in the document, which draws the missing-component box. In
// the icons case, the final heroicons icon names nothing in that library's table, so it draws the
// fallback square rather than a glyph.
const SceneCase kCases[] = {
    {"text-basic", 260, 120,
     R"J([{"uid":"s0000001","type":"frame","width":260,"height":120,"fill":"#ffffff",
      "layout":"vertical","padding":10,"gap":6,"children":[
      {"uid":"t0000001","type":"text","content":"Inter 24 bold","fontSize":24,"fontWeight":"700","fill":"#0f172a"},
      {"uid":"t0000002","type":"text","content":"Italic 16 in blue","fontSize":16,"fontStyle":"italic","fill":"#1d4ed8"},
      {"uid":"t0000003","type":"text","content":"uppercase, light","textCase":"upper","fontWeight":"300","fill":"#475569"},
      {"uid":"t0000004","type":"text","content":"title case (like-this) text","textCase":"title","fill":"#475569"}]}])J"},
    {"text-wrap-align", 260, 200,
     R"J([{"uid":"s0000001","type":"frame","width":260,"height":200,"fill":"#ffffff",
      "layout":"vertical","padding":10,"gap":8,"children":[
      {"uid":"t0000001","type":"text","content":"Left aligned text that wraps onto a second line.","textResize":"fixed-width","width":"fill","fill":"#111"},
      {"uid":"t0000002","type":"text","content":"Centred text that wraps onto a second line.","textResize":"fixed-width","width":"fill","textAlign":"center","fill":"#111"},
      {"uid":"t0000003","type":"text","content":"Right aligned text that wraps onto a second line.","textResize":"fixed-width","width":"fill","textAlign":"right","fill":"#111"},
      {"uid":"t0000004","type":"text","content":"Justified text that wraps onto a second line here.","textResize":"fixed-width","width":"fill","textAlign":"justify","fill":"#111"}]}])J"},
    {"text-decoration-spacing", 260, 150,
     R"J([{"uid":"s0000001","type":"frame","width":260,"height":150,"fill":"#ffffff",
      "layout":"vertical","padding":10,"gap":6,"children":[
      {"uid":"t0000001","type":"text","content":"Underlined","underline":true,"fontSize":16,"fill":"#111"},
      {"uid":"t0000002","type":"text","content":"Struck through","strikethrough":true,"fontSize":16,"fill":"#111"},
      {"uid":"t0000003","type":"text","content":"Wide letter spacing","letterSpacing":3,"fill":"#111"},
      {"uid":"t0000004","type":"text","content":"Line height 2\nsecond line","lineHeight":2,"fill":"#111"}]}])J"},
    {"text-lines-lists", 260, 200,
     R"J([{"uid":"s0000001","type":"frame","width":260,"height":200,"fill":"#ffffff",
      "layout":"vertical","padding":10,"gap":8,"children":[
      {"uid":"t0000001","type":"text","content":"At most two lines are shown and the rest of this text, which runs on to a third line, is cut away.",
       "textResize":"fixed-width","width":"fill","maxLines":2,"fill":"#111"},
      {"uid":"t0000002","type":"text","content":"Bullet one\nBullet two","listStyle":"bullet","fill":"#111"},
      {"uid":"t0000003","type":"text","content":"First\nSecond","listStyle":"number","fill":"#111"},
      {"uid":"t0000004","type":"text","content":"Paragraph\nspacing","paragraphSpacing":10,"fill":"#111"}]}])J"},
    {"text-spans-fills", 260, 120,
     R"J([{"uid":"s0000001","type":"frame","width":260,"height":120,"fill":"#ffffff",
      "layout":"vertical","padding":10,"gap":8,"children":[
      {"uid":"t0000001","type":"text","content":"Mixed runs here","fontSize":18,"fill":"#111",
       "spans":[{"text":"Mixed ","fontWeight":"700","fill":"#dc2626"},{"text":"runs ","fontSize":24,"fill":"#2563eb"},{"text":"here","fontStyle":"italic"}]},
      {"uid":"t0000002","type":"text","content":"Gradient text","fontSize":32,"fontWeight":"800",
       "fill":{"type":"gradient","rotation":90,"colors":[{"color":"#9333ea","position":0},{"color":"#f97316","position":1}]}}]}])J"},
    {"text-features-balance", 260, 150,
     R"J([{"uid":"s0000001","type":"frame","width":260,"height":150,"fill":"#ffffff",
      "layout":"vertical","padding":10,"gap":8,"children":[
      {"uid":"t0000001","type":"text","content":"1111 0000 (plain)","fontSize":16,"fill":"#111"},
      {"uid":"t0000002","type":"text","content":"1111 0000 (tnum, zero)","fontSize":16,"fill":"#111","fontFeatures":{"tnum":1,"zero":1}},
      {"uid":"t0000003","type":"text","content":"Balanced wrapping keeps the lines of this text even","textWrap":"balance",
       "textResize":"fixed-width","width":"fill","fontSize":14,"fill":"#111"}]}])J"},
    {"text-fixed-valign", 330, 100,
     R"J([{"uid":"s0000001","type":"frame","width":330,"height":100,"fill":"#ffffff",
      "layout":"horizontal","padding":10,"gap":10,"children":[
      {"uid":"t0000001","type":"text","content":"Top","textResize":"fixed","width":96,"height":80,"fill":"#111","textAlignVertical":"top"},
      {"uid":"t0000002","type":"text","content":"Middle","textResize":"fixed","width":96,"height":80,"fill":"#111","textAlignVertical":"middle","textAlign":"center"},
      {"uid":"t0000003","type":"text","content":"Bottom","textResize":"fixed","width":96,"height":80,"fill":"#111","textAlignVertical":"bottom","textAlign":"right"}]}])J"},
    {"text-on-path", 220, 120,
     R"J([{"uid":"s0000001","type":"frame","width":220,"height":120,"fill":"#ffffff","layout":"none","children":[
      {"uid":"t0000001","type":"text","content":"Text along a curve","fontSize":18,"fill":"#0f766e","x":10,"y":10,
       "textResize":"fixed","width":200,"height":100,"textPath":{"geometry":"M0 90 C60 0 140 0 200 90","viewBox":[0,0,200,100]}}]}])J"},
    {"icons", 300, 60,
     R"J([{"uid":"s0000001","type":"frame","width":300,"height":60,"fill":"#ffffff","layout":"horizontal",
      "padding":12,"gap":12,"alignItems":"center","children":[
      {"uid":"i0000001","type":"icon","icon":"house","fill":"#2563eb"},
      {"uid":"i0000002","type":"icon","icon":"alert-triangle","library":"feather","fill":"#2563eb","width":32,"height":32},
      {"uid":"i0000003","type":"icon","icon":"home","library":"Material Symbols Outlined","fill":"#16a34a"},
      {"uid":"i0000004","type":"icon","icon":"favorite","library":"Material Symbols Rounded","fill":"#e11d48","weight":700},
      {"uid":"i0000005","type":"icon","icon":"settings","library":"material-symbols-sharp","fill":"#111"},
      {"uid":"i0000006","type":"icon","icon":"house","library":"heroicons","fill":"#9333ea"},
      {"uid":"i0000007","type":"icon","icon":"house","library":"heroicons","fill":"#9333ea","weight":900},
      {"uid":"i0000008","type":"icon","icon":"no-such-icon","library":"heroicons","fill":"#64748b"}]}])J"},
    {"note-chip-missing", 420, 120, R"J([
      {"uid":"n0000001","type":"note","content":"A sticky note on the canvas, wrapping its text.","width":150,"x":10,"y":10},
      {"uid":"x0000001","type":"script","scriptUri":"scripts/chart.js","x":180,"y":10},
      {"uid":"u0000001","type":"instance","of":"gone0000","x":180,"y":60,"width":200,"height":50}])J"},
};

// The fixture holds no state; each case is self-contained and supplied through GetParam.
class SceneGolden : public ::testing::TestWithParam<SceneCase> {};

// Runs the same path an application would: JSON, then the normalised document, then scene roots,
// then the renderer's RGBA buffer, then a cairo surface handed to the golden comparer.
TEST_P(SceneGolden, MatchesReferencePicture) {
  const SceneCase& c = GetParam();
  // Wraps the case's array into a document object. A JSON syntax error stops the case at the
  // ASSERT below with the parser's message.
  auto doc = parseJson(std::string(R"({"children":)") + c.children + "}");
  ASSERT_TRUE(doc.ok()) << doc.error;
  SceneInput in;
  in.document = normalizeDocument(doc.value);
  // Only each root's node goes to the renderer. Any uid, media set or truncation flag the builder
  // returns is not used here.
  std::vector<Value> roots;
  for (auto& r : buildScene(in)) roots.push_back(r.node);
  render::Renderer renderer;
  // The scene has to be accepted before anything is rendered; a rejected scene ends the case
  // without writing a picture.
  ASSERT_TRUE(renderer.setScene(roots).ok());
  // The area starts at (0, 0) and spans the case's size. The remaining arguments are the same for
  // every case, so all references are made under one set of render settings.
  auto rgba = renderer.renderRgba({0, 0, double(c.width), double(c.height)}, 2, 0, -1, true);
  // The surface is sized from the returned buffer rather than from the case's width and height, so
  // the copy below cannot run past either buffer.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rgba.width, rgba.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  // A cairo row may be padded beyond width × 4 bytes, so each destination row starts at y × stride
  // rather than at y × width × 4.
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < rgba.height; ++y)
    for (int x = 0; x < rgba.width; ++x) {
      // The source is read as tightly packed 4-byte pixels in R, G, B, A order. For example, with
      // a width of 520, the pixel at (3, 1) starts at byte (520 + 3) × 4 = 2092.
      const std::uint8_t* p = &rgba.pixels[(static_cast<std::size_t>(y) * rgba.width + x) * 4];
      // Builds one native-endian 32-bit ARGB word, as CAIRO_FORMAT_ARGB32 stores pixels. Red goes
      // in bits 16–23, green in 8–15 and blue in 0–7, and alpha is forced to 0xff. Because of
      // that, premultiplication never changes the colour and the source alpha p[3] plays no part
      // in the comparison.
      reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] =
          0xff000000u | (p[0] << 16) | (p[1] << 8) | p[2];
    }
  // The pixels were written straight into the surface's memory, so cairo has to be told before
  // compareWithGolden reads the surface.
  cairo_surface_mark_dirty(s);
  // Text is antialiased: allow a little more pixel noise than shapes.
  auto result = vexa::testing::compareWithGolden(s, "tests/render/scene/golden", c.name, 12, 0.01);
  // The surface is freed before the expectation. The result carries its own message, and an EXPECT
  // failure does not return early, so the surface is released in every outcome.
  cairo_surface_destroy(s);
  EXPECT_TRUE(result.ok) << result.message;
}

// gtest only accepts letters, digits and underscores in parameter names, so "text-basic" is
// reported as "text_basic". The reference file still uses the hyphenated `name`.
INSTANTIATE_TEST_SUITE_P(Scene, SceneGolden, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
});

}  // namespace
}  // namespace vexa::scene
