// The renderer's state, shared by its files.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "render/draw/layer.h"
#include "render/draw/painter.h"
#include "render/geometry/owned.h"
#include "render/layout/layout.h"
#include "render/media/media.h"
#include "render/renderer.h"

namespace vexa::render {

// A root laid out and read for drawing.
struct Laid {
  layout::LayoutNode input;
  layout::LayoutBox boxes;
  draw::Layer layer;
  std::uint64_t fontGeneration = 0;
  std::unordered_map<std::string, std::vector<const draw::Layer*>> byKey;
  std::unordered_map<const draw::Layer*, const draw::Layer*> parent;
  std::unordered_map<const draw::Layer*, Value> scene;  // the scene node of each layer
};

struct Root {
  Value scene;
  std::shared_ptr<Laid> laid;  // null until first needed, or after fonts change
};

// Draws text blocks and glyphs through the text module, parsing each block once.
class TextAdapter : public draw::TextEngine {
 public:
  void drawText(cairo_t* cr, const Value& block, double width, double height) override;
  void drawGlyph(cairo_t* cr, const draw::Glyph& glyph, double width, double height) override;
  void appendTextPath(cairo_t* cr, const Value& block, double width, double height) override;
  void clear() { blocks_.clear(); }

 private:
  const text::TextBlock& parsed(const Value& block);
  struct Entry {
    Value source;
    std::shared_ptr<const text::TextBlock> block;
  };
  std::unordered_map<const void*, Entry> blocks_;
};

struct Renderer::Impl {
  std::vector<std::shared_ptr<Root>> roots;
  std::map<std::string, std::vector<std::shared_ptr<Root>>> stash;
  media::MediaStore media;
  TextAdapter text;
  draw::ShadowCache shadows;

  cairo::Surface backing;
  int backingWidth = 0, backingHeight = 0;
  // What the frame in the backing store shows.
  bool frameValid = false;
  View frameView;
  std::uint64_t frameVersion = 0;
  std::uint64_t version = 1;  // rises with anything that changes what is drawn

  std::unordered_set<std::string> hidden;
  bool outlineMode = false;
  bool fast = false;

  const Laid& laid(Root& root);
  void changed() { ++version; }
  draw::PaintOptions paintOptions();
  // Draws every root into `cr` (its user space = world).
  void paintRoots(cairo_t* cr, const draw::PaintOptions& options);
  // (layer, root) for every box of a key.
  std::vector<const draw::Layer*> layersOf(const std::string& key, const Laid** owner = nullptr);
  geometry::Affine worldMatrix(const Laid& laid, const draw::Layer* layer) const;
};

}  // namespace vexa::render
