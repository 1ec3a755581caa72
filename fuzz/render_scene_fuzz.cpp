// Any bytes as a document, through to pixels: parsed as JSON, normalised as
// opening does, each page built into a scene (variables and themes resolved,
// instances expanded), set on a renderer, laid out, drawn into a small picture
// and asked for hits, boxes and outlines; then the design checks read it, with
// the laid-out boxes and without. Bad input may be refused (a parse error, a
// refused scene); nothing may crash, hang or grow without bound.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "document/document.h"
#include "editor/checks/checks.h"
#include "render/geometry/owned.h"
#include "render/renderer.h"
#include "render/scene/scene.h"

namespace {

using vexa::Value;
namespace render = vexa::render;
namespace scene = vexa::scene;

// A view that shows the rectangle in a 96 × 64 picture, when that makes sense.
render::View viewOn(const vexa::geometry::Rect& r) {
  render::View v;
  v.width = 96;
  v.height = 64;
  if (!(r.width > 0 && r.height > 0 && std::isfinite(r.width) && std::isfinite(r.height) &&
        std::isfinite(r.x) && std::isfinite(r.y)))
    return v;
  double zoom = std::min(v.width / r.width, v.height / r.height);
  if (!(zoom > 1e-6 && zoom < 1e6)) return v;
  v.zoom = zoom;
  v.panX = -r.x * zoom;
  v.panY = -r.y * zoom;
  return v;
}

void drawPage(const std::vector<Value>& roots, vexa::checks::Bounds& bounds) {
  render::Renderer renderer;
  if (!renderer.setScene(roots).ok()) return;
  for (const auto& [key, r] : renderer.allBounds())
    bounds.emplace(key, vexa::checks::Box{r.x, r.y, r.width, r.height});
  vexa::cairo::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 64));
  vexa::cairo::Context cr(cairo_create(surface.get()));
  render::View plain;
  plain.width = 96;
  plain.height = 64;
  renderer.drawTo(cr.get(), plain);
  auto boxes = renderer.allBounds();
  if (!boxes.empty()) {
    renderer.drawTo(cr.get(), viewOn(boxes.front().second));
    const auto& [key, box] = boxes.front();
    (void)renderer.hit(box.x + box.width / 2, box.y + box.height / 2, 2);
    (void)renderer.query(box);
    (void)renderer.bounds(key);
    (void)renderer.worldOf(key);
    (void)renderer.outline(key);
    (void)renderer.sceneNode(key);
  }
  (void)renderer.hit(10, 10);
  // The backing store path too, at a device scale of two.
  renderer.resize(48, 32);
  render::View small;
  small.width = 24;
  small.height = 16;
  small.dpr = 2;
  (void)renderer.draw(small);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = vexa::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok()) {
    if (parsed.error.empty()) std::abort();
    return 0;
  }
  if (!parsed.value.isObject()) return 0;
  Value document;
  try {
    document = vexa::normalizeDocument(parsed.value);
  } catch (const vexa::Error& e) {
    if (std::string(e.what()).empty()) std::abort();
    return 0;
  }
  vexa::Libraries libraries;
  auto bounds = std::make_shared<vexa::checks::Bounds>();
  Value pages = vexa::pagesOf(document);
  for (std::size_t i = 0; i < pages.size() && i < 3; ++i) {
    scene::SceneInput in;
    in.document = document;
    in.pageId = pages[i]["id"].isString() ? pages[i]["id"].asString() : std::string();
    in.tokens = scene::documentTokens(document, libraries, Value::object({}));
    std::vector<Value> roots;
    for (auto& root : scene::buildScene(in)) roots.push_back(root.node);
    drawPage(roots, *bounds);
  }
  // The checks return issues or nothing: never a throw, whatever the document.
  namespace checks = vexa::checks;
  checks::CheckOptions withBounds;
  withBounds.bounds = bounds;
  for (const checks::CheckOptions& options : {checks::CheckOptions{}, withBounds}) {
    std::vector<checks::Issue> issues = checks::checkDocument(document, libraries, options);
    for (const checks::Issue& issue : issues)
      if (issue.kind.empty() || issue.message.empty()) std::abort();
    checks::Fixed fixed = checks::applyFixes(document, issues);
    (void)checks::checkDocument(fixed.doc, libraries, options);
    (void)checks::qualityScore(document["children"], issues);
  }
  (void)checks::designSystemToValue(*checks::designSystem(document, libraries));
  (void)checks::repeatedGroups(document);
  return 0;
}
