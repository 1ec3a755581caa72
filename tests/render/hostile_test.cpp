// Hostile and random documents through the whole path to pixels: parsed,
// normalised as opening does, built into scenes, set on a renderer, laid out,
// drawn, hit and measured. Each must be refused with a message or drawn; none
// may crash, hang or allocate without bound (the suite's time limit is the only
// clock here). The random documents come from a fixed seed, so a failure
// repeats; its index and JSON are printed.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "document/document.h"
#include "render/renderer.h"
#include "render/scene/scene.h"

namespace vexa::render {
namespace {

// What one document came to: refused before drawing, or drawn.
struct Outcome {
  // Set once the text is valid JSON, even when normalising or the renderer later refuses it; a
  // refusal after parsing still leaves this true.
  bool parsed = false;
  // Scene roots summed over every page that was built, at most three pages per document.
  int roots = 0;
  // Boxes reported by allBounds, summed over pages whose scene the renderer accepted; this is the
  // sign that something was actually drawn.
  int boxes = 0;
};

// Builds a 96×64 view that zooms and pans so the given rect fills it. Example: rect (10, 20, 192,
// 64) gives zoom min(96/192, 64/64) = 0.5 and pan (-5, -10). Any rect it cannot fit returns the
// plain view with only width and height set.
View viewOn(const geometry::Rect& r) {
  View v;
  v.width = 96;
  v.height = 64;
  // Written as a negated conjunction so a NaN width, height or origin also lands on the early
  // return, since every comparison with NaN is false.
  if (!(r.width > 0 && r.height > 0 && std::isfinite(r.width) && std::isfinite(r.height) &&
        std::isfinite(r.x) && std::isfinite(r.y)))
    return v;
  double zoom = std::min(v.width / r.width, v.height / r.height);
  // Caps the zoom so tiny or vast boxes (or a NaN from the division) fall back to the plain view
  // instead of handing the renderer an extreme transform.
  if (!(zoom > 1e-6 && zoom < 1e6)) return v;
  v.zoom = zoom;
  // Panning by -origin×zoom puts the rect's top-left corner at screen (0, 0).
  v.panX = -r.x * zoom;
  v.panY = -r.y * zoom;
  return v;
}

// Runs one document through each stage an opened file goes through: parse, normalise, build a
// scene per page, set it on a renderer, draw, query every box API, resize, draw again at dpr 2 and
// render a small RGBA picture. Results of the queries are discarded; only crashes, hangs and empty
// refusal messages count as failures.
Outcome drawDocument(const std::string& json) {
  Outcome out;
  auto parsed = parseJson(json);
  // A parse refusal must come with a message; the outcome stays unparsed.
  if (!parsed.ok()) {
    EXPECT_FALSE(parsed.error.empty());
    return out;
  }
  out.parsed = true;
  // Valid JSON that is not an object (an array, a number, null) is counted as parsed but has
  // nothing to normalise.
  if (!parsed.value.isObject()) return out;
  Value document;
  // Normalising may throw; a thrown refusal must still explain itself with a non-empty message.
  try {
    document = normalizeDocument(parsed.value);
  } catch (const Error& e) {
    EXPECT_STRNE(e.what(), "");
    return out;
  }
  Libraries libraries;
  Value pages = pagesOf(document);
  // Only the first three pages are drawn, which keeps documents with many pages inside the suite's
  // time limit.
  for (std::size_t i = 0; i < pages.size() && i < 3; ++i) {
    scene::SceneInput in;
    in.document = document;
    in.pageId = pages[i]["id"].asString();
    // Tokens are resolved against no libraries and an empty object, so any "$name" reference can
    // only resolve through the document's own variables.
    in.tokens = scene::documentTokens(document, libraries, Value::object({}));
    std::vector<Value> roots;
    for (auto& root : scene::buildScene(in)) roots.push_back(root.node);
    out.roots += static_cast<int>(roots.size());
    // A fresh renderer per page, so state from one page's scene cannot hide a failure on the next.
    Renderer renderer;
    Status set = renderer.setScene(roots);
    // A refused scene must carry a message; the loop moves to the next page instead of drawing.
    if (!set.ok()) {
      EXPECT_FALSE(set.error().empty());
      continue;
    }
    // The surface has the same 96×64 size as the views drawn into it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 64);
    cairo_t* cr = cairo_create(surface);
    View plain;
    plain.width = 96;
    plain.height = 64;
    // First draw with no zoom or pan, as a window opening on the document would.
    renderer.drawTo(cr, plain);
    auto boxes = renderer.allBounds();
    out.boxes += static_cast<int>(boxes.size());
    // At most four boxes are probed per page, so the 3000-layer case costs four rounds of queries
    // rather than thousands.
    for (std::size_t b = 0; b < boxes.size() && b < 4; ++b) {
      const auto& [key, box] = boxes[b];
      // Only the first box is also drawn with a view zoomed onto it, exercising the zoom and pan
      // transforms on the largest or oddest geometry.
      if (b == 0) renderer.drawTo(cr, viewOn(box));
      (void)renderer.hit(box.x + box.width / 2, box.y + box.height / 2, 2);
      (void)renderer.query(box);
      (void)renderer.bounds(key);
      (void)renderer.worldOf(key);
      (void)renderer.outline(key);
      (void)renderer.outlineDrawn(key);
    }
    // The context is destroyed before the surface it draws into.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Resizing and then drawing a 24×16 view at dpr 2 exercises the renderer's own backing store
    // rather than the Cairo context above.
    renderer.resize(48, 32);
    View small;
    small.width = 24;
    small.height = 16;
    small.dpr = 2;
    (void)renderer.draw(small);
    // A small picture of the first layer, as an export would ask for it.
    if (!boxes.empty()) {
      // The export-style picture is only asked for a finite box under 1e6 per side, so the request
      // itself stays bounded.
      geometry::Rect r = boxes.front().second;
      if (std::isfinite(r.x) && std::isfinite(r.y) && r.width > 0 && r.height > 0 &&
          r.width < 1e6 && r.height < 1e6) {
        // Scales the longer side down to 64 pixels but never up: a 200×50 box gives 64/200 = 0.32,
        // a 30×10 box gives min(1, 2.13) = 1.
        double scale = std::min(1.0, 64 / std::max(r.width, r.height));
        (void)renderer.renderRgba(r, scale);
      }
    }
  }
  return out;
}

// Wraps node JSON in a top-level object with a children array.
std::string doc(const std::string& children) {
  return R"({"children":[)" + children + "]}";
}

// Concatenates s n times; n at zero or below yields an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Nodes nested `depth` deep, each a frame holding the next.
std::string nested(int depth) {
  // Each level appends its opening text to open and its closing "]}" to close, so the leaf
  // rectangle ends up inside all of them. Depth 2 gives n0000000 holding n0000001 holding the
  // leaf.
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    char uid[32];
    // Zero-padded to seven digits, so each uid is eight characters like the hand-written ones in
    // the cases below.
    std::snprintf(uid, sizeof uid, "n%07d", i);
    open += std::string(R"({"uid":")") + uid +
            R"(","type":"frame","layout":"vertical","padding":1,"children":[)";
    close += "]}";
  }
  return open + R"({"uid":"leaf0001","type":"rectangle","width":4,"height":4,"fill":"#f00"})" +
         close;
}

// One named hostile document. PrintTo makes gtest print only the name when a case fails, not JSON
// that can run to hundreds of kilobytes.
struct HostileCase {
  const char* name;
  std::string json;
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<HostileCase> hostileCases() {
  // Every eighth character becomes a space, so the 100k text is made of seven-letter words that a
  // fixed width of 200 has to wrap into many lines.
  std::string bigText(100000, 'w');
  for (std::size_t i = 7; i < bigText.size(); i += 8) bigText[i] = ' ';
  // 9999 entries with trailing commas plus one without makes a valid array of 10000 tracks, used
  // for both columns and rows.
  std::string tracks = "[" + repeat(R"({"size":1},)", 9999) + R"({"size":1})" + "]";
  // Each case is valid JSON, so the test below can require that parsing succeeds and that any
  // refusal comes later.
  return {
      {"huge sizes",
       doc(R"({"uid":"a0000001","type":"frame","width":1e308,"height":1e308,"fill":"#f00",
          "children":[{"uid":"b0000001","type":"rectangle","width":"fill_container","height":1e308,"fill":"#0f0"}]})")},
      {"negative sizes",
       doc(R"({"uid":"a0000001","type":"rectangle","x":-1e308,"y":-1e308,"width":-5,"height":-1e308,"fill":"#f00"})")},
      {"sizes past double",
       doc(R"({"uid":"a0000001","type":"rectangle","width":1e999,"height":1e400,"fill":"#f00"})")},
      {"huge gaps and paddings",
       doc(R"({"uid":"a0000001","type":"frame","layout":"horizontal","gap":1e308,"padding":[1e308,-1e308,1e308,5],
          "children":[{"uid":"b0000001","type":"rectangle","width":10,"height":10},{"uid":"b0000002","type":"rectangle","width":10,"height":10}]})")},
      {"huge wrap gaps",
       doc(R"({"uid":"a0000001","type":"frame","layout":"horizontal","wrap":true,"width":100,"gap":1e308,"crossGap":1e308,
          "children":[{"uid":"b0000001","type":"rectangle","width":60,"height":10},{"uid":"b0000002","type":"rectangle","width":60,"height":10}]})")},
      {"deep nesting", doc(nested(60))},
      {"very deep nesting", doc(nested(400))},
      {"instance of itself",
       doc(R"({"uid":"c0000001","type":"frame","component":true,"width":10,"height":10,"children":[
          {"uid":"i0000001","type":"instance","of":"c0000001"}]},{"uid":"i0000002","type":"instance","of":"c0000001"})")},
      {"instances in a ring",
       doc(R"({"uid":"c0000001","type":"frame","component":true,"children":[{"uid":"i0000001","type":"instance","of":"c0000002"}]},
          {"uid":"c0000002","type":"frame","component":true,"children":[{"uid":"i0000002","type":"instance","of":"c0000001"}]},
          {"uid":"i0000003","type":"instance","of":"c0000001"})")},
      {"instance fan-out",
       [] {
         // Each component holds four instances of the next: 4^12 nodes if nothing stopped it.
         std::string s;
         // Builds components c0000000 to c0000011; component i holds four instances of component
         // i+1. Instance uids are made unique from i and k, for example "i3x2aaaa".
         for (int i = 0; i < 12; ++i) {
           char uid[16], next[16];
           std::snprintf(uid, sizeof uid, "c%07d", i);
           std::snprintf(next, sizeof next, "c%07d", i + 1);
           s += std::string(R"({"uid":")") + uid +
                R"(","type":"frame","component":true,"layout":"horizontal","children":[)";
           for (int k = 0; k < 4; ++k)
             s += std::string(k ? "," : "") + R"({"uid":"i)" + std::to_string(i) + "x" +
                  std::to_string(k) + R"(aaaa","type":"instance","of":")" + next + R"("})";
           s += "]},";
         }
         // The chain ends in a one-pixel rectangle marked as a component, so the deepest instances
         // have something concrete to draw.
         s +=
             R"({"uid":"c0000012","type":"rectangle","component":true,"width":1,"height":1,"fill":"#000"},)";
         // A single top-level instance of the first component starts the expansion.
         s += R"({"uid":"top00001","type":"instance","of":"c0000000"})";
         return doc(s);
       }()},
      {"bad paints", doc(R"({"uid":"a0000001","type":"rectangle","width":10,"height":10,"fill":[
          "notacolor","#ggg",42,null,{"type":"gradient","colors":[]},{"type":"gradient","gradientType":"diamond","colors":"x"},
          {"type":"gradient","gradientType":"angular","colors":[{"color":"#fff","position":1e308},{"color":"#000","position":-1e308}]},
          {"type":"gradient","gradientType":"radial","size":{"width":0,"height":-1},"center":{"x":1e308,"y":-1e308},"colors":[{"color":"#fff"}]},
          {"type":"image","url":""},{"type":"image","url":"\u0000\uffff","mode":"tile","scale":0},{"type":"image","url":"a.png","mode":"tile","scale":1e-300},
          {"type":"nonsense"},{"type":"color","color":"#fff","opacity":-1e308}]})")},
      {"unknown kinds",
       doc(R"({"uid":"a0000001","type":"hologram","width":10,"height":10,"children":[{"uid":"b0000001","type":"frame"}]},
          {"uid":"a0000002","type":42},{"uid":"a0000003"},{"type":"rectangle"},"a string",7,null,[])")},
      {"giant blur and shadow radii",
       doc(R"({"uid":"a0000001","type":"frame","width":50,"height":50,"fill":"#f00","effect":[
          {"type":"blur","radius":1e308},{"type":"background_blur","radius":1e9},
          {"type":"shadow","blur":1e308,"spread":1e308,"offset":{"x":1e308,"y":-1e308},"color":"#000"},
          {"type":"shadow","shadowType":"inner","blur":1e9,"spread":-1e308,"color":"#000"}]})")},
      {"empty and malformed path data",
       doc(R"({"uid":"a0000001","type":"path","width":10,"height":10,"geometry":"","fill":"#000"},
          {"uid":"a0000002","type":"path","width":10,"height":10,"geometry":"M","stroke":"#000"},
          {"uid":"a0000003","type":"path","width":10,"height":10,"geometry":"M 1e308 1e308 L -1e308 1e308 A 1e308 0 0 1 1 5 5 Z","fill":"#000","stroke":"#000"},
          {"uid":"a0000004","type":"path","width":10,"height":10,"geometry":"Q 1 2 C x y z ZZZ 3 4 M 0 0 0 0 0 0 0","stroke":"#000","markerStart":"arrow","markerEnd":"circle"},
          {"uid":"a0000005","type":"path","width":0,"height":0,"geometry":"M0 0 L10 10","stroke":"#000","strokeDash":[1e-300,1e-300]})")},
      {"path with a million commands",
       doc(std::string(
               R"({"uid":"a0000001","type":"path","width":100,"height":100,"stroke":"#000","fill":"#000","geometry":")") +
           repeat("L1 2 3 4 ", 100000) + R"("})")},
      {"text of 100k characters",
       doc(std::string(
               R"({"uid":"a0000001","type":"text","width":200,"textGrowth":"fixed-width","fontSize":12,"content":")") +
           bigText +
           R"("},{"uid":"a0000002","type":"text","fontSize":1e308,"content":"big"},{"uid":"a0000003","type":"text","fontSize":-4,"letterSpacing":1e308,"lineHeight":1e308,"content":"odd"})")},
      {"fonts that do not exist",
       doc(R"({"uid":"a0000001","type":"text","fontFamily":"No Such Family 123","fontWeight":1e308,"content":"Hi"},
          {"uid":"a0000002","type":"icon_font","iconFontFamily":"nothing","iconFontName":"none","width":1e308,"height":-3},
          {"uid":"a0000003","type":"icon","library":"lucide","icon":"","width":0,"height":0})")},
      {"grid of 10k tracks",
       doc(std::string(
               R"({"uid":"a0000001","type":"frame","layout":"grid","width":500,"height":500,"columns":)") +
           tracks + R"(,"rows":)" + tracks +
           R"(,"children":[{"uid":"b0000001","type":"rectangle","col":9999,"row":1e308,"colSpan":1e308,"fill":"#000"}]})")},
      {"strokes out of range",
       doc(R"({"uid":"a0000001","type":"rectangle","width":10,"height":10,"stroke":"#000","strokeWidth":1e308,"strokeDash":[1e-308,1e-308],
          "cornerRadius":1e308},{"uid":"a0000002","type":"rectangle","width":10,"height":10,"stroke":"#000","strokeWidth":{"top":1e308,"left":-1,"right":0,"bottom":1e9},"strokeAlignment":"outer"})")},
      {"shapes out of range",
       doc(R"({"uid":"a0000001","type":"polygon","polygonCount":1e9,"width":10,"height":10,"fill":"#000"},
          {"uid":"a0000002","type":"polygon","polygonCount":-3,"width":10,"height":10,"fill":"#000"},
          {"uid":"a0000003","type":"star","pointCount":1e308,"innerRadius":1e308,"width":10,"height":10,"fill":"#000"},
          {"uid":"a0000004","type":"ellipse","innerRadius":1e308,"startAngle":1e308,"sweepAngle":-1e308,"width":10,"height":10,"fill":"#000"})")},
      {"transforms out of range",
       doc(R"({"uid":"a0000001","type":"rectangle","width":10,"height":10,"rotation":1e308,"opacity":1e308,"flipX":true,"fill":"#000"},
          {"uid":"a0000002","type":"frame","width":10,"height":10,"rotation":-1e308,"opacity":-1,"blendMode":"nope","clip":true,"children":[
            {"uid":"b0000001","type":"rectangle","width":1e308,"height":10,"fill":"#000","blendMode":"linearBurn"}]})")},
      // Once overflowed Cairo's stack: a stroked, turned box 1e308 tall.
      {"stroked turned huge box",
       doc(R"({"uid":"a0000001","type":"frame","rotation":1000000000,"width":1000000000,"height":1e308,
          "stroke":{"type":"gradient","gradientType":"angular","colors":[{"color":"#000","position":0}]},"strokeWidth":2})")},
      // Once took minutes: each turned level's offscreen grew by the bounding box of the one
      // inside.
      {"nested blurs under rotation",
       doc(R"({"uid":"a0000001","type":"frame","component":true,"width":50,"height":50,"rotation":33,
          "fill":"#f00","effect":[{"type":"blur","radius":24},{"type":"background_blur","radius":24}],
          "children":[{"uid":"b0000001","type":"instance","of":"a0000001","rotation":33}]})")},
      {"inner shadow of a huge blur",
       doc(R"({"uid":"a0000001","type":"rectangle","width":100,"height":100,"fill":"#fff",
          "effect":{"type":"shadow","shadowType":"inner","blur":1e9,"color":"#000"}})")},
      {"variables that loop",
       R"({"variables":{"a":{"type":"number","value":"$b"},"b":{"type":"number","value":"$a"},
          "c":{"type":"color","value":[{"value":"$c"}]}},"themes":{"mode":"x"},
          "children":[{"uid":"a0000001","type":"rectangle","width":"$a","height":"$b","fill":"$c","gap":"$a"}]})"},
      {"pages out of shape",
       R"({"pages":[null,7,{"id":""},{"id":"p","name":1e308}],"children":[{"uid":"a0000001","type":"rectangle","page":{},"width":5,"height":5}]})"},
      {"many top-level layers", doc([] {
         // Three thousand translucent squares, each 1e6 on a side, all overlapping each other and
         // the view.
         std::string s;
         for (int i = 0; i < 3000; ++i) {
           // The buffer holds one formatted node; the comma prefix is added for every node after
           // the first so the list stays valid JSON.
           char node[160];
           std::snprintf(
               node, sizeof node,
               R"(%s{"uid":"r%07d","type":"rectangle","x":%d,"y":%d,"width":1e6,"height":1e6,"fill":"#0003"})",
               i ? "," : "", i, i * 3, i * 2);
           s += node;
         }
         return s;
       }())},
  };
}

// Parameterised over hostileCases(), one test per case.
class HostileDocument : public ::testing::TestWithParam<HostileCase> {};

// Only parsing is asserted here; drawDocument's own EXPECTs check refusal messages, and crashes or
// hangs fail the run directly.
TEST_P(HostileDocument, IsRefusedOrDrawn) {
  // Valid JSON each: refusals, when any, come after parsing.
  EXPECT_TRUE(drawDocument(GetParam().json).parsed);
}

// gtest test names may hold only letters, digits and underscores, so every other character becomes
// '_': "instance fan-out" runs as "instance_fan_out".
INSTANTIATE_TEST_SUITE_P(Cases, HostileDocument, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// The cases that still have something to draw draw it (nothing is silently lost).
TEST(HostileDocuments, WhatSurvivesIsDrawn) {
  // A case name and the fewest roots, and also boxes, it must still yield after the hostile parts
  // are refused or clamped.
  struct Expect {
    const char* name;
    int minRoots;
  } rows[] = {
      {"huge sizes", 1},
      {"negative sizes", 1},
      {"deep nesting", 1},
      {"bad paints", 1},
      {"giant blur and shadow radii", 1},
      {"text of 100k characters", 3},
      {"grid of 10k tracks", 1},
      {"instance of itself", 1},
      {"instances in a ring", 1},
  };
  // The cases are rebuilt and looked up by name, so a renamed case fails the ASSERT instead of
  // silently dropping its row.
  auto cases = hostileCases();
  for (const auto& row : rows) {
    auto it = std::find_if(cases.begin(), cases.end(),
                           [&](const HostileCase& c) { return c.name == std::string(row.name); });
    ASSERT_NE(it, cases.end()) << row.name;
    // The document is drawn again here, independently of the parameterised run above.
    Outcome out = drawDocument(it->json);
    // Both roots and boxes are held to the same minimum: built layers must also reach the renderer
    // as bounds, not vanish between scene and drawing.
    EXPECT_GE(out.roots, row.minRoots) << row.name;
    EXPECT_GE(out.boxes, row.minRoots) << row.name;
  }
}

// --- Random documents ---------------------------------------------------------

class Generator {
 public:
  // Seeded mt19937, so the same seed replays the same 400 documents on every run and platform.
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  // Each document starts with an empty uid list, so reused uids and instance targets only point
  // into the same document. One to five top-level nodes are generated.
  std::string document() {
    uids_.clear();
    Array children;
    int n = pick(1, 5);
    for (int i = 0; i < n; ++i) children.push_back(node(0));
    Object d{{"children", Value(std::move(children))}};
    // The number variable v is what the "$v" strings from anyValue refer to; the colour variable
    // gets an arbitrary value, often not a colour.
    if (chance(0.3))
      d.set("variables",
            Value::object({{"v", Value::object({{"type", "number"}, {"value", number()}})},
                           {"c", Value::object({{"type", "color"}, {"value", anyValue()}})}}));
    // The second page's id is an arbitrary value, frequently not a string.
    if (chance(0.2))
      d.set("pages",
            Value::array({Value::object({{"id", "page"}}), Value::object({{"id", anyValue()}})}));
    return toJson(Value(std::move(d)));
  }

 private:
  // Both ends are inclusive, so pick(0, n - 1) indexes an array of n.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  Value number() {
    // A fixed table mixing ordinary numbers with zeros, denormal-sized values, the largest finite
    // double and values past the 32-bit integer range; picked uniformly.
    static const double values[] = {0,
                                    1,
                                    -1,
                                    0.5,
                                    24,
                                    1e-300,
                                    -1e-300,
                                    1e9,
                                    -1e9,
                                    1e308,
                                    -1e308,
                                    1.7976931348623157e308,
                                    4294967296.0,
                                    -2147483649.0,
                                    3.5e15,
                                    1e21};
    return Value(values[pick(0, static_cast<int>(std::size(values)) - 1)]);
  }

  // Three times in ten an earlier uid is returned again, giving duplicate uids on purpose. New
  // ones count up from u10000000, so they stay eight digits.
  std::string uid() {
    if (!uids_.empty() && chance(0.3)) return uids_[pick(0, static_cast<int>(uids_.size()) - 1)];
    std::string u = "u" + std::to_string(10000000 + uids_.size());
    uids_.push_back(u);
    return u;
  }

  // Twelve equally likely shapes of value; the default branch covers the last one, a path string.
  Value anyValue() {
    switch (pick(0, 11)) {
      case 0:
        return Value::null();
      case 1:
        return Value(chance(0.5));
      case 2:
      case 3:
        return number();
      case 4:
        // A run of one character from "a#$(0": one time in four 5000 long, otherwise 3.
        return Value(std::string(pick(0, 3) == 0 ? 5000 : 3, "a#$(0"[pick(0, 4)]));
      case 5:
        return Value("#ff0000");
      case 6:
        return Value("$v");
      case 7:
        return Value("fill_container");
      case 8:
        return Value::array({number(), number(), number(), number()});
      case 9:
        return Value::object({{"x", number()}, {"y", number()}});
      case 10:
        return Value(Array{});
      default:
        return Value("M0 0 L10 10 Z");
    }
  }

  // Case 4 recurses into two more paints. Each call recurses with chance 1/6 and makes two calls,
  // about 1/3 expected child paints per paint, so the nesting ends with probability one.
  Value paint() {
    switch (pick(0, 5)) {
      case 0:
        return anyValue();
      case 1:
        return Value::object({{"type", "color"}, {"color", anyValue()}, {"opacity", number()}});
      case 2: {
        static const char* kinds[] = {"linear", "radial", "angular", "diamond", "bogus"};
        Array stops;
        for (int i = pick(0, 4); i > 0; --i)
          stops.push_back(Value::object({{"color", anyValue()}, {"position", number()}}));
        return Value::object({{"type", "gradient"},
                              {"gradientType", kinds[pick(0, 4)]},
                              {"rotation", number()},
                              {"colors", Value(std::move(stops))},
                              {"size", anyValue()},
                              {"center", anyValue()}});
      }
      case 3:
        return Value::object(
            {{"type", "image"}, {"url", anyValue()}, {"mode", "tile"}, {"scale", number()}});
      case 4:
        return Value::array({paint(), paint()});
      default:
        return Value::object({{"type", anyValue()}});
    }
  }

  // Every key is set whatever the kind, so each kind meets fields meant for the others.
  Value effect() {
    static const char* kinds[] = {"shadow", "blur", "background_blur", "glass", "nothing"};
    return Value::object({{"type", kinds[pick(0, 4)]},
                          {"radius", number()},
                          {"blur", number()},
                          {"spread", number()},
                          {"offset", anyValue()},
                          {"color", anyValue()},
                          {"shadowType", chance(0.5) ? "inner" : "outer"}});
  }

  // Builds one node. The node's own uid is pushed before its instance target is chosen, so an
  // instance can point at itself.
  Value node(int depth) {
    // "frame" is listed twice, making it twice as likely as any other type.
    static const char* types[] = {"frame",   "group", "rectangle", "ellipse", "text", "path",
                                  "polygon", "line",  "icon_font", "icon",    "note", "instance",
                                  "ref",     "image", "widget",    "frame"};
    std::string type = types[pick(0, static_cast<int>(std::size(types)) - 1)];
    Object n{{"uid", Value(uid())}, {"type", Value(type)}};
    if (chance(0.2)) n.set("component", true);
    static const char* numeric[] = {
        "x",           "y",          "width",         "height",     "gap",
        "crossGap",    "padding",    "cornerRadius",  "rotation",   "opacity",
        "strokeWidth", "fontSize",   "letterSpacing", "lineHeight", "polygonCount",
        "innerRadius", "sweepAngle", "grow",          "col",        "row",
        "colSpan",     "minWidth",   "maxWidth",      "maxLines",   "fontWeight"};
    // One to eight picks; a key chosen twice keeps the later value. Four times in five the value
    // is a number.
    for (int i = pick(1, 8); i > 0; --i)
      n.set(numeric[pick(0, static_cast<int>(std::size(numeric)) - 1)],
            chance(0.8) ? number() : anyValue());
    if (chance(0.6)) n.set("fill", paint());
    if (chance(0.3)) n.set("stroke", paint());
    if (chance(0.2)) n.set("strokeDash", Value::array({number(), number()}));
    if (chance(0.3)) n.set("effect", chance(0.5) ? effect() : Value::array({effect(), effect()}));
    if (chance(0.3)) {
      static const char* layouts[] = {"vertical", "horizontal", "grid", "none", "sideways"};
      n.set("layout", layouts[pick(0, 4)]);
    }
    if (chance(0.15)) {
      Array tracks;
      // One track list in ten has 2000 entries, enough to stress grid layout without the fixed 10k
      // case.
      int count = chance(0.1) ? 2000 : pick(0, 5);
      for (int i = 0; i < count; ++i) tracks.push_back(Value::object({{"size", number()}}));
      n.set(chance(0.5) ? "columns" : "rows", Value(std::move(tracks)));
    }
    // Text and note always get content; any other type gets it one time in ten, where it may be
    // ignored or trip the node's own handling.
    if (type == "text" || type == "note" || chance(0.1)) {
      std::string content = chance(0.1) ? std::string(20000, 'x') : "Hello, world";
      n.set("content", chance(0.8) ? Value(content) : anyValue());
      if (chance(0.3)) n.set("fontFamily", chance(0.5) ? Value("Missing Font") : anyValue());
    }
    // Path nodes always get geometry, other types one time in ten; the table runs from empty and
    // truncated data to huge coordinates and unknown commands.
    if (type == "path" || chance(0.1)) {
      static const char* paths[] = {"",
                                    "M",
                                    "M0 0",
                                    "M0 0 L10 10",
                                    "M 1e308 0 L 0 1e308 Z",
                                    "A 1 1 0 1 1 1e308 5",
                                    "C 1 2 3",
                                    "M0 0 Q 5 5 10 0 T 20 0 S 30 10 40 0 Z z z",
                                    "garbage"};
      n.set("geometry", paths[pick(0, static_cast<int>(std::size(paths)) - 1)]);
    }
    // Targets come from uids already made in this document, which may be the node itself, an
    // ancestor, or a non-component.
    if (type == "instance" || type == "ref")
      n.set(type == "ref" ? "ref" : "of",
            Value(uids_.empty() ? "x" : uids_[pick(0, static_cast<int>(uids_.size()) - 1)]));
    // Each icon field is a known name half the time and any value otherwise.
    if (type == "icon_font" || type == "icon") {
      n.set("iconFontFamily", chance(0.5) ? Value("lucide") : anyValue());
      n.set("iconFontName", chance(0.5) ? Value("house") : anyValue());
    }
    // Mostly shallow; sometimes a long chain past the depth limit.
    bool deep = depth < 50 && chance(0.03);
    // Frames and groups, plus one other node in ten, get children above depth 3; past that only
    // the rare deep branch continues, with a single child, so chains can reach depth 50.
    if ((type == "frame" || type == "group" || chance(0.1)) && (depth < 3 || deep)) {
      Array children;
      int count = deep ? 1 : pick(0, 4);
      for (int i = 0; i < count; ++i) children.push_back(deep ? node(depth + 1) : node(depth + 1));
      n.set("children", Value(std::move(children)));
    }
    return Value(std::move(n));
  }

  // The one source of randomness; every choice draws from it in a fixed order, so a given seed
  // yields identical documents.
  std::mt19937 rng_;
  // Uids handed out in the current document, used for reuse and for instance and ref targets.
  std::vector<std::string> uids_;
};

// Four hundred generated documents from a fixed seed. The trace holds the index and the first 2000
// characters of JSON, so a failure can be found and replayed.
TEST(HostileDocuments, RandomDocumentsAreRefusedOrDrawn) {
  Generator gen(20240611);
  int drawn = 0;
  for (int i = 0; i < 400; ++i) {
    std::string json = gen.document();
    SCOPED_TRACE("random document " + std::to_string(i) + ": " + json.substr(0, 2000));
    Outcome out = drawDocument(json);
    EXPECT_TRUE(out.parsed);
    // A document counts as drawn when any page produced at least one box.
    if (out.boxes > 0) ++drawn;
  }
  // The generator makes drawable documents most of the time; if none drew, it
  // would be testing nothing.
  EXPECT_GT(drawn, 200);
}

}  // namespace
}  // namespace vexa::render
