// The Cairo backend: draws laid-out layers onto any cairo_t (the canvas's image
// surface, an export's PNG, PDF or SVG surface).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "render/draw/layer.h"
#include "render/geometry/owned.h"

namespace vexa::draw {

// Decoded images by media key, at the resolution a draw needs.
class MediaSource {
 public:
  virtual ~MediaSource() = default;
  // An image surface for `key` good for covering `pixelWidth` × `pixelHeight`
  // device pixels, or null while it is not loaded or cannot be decoded (the
  // request is noted so the owner can load it). Owned by the source; valid
  // until the draw returns.
  virtual cairo_surface_t* image(const std::string& key, double pixelWidth, double pixelHeight) = 0;
};

// Images a MediaSource hands out decoded below their natural size carry that
// size (two doubles, width and height) under this key, so placement does not
// depend on the decode level.
const cairo_user_data_key_t* naturalSizeKey();

// Text and icon glyphs, drawn through the text module.
class TextEngine {
 public:
  virtual ~TextEngine() = default;
  // The text block laid in a width × height box at the origin, coloured by the
  // current source of `cr` (runs with their own colour keep it).
  virtual void drawText(cairo_t* cr, const Value& block, double width, double height) = 0;
  // One icon-font glyph centred in the box, coloured by the current source.
  virtual void drawGlyph(cairo_t* cr, const Glyph& glyph, double width, double height) = 0;
  // The text's outlines appended to the current path (for stroking text).
  virtual void appendTextPath(cairo_t* cr, const Value& block, double width, double height) = 0;
};

// Blurred shadow masks kept between draws: the canvas draws the same shadows
// again as it pans. Owned by the caller; one thread at a time.
class ShadowCache {
 public:
  ShadowCache() = default;
  ShadowCache(const ShadowCache&) = delete;
  ShadowCache& operator=(const ShadowCache&) = delete;
  // The mask for `key` and its offset from the layer's whole-pixel device origin.
  cairo_surface_t* find(const std::string& key, int& dx, int& dy);
  // Keeps a reference to `mask`.
  void put(const std::string& key, cairo_surface_t* mask, int dx, int dy);
  // Called once per frame: masks unused for a while go once the cache is full.
  void nextFrame();
  void clear();
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    cairo::Surface mask;
    int dx = 0, dy = 0;
    std::size_t bytes = 0;
    std::uint64_t lastUse = 0;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t frame_ = 0;
};

struct PaintOptions {
  MediaSource* media = nullptr;
  TextEngine* text = nullptr;
  // PDF and SVG surfaces: effects that need pixels are drawn into images of
  // `rasterScale` pixels per unit and placed as pictures.
  bool vector = false;
  double rasterScale = 2;
  // Only these layers are drawn (their descendants with them); others are
  // passed through to reach their children.
  const std::unordered_set<std::string>* onlyKeys = nullptr;
  // Layers left out of the drawing (and their descendants).
  const std::unordered_set<std::string>* hiddenKeys = nullptr;
  // Fast mode while interacting: blurs drawn at half resolution.
  bool fast = false;
  // Outline mode: every shape as a hairline, no paints or effects.
  bool outlineMode = false;
  // Where blurred shadow masks are kept between draws (none: made every time).
  ShadowCache* shadowCache = nullptr;
};

// Draws `layer` (placed by its box in the current user space of `cr`).
void paintLayer(cairo_t* cr, const Layer& layer, const PaintOptions& options);

// The outline of the layer's own shape in its box space (empty for text,
// icons drawn as glyphs, and groups without a boolean operation).
geometry::Path shapeOf(const Layer& layer);

// What the layer can touch in its parent's space: its box, its children's
// overflow, strokes, shadows and blurs. Computed once after layout and kept
// in `Layer::visual`.
void computeVisualBounds(Layer& layer);

}  // namespace vexa::draw
