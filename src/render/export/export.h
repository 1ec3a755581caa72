// Exports of layers from a renderer's scene: pictures fitted to the limits,
// PDF and SVG, agent screenshots, document thumbnails, and export file names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "document/document.h"
#include "render/export/limits.h"
#include "render/renderer.h"

namespace vexa::exporting {

// Brings the media a picture needs into the renderer (the caller knows where
// files and assets live). Called with the keys the layers use that the
// renderer does not have yet.
using MediaLoader =
    std::function<void(render::Renderer& renderer, const std::vector<std::string>& keys)>;

// The rectangle a layer's export covers: its drawn box (turned boxes by their
// bounds) grown by its visual overflow. None when the key is not drawn.
std::optional<geometry::Rect> layerExportRect(const render::Renderer& renderer,
                                              const std::string& key);

// Media keys the layer and its descendants paint with.
std::vector<std::string> mediaKeysOf(const render::Renderer& renderer, const std::string& key);

struct ImageOptions {
  render::ImageFormat format = render::ImageFormat::Png;
  double scale = 1;
  double quality = 0.92;
  // Fit to the limits instead of refusing a picture that is too large.
  bool fitToLimits = false;
};
struct ExportedImage {
  std::string bytes;
  double scale = 1;  // the scale used (lower than asked when fitted)
  PixelSize size;
  bool fitted = false;
};
// The layer alone as a picture; refuses with the exact sentences of the limits
// ("Nothing to export: …" when it has no size or is not drawn).
Result<ExportedImage> exportImage(render::Renderer& renderer, const std::string& key,
                                  const ImageOptions& options, const MediaLoader& load = {});
// Several layers in one picture: the union of their rectangles, only they
// drawn (the whole drawn page when given every root).
Result<ExportedImage> exportImage(render::Renderer& renderer, const std::vector<std::string>& keys,
                                  const ImageOptions& options, const MediaLoader& load = {});
// One page per layer; "PDF export failed" when none of them is drawn.
Result<std::string> exportPdf(render::Renderer& renderer, const std::vector<std::string>& keys,
                              const std::string& title, const MediaLoader& load = {});
// The layer in its export rectangle; "SVG export failed" when it is not drawn.
Result<std::string> exportSvg(render::Renderer& renderer, const std::string& key,
                              const MediaLoader& load = {});

// An agent's look at a layer: PNG fitted into 1568 px a side and 1,150,000 px.
Result<ExportedImage> agentScreenshot(render::Renderer& renderer, const std::string& key,
                                      double requestedScale = 2, const MediaLoader& load = {});
// The same for several layers in one picture (the union of their rectangles).
Result<ExportedImage> agentScreenshot(render::Renderer& renderer,
                                      const std::vector<std::string>& keys,
                                      double requestedScale = 2, const MediaLoader& load = {});

// The first visible top-level layer of the document's first page, alone at the
// origin in a temporary scene (the renderer's scene is stashed and restored
// whatever happens), scaled so that its longer side is at most `size`, as PNG.
Result<std::string> documentThumbnail(render::Renderer& renderer, const Value& document,
                                      const Libraries& libraries, const Value& theme,
                                      int size = 480, const MediaLoader& load = {});

// Names made unique within one export: repeats get " 2", " 3", …
std::vector<std::string> uniqueNames(const std::vector<std::string>& names);

}  // namespace vexa::exporting
