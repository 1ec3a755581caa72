/*
 * Turns layers of the live scene into exports: raster images, PDF pages, SVG documents,
 * screenshots and document thumbnails. Each export finds the layers' rectangles in world space and
 * checks sizes against limits, and raster exports may lower the scale to fit. It then hands any
 * media the layers paint with to the loader, and has the renderer draw only the requested keys.
 * Thumbnails build a scene from a document, swap it in for the canvas's scene, and put the old
 * scene back afterwards.
 */
#include "render/export/export.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/js.h"
#include "render/scene/scene.h"

namespace vexa::exporting {

using geometry::Rect;

namespace {

// Walks the node and all its children, collecting the key of every fill or stroke of type media
// whose key is a string.
void collectMedia(const Value& node, std::set<std::string>& out) {
  for (const char* list : {"fills", "strokes"})
    for (const Value& p : node[list].asArray())
      if (p["type"].asString() == "media" && p["key"].isString()) out.insert(p["key"].asString());
  for (const Value& c : node["children"].asArray()) collectMedia(c, out);
}

// Hands the loader the media the layers paint with that the renderer lacks.
void preload(render::Renderer& renderer, const std::vector<std::string>& keys,
             const MediaLoader& load) {
  // With no loader, the export goes ahead with whatever media the renderer already has.
  if (!load) return;
  // A set, so media shared by several layers is asked for only once.
  std::set<std::string> wanted;
  for (const auto& key : keys)
    for (const auto& m : mediaKeysOf(renderer, key)) wanted.insert(m);
  if (!wanted.empty()) load(renderer, {wanted.begin(), wanted.end()});
}

}  // namespace

std::vector<std::string> mediaKeysOf(const render::Renderer& renderer, const std::string& key) {
  auto node = renderer.sceneNode(key);
  // An unknown key gives no media.
  if (!node) return {};
  std::set<std::string> keys;
  collectMedia(*node, keys);
  return {keys.begin(), keys.end()};
}

std::optional<Rect> layerExportRect(const render::Renderer& renderer, const std::string& key) {
  auto world = renderer.worldOf(key);
  auto node = renderer.sceneNode(key);
  if (!world || !node) return std::nullopt;
  // Maps the layer's box through its world transform to an axis-aligned rectangle, then passes it
  // with the node to exportRect for the final area.
  Rect box = world->m.mapRect({0, 0, world->width, world->height});
  return exportRect(*node, box);
}

// The union of the layers' export rectangles; none when none is drawn.
static std::optional<Rect> unionRect(const render::Renderer& renderer,
                                     const std::vector<std::string>& keys) {
  std::optional<Rect> all;
  for (const auto& key : keys) {
    auto rect = layerExportRect(renderer, key);
    // The !(x > 0) tests also reject NaN sizes. Missing or empty layers are skipped instead of
    // failing the whole union.
    if (!rect || !(rect->width > 0) || !(rect->height > 0)) continue;
    all = all ? all->united(*rect) : *rect;
  }
  return all;
}

Result<ExportedImage> exportImage(render::Renderer& renderer, const std::string& key,
                                  const ImageOptions& options, const MediaLoader& load) {
  return exportImage(renderer, std::vector<std::string>{key}, options, load);
}

Result<ExportedImage> exportImage(render::Renderer& renderer, const std::vector<std::string>& keys,
                                  const ImageOptions& options, const MediaLoader& load) {
  auto rect = unionRect(renderer, keys);
  if (!rect) return fail(nothingToExport(keys));
  ExportedImage out;
  out.scale = options.scale;
  // The first try uses the requested scale. If that fails, and fitToLimits is set with a finite
  // positive scale, fitScale lowers the scale to the side and pixel limits and the check runs
  // again.
  auto checked = checkExport(*rect, options.scale);
  if (!checked.ok()) {
    if (!options.fitToLimits || !std::isfinite(options.scale) || !(options.scale > 0))
      return fail(checked.error());
    double fitted = fitScale(*rect, options.scale, kMaxSide, kMaxPixels);
    // A fitted scale below 0.01, or NaN, gives up and reports the first error.
    if (!(fitted >= 0.01)) return fail(checked.error());
    out.scale = fitted;
    out.fitted = true;
    checked = checkExport(*rect, fitted);
    if (!checked.ok()) return fail(checked.error());
  }
  out.size = *checked;
  preload(renderer, keys, load);
  // The key set goes to renderImage as the layers to draw.
  std::set<std::string> only(keys.begin(), keys.end());
  auto bytes = renderer.renderImage(*rect, out.scale, options.format, options.quality, &only);
  if (!bytes.ok()) return fail(bytes.error());
  out.bytes = std::move(*bytes);
  return out;
}

// Cairo keeps vector coordinates in 24.8 fixed point, so past about 8.4 million
// units they wrap around and the file comes out damaged; vector pages stay well
// inside that.
namespace {
// About half of the 8.4 million wrap point.
constexpr double kVectorSide = 4'000'000;
bool vectorSizeFits(const Rect& rect) {
  return rect.width <= kVectorSide && rect.height <= kVectorSide;
}
}  // namespace

Result<std::string> exportPdf(render::Renderer& renderer, const std::vector<std::string>& keys,
                              const std::string& title, const MediaLoader& load) {
  std::vector<render::Renderer::PdfPage> pages;
  // Adds one page per key, in the given order. Empty layers are skipped, but a single oversized
  // layer fails the whole PDF.
  for (const auto& key : keys) {
    auto rect = layerExportRect(renderer, key);
    if (!rect || !(rect->width > 0) || !(rect->height > 0)) continue;
    if (!vectorSizeFits(*rect)) return fail("PDF export failed");
    pages.push_back({key, *rect});
  }
  // If no page is left, there is nothing to write.
  if (pages.empty()) return fail("PDF export failed");
  preload(renderer, keys, load);
  return renderer.renderPdf(pages, title);
}

Result<std::string> exportSvg(render::Renderer& renderer, const std::string& key,
                              const MediaLoader& load) {
  auto rect = layerExportRect(renderer, key);
  if (!rect || !(rect->width > 0) || !(rect->height > 0) || !vectorSizeFits(*rect))
    return fail("SVG export failed");
  preload(renderer, {key}, load);
  return renderer.renderSvg(key, *rect);
}

Result<ExportedImage> agentScreenshot(render::Renderer& renderer, const std::string& key,
                                      double requestedScale, const MediaLoader& load) {
  return agentScreenshot(renderer, std::vector<std::string>{key}, requestedScale, load);
}

Result<ExportedImage> agentScreenshot(render::Renderer& renderer,
                                      const std::vector<std::string>& keys, double requestedScale,
                                      const MediaLoader& load) {
  auto rect = unionRect(renderer, keys);
  if (!rect) return fail(nothingToExport(keys));
  if (!std::isfinite(requestedScale) || !(requestedScale > 0))
    return fail("Export scale " + js::numberToString(requestedScale) +
                " must be a number above 0 (1 = design size, 2 = retina).");
  ExportedImage out;
  // The scale comes from the screenshot side and pixel limits. fitted is set when fitScale
  // returned less than the request.
  out.scale = fitScale(*rect, requestedScale, kScreenshotSide, kScreenshotPixels);
  out.fitted = out.scale < requestedScale;
  out.size = pixelSize(*rect, out.scale);
  // The general limits apply on top of the screenshot box.
  if (out.size.width <= 0 || out.size.height <= 0 || !fitsLimits(out.size))
    return fail(nothingToExport(keys));
  preload(renderer, keys, load);
  std::set<std::string> only(keys.begin(), keys.end());
  auto bytes = renderer.renderImage(*rect, out.scale, render::ImageFormat::Png, 1, &only);
  if (!bytes.ok()) return fail(bytes.error());
  out.bytes = std::move(*bytes);
  return out;
}

Result<std::string> documentThumbnail(render::Renderer& renderer, const Value& document,
                                      const Libraries& libraries, const Value& theme, int size,
                                      const MediaLoader& load) {
  // Only top-level layers on the document's first page are considered, and the first that builds a
  // scene is used.
  std::string page = pagesOf(document)[0]["id"].asString();
  std::optional<scene::SceneRoot> root;
  scene::SceneInput input;
  input.document = document;
  input.libraries = libraries;
  input.tokens = scene::documentTokens(document, libraries, theme);
  for (const Value& top : document["children"].asArray()) {
    if (pageOf(document, top) != page) continue;
    // Alone at the origin.
    root = scene::buildRoot(input, top.with("x", 0).with("y", 0));
    if (root) break;
  }
  if (!root) return fail("Nothing to export: the document has no visible layer.");
  const std::string stash = "vexa-thumbnail";
  renderer.sceneStash(stash);
  // The canvas's scene comes back whatever happens below.
  struct Restore {
    render::Renderer& r;
    std::string name;
    // Runs on every return path once the stash is taken, failures included.
    ~Restore() { r.sceneRestore(name); }
  } restore{renderer, stash};
  auto status = renderer.setScene({root->node});
  if (!status.ok()) return fail(status.error());
  auto rect = layerExportRect(renderer, root->uid);
  if (!rect || !(rect->width > 0) || !(rect->height > 0)) return fail(nothingToExport({root->uid}));
  // The layer's own box decides the scale; its shadows come along.
  auto world = renderer.worldOf(root->uid);
  double longer = std::max(world->width, world->height);
  // The longer side is scaled down to size and never up. Example: size 256 gives 0.25 on a 1024 ×
  // 512 layer and stays 1 on a 100 × 50 layer.
  double scale = longer > 0 ? std::min(1.0, size / longer) : 1;
  preload(renderer, {root->uid}, load);
  std::set<std::string> only{root->uid};
  return renderer.renderImage(*rect, scale, render::ImageFormat::Png, 1, &only);
}

// Appends " 2", " 3" and so on until the name differs from every name already emitted. Example: "A
// 2", "A", "A" gives "A 2", "A", "A 3".
std::vector<std::string> uniqueNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::set<std::string> taken;
  for (const auto& n : names) {
    std::string candidate = n;
    for (int k = 2; taken.count(candidate); ++k) candidate = n + " " + std::to_string(k);
    taken.insert(candidate);
    out.push_back(candidate);
  }
  return out;
}

}  // namespace vexa::exporting
