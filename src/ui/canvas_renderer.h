// What the canvas asks of a renderer: the layers of one page, drawn with a
// view, and where each layer ended up. The renderer module satisfies this; the
// stand-in below draws boards and free-placed shapes until it does.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "editor/shell/shell.h"

namespace vexa {

class Libraries;

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const {
    return px >= x && py >= y && px <= x + width && py <= y + height;
  }
};

class CanvasRenderer {
 public:
  virtual ~CanvasRenderer() = default;
  // The page's layers as they should be drawn; cheap when nothing changed.
  virtual void setScene(const Value& doc, const Libraries* libraries, const std::string& pageId,
                        const Value& theme) = 0;
  // Draws in viewport coordinates: a canvas point p lands at p * zoom + pan.
  virtual void draw(cairo_t* cr, const View& view, double deviceScale) = 0;
  // The layers under a canvas point, from the top-level layer down to the deepest.
  virtual std::vector<std::string> hitChain(double x, double y) const = 0;
  // A layer's drawn box in canvas coordinates.
  virtual std::optional<Rect> bounds(const std::string& uid) const = 0;
  // The union of every layer on the page.
  virtual std::optional<Rect> allBounds() const = 0;
};

// The renderer the window uses.
std::unique_ptr<CanvasRenderer> makeCanvasRenderer();

}  // namespace vexa
