// Paints as Cairo sources. Private to the backend.
#pragma once

#include <cairo.h>

#include "render/draw/painter.h"
#include "render/geometry/owned.h"

namespace vexa::draw {

// A pattern painting `paint` over a layer box of `width` × `height` at the
// current user space of `cr`; null when it draws nothing (a media key not
// loaded). Opacity is part of the pattern.
cairo::Pattern paintPattern(cairo_t* cr, const Paint& paint, double width, double height,
                            const PaintOptions& options);

// Fills the current path of `cr` with the paint (path preserved).
void fillWithPaint(cairo_t* cr, const Paint& paint, double width, double height,
                   const PaintOptions& options, cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING);

void setSourceColor(cairo_t* cr, const Rgba& c, double alpha = 1);

}  // namespace vexa::draw
