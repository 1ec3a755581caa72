// Renderer figures: a full draw of a 1440 × 900 view holding 1,000 layers, a
// redraw with nothing changed, and a 2× PNG export of the screen, each with a
// baseline measured in the same run (a plain Cairo fill of the same area, and
// a plain Cairo PNG write of the same size) and the ratio to it. Before them,
// the layout figures (layout_bench.cpp): generated 10,000-layer flex and grid
// scenes, and the flex scene in yoga-layout for a ratio.
//
// Run: build/bench/render/bench_render [rounds] [layout|draw]
// (the second argument prints only that half).
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layout_bench.h"
#include "render/renderer.h"
#include "render/scene/scene.h"

using namespace vexa;
using Clock = std::chrono::steady_clock;

namespace {

// A screen of cards: 100 cards of 10 layers (frame with radius, shadow and
// stroke; title and body text; a row holding an icon, a gradient bar and a
// dot; a divider; a pill with a label) = 1,000 layers plus the screen.
Value benchDocument() {
  std::string cards;
  for (int i = 0; i < 100; ++i) {
    int col = i % 10, row = i / 10;
    std::string n = std::to_string(1000 + i);
    if (i) cards += ",";
    cards +=
        R"({"uid":"c)" + n + R"(0000","type":"frame","x":)" + std::to_string(8 + col * 143) +
        R"(,"y":)" + std::to_string(8 + row * 89) +
        R"(,"width":135,"height":81,"fill":"#ffffff","cornerRadius":8,"stroke":"#e2e8f0","strokeWidth":1,
      "effect":{"type":"shadow","blur":6,"offset":{"x":0,"y":2},"color":"#0000001a"},"layout":"vertical","padding":8,"gap":4,
      "children":[
        {"uid":"t)" +
        n + R"(0001","type":"text","content":"Card )" + n +
        R"(","fontSize":13,"fontWeight":"600","fill":"#0f172a"},
        {"uid":"t)" +
        n + R"(0002","type":"text","content":"Two words","fontSize":11,"fill":"#64748b"},
        {"uid":"r)" +
        n + R"(0003","type":"frame","layout":"horizontal","gap":4,"alignItems":"center","children":[
          {"uid":"i)" +
        n + R"(0004","type":"icon","icon":"star","width":12,"height":12,"fill":"#f59e0b"},
          {"uid":"g)" +
        n + R"(0005","type":"rectangle","width":60,"height":6,"cornerRadius":3,
           "fill":{"type":"gradient","rotation":90,"colors":[{"color":"#22c55e","position":0},{"color":"#3b82f6","position":1}]}},
          {"uid":"e)" +
        n + R"(0006","type":"ellipse","width":8,"height":8,"fill":"#ef4444"}]},
        {"uid":"d)" +
        n + R"(0009","type":"rectangle","width":"fill","height":1,"fill":"#e2e8f0"},
        {"uid":"p)" +
        n + R"(0007","type":"frame","fill":"#eff6ff","cornerRadius":6,"padding":[2,6],"children":[
          {"uid":"l)" +
        n + R"(0008","type":"text","content":"Tag","fontSize":10,"fill":"#1d4ed8"}]}]})";
  }
  std::string json =
      R"({"children":[{"uid":"screen00000000","type":"frame","width":1440,"height":900,
      "fill":"#f1f5f9","layout":"none","children":[)" +
      cards + "]}]}";
  auto parsed = parseJson(json);
  if (!parsed.ok()) {
    std::fprintf(stderr, "bench document: %s\n", parsed.error.c_str());
    std::exit(1);
  }
  return normalizeDocument(parsed.value);
}

int countLayers(const Value& node) {
  int n = 1;
  for (const Value& c : node["children"].asArray()) n += countLayers(c);
  return n;
}

template <class Fn>
double medianMs(int rounds, Fn&& fn) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    fn(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

cairo_status_t discard(void* closure, const unsigned char*, unsigned int length) {
  *static_cast<std::size_t*>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  std::string only = argc > 2 ? argv[2] : "";
  if (only != "draw") {
    bench::printLayoutFigures(rounds);
    if (only == "layout") return 0;
    std::printf("\n");
  }
  scene::SceneInput in;
  in.document = benchDocument();
  auto roots = scene::buildScene(in);
  std::vector<Value> nodes;
  for (auto& r : roots) nodes.push_back(r.node);
  int layers = countLayers(nodes[0]) - 1;

  render::Renderer renderer;
  renderer.setScene(nodes);
  render::View view{0, 0, 1, 1, 1440, 900};
  renderer.resize(1440, 900);
  renderer.draw(view);  // warm: fonts, layout

  // Baseline: filling the same area with one colour.
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1440, 900);
  double fillMs = medianMs(rounds, [&](int) {
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 0.95, 0.96, 0.98);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
  });

  // A cold draw: a new renderer each round, so layout, set text and blurred
  // shadows are all made from scratch.
  double coldMs = medianMs(std::max(3, rounds / 3), [&](int) {
    render::Renderer fresh;
    fresh.setScene(nodes);
    fresh.resize(1440, 900);
    fresh.draw(view);
  });
  // A full draw: the view moved by a pixel each round, so the frame is drawn
  // again (layout and blurred shadow masks are kept, as when panning).
  double drawMs = medianMs(rounds, [&](int i) {
    view.panX = (i % 2) ? -1 : 0;
    renderer.draw(view);
  });
  // Layout included: the scene set again before each draw.
  double layoutDrawMs = medianMs(std::max(3, rounds / 3), [&](int i) {
    renderer.setScene(nodes);
    view.panX = (i % 2) ? -1 : 0;
    renderer.draw(view);
  });
  // Nothing changed: the frame is reused.
  renderer.draw(view);
  double redrawMs = medianMs(rounds, [&](int) { renderer.draw(view); });

  // 2× PNG of the screen, against writing a plain picture of the same size.
  std::size_t pngBytes = 0;
  double exportMs = medianMs(std::max(3, rounds / 3), [&](int) {
    auto png = renderer.renderImage({0, 0, 1440, 900}, 2, render::ImageFormat::Png);
    pngBytes = png.ok() ? png->size() : 0;
  });
  cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2880, 1800);
  double plainPngMs = medianMs(std::max(3, rounds / 3), [&](int) {
    cairo_t* cr = cairo_create(plain);
    cairo_set_source_rgb(cr, 0.95, 0.96, 0.98);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::size_t n = 0;
    cairo_surface_write_to_png_stream(plain, discard, &n);
  });

  std::printf("render bench: %d layers in a 1440 x 900 view, median of %d rounds\n", layers,
              rounds);
  std::printf("  baseline: cairo fill of 1440 x 900        %8.3f ms\n", fillMs);
  std::printf("  cold draw (new renderer, layout + shadows)%8.3f ms   %7.1fx the fill\n", coldMs,
              coldMs / fillMs);
  std::printf("  full draw after a pan                     %8.3f ms   %7.1fx the fill\n", drawMs,
              drawMs / fillMs);
  std::printf("  full draw after the scene is set again    %8.3f ms   %7.1fx the fill\n",
              layoutDrawMs, layoutDrawMs / fillMs);
  std::printf("  redraw, nothing changed                   %8.3f ms   %7.3fx the fill\n", redrawMs,
              redrawMs / fillMs);
  std::printf("  baseline: cairo PNG of a plain 2880 x 1800 %7.3f ms\n", plainPngMs);
  std::printf("  2x PNG export (%zu bytes)            %8.3f ms   %7.1fx the plain PNG\n", pngBytes,
              exportMs, exportMs / plainPngMs);
  cairo_surface_destroy(target);
  cairo_surface_destroy(plain);
  return 0;
}
