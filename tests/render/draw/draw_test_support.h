// Builds drawable layers from scene JSON with their boxes written in ("box":
// [x, y, width, height], relative to the parent), standing in for layout.
#pragma once

#include <cairo.h>

#include <string>

#include "base/value.h"
#include "render/draw/layer.h"
#include "render/draw/painter.h"

namespace vexa::draw::testing {

inline void applyBoxes(Layer& layer, const Value& node) {
  const Value& b = node["box"];
  layer.box = {b[0].asNumber(), b[1].asNumber(), b[2].asNumber(), b[3].asNumber()};
  const Array& kids = node["children"].asArray();
  std::size_t k = 0;
  for (auto& child : layer.children) {
    while (k < kids.size() && !kids[k].isObject()) ++k;
    if (k < kids.size()) applyBoxes(child, kids[k++]);
  }
}

inline Layer layerFromJson(const std::string& json) {
  auto parsed = parseJson(json);
  if (!parsed.ok()) throw std::runtime_error(parsed.error);
  Layer l = readLayer(parsed.value);
  applyBoxes(l, parsed.value);
  computeVisualBounds(l);
  return l;
}

// Draws the layers of a JSON list on a white (or clear) canvas.
inline cairo_surface_t* drawScene(const std::string& jsonList, int width, int height,
                                  PaintOptions options = {}, bool white = true, double scale = 1) {
  auto parsed = parseJson(jsonList);
  if (!parsed.ok()) throw std::runtime_error(parsed.error);
  cairo_surface_t* s = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale), static_cast<int>(height * scale));
  cairo_t* cr = cairo_create(s);
  if (white) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_scale(cr, scale, scale);
  for (const Value& node : parsed.value.asArray()) {
    Layer l = readLayer(node);
    applyBoxes(l, node);
    computeVisualBounds(l);
    paintLayer(cr, l, options);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

}  // namespace vexa::draw::testing
