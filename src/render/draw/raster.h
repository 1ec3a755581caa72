// Pixel work the vector backend cannot do: blurs, the blend modes Cairo lacks,
// luminance masks and image adjustments, on ARGB32 premultiplied image surfaces.
#pragma once

#include <cairo.h>

#include <array>

#include "render/draw/layer.h"
#include "render/geometry/owned.h"

namespace vexa::draw {

// Gaussian blur of standard deviation `sigma` pixels, in place (three box
// blurs per axis, as SVG's feGaussianBlur allows).
void gaussianBlur(cairo_surface_t* image, double sigma);

// Composites `source` over `backdrop` with a separable or non-separable blend
// mode, writing into `backdrop`. Both are image surfaces of the same size.
void blendInto(cairo_surface_t* backdrop, cairo_surface_t* source, BlendMode mode);

// Whether Cairo draws the mode itself (true for every mode but the linear ones).
bool cairoHasOperator(BlendMode mode);
cairo_operator_t cairoOperator(BlendMode mode);

// Replaces each pixel's alpha by its luminance times its alpha (colour dropped),
// turning a drawn layer into a luminance mask.
void luminanceToAlpha(cairo_surface_t* image);

// Exposure, contrast, saturation, temperature and tint, each −1..1, 0 = as is.
void adjustImage(cairo_surface_t* image, const std::array<double, 5>& adjust);

// A new ARGB32 surface holding a copy of `src` (any surface) at its own size.
cairo::Surface copyToImage(cairo_surface_t* src, int width, int height);

}  // namespace vexa::draw
