// Shapes of layers in their box space, and the small shapes drawn at the ends
// of open paths. Private to the backend.
#pragma once

#include <vector>

#include "render/draw/layer.h"

namespace vexa::draw {

// The transform from a path layer's view box to its box, and the parsed path.
struct PathGeometry {
  geometry::Path path;  // in view-box space
  geometry::Affine toBox;
  bool closed = false;  // every subpath closed
};
PathGeometry pathGeometryOf(const Layer& layer);

struct Marker {
  geometry::Path path;  // in the same space as the path it ends
  bool filled = true;
};
// Marker shapes for a path's start and end, sized from the stroke width.
std::vector<Marker> markersOf(const PathShape& shape, const geometry::Path& path,
                              double strokeWidth);

}  // namespace vexa::draw
