// The arithmetic of image exports: how far a layer's picture reaches beyond
// its box, how large a picture may be, the scale that fits a box, and the
// bands large pictures are drawn in. Pure functions, no drawing.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "render/geometry/geometry.h"

namespace vexa::exporting {

inline constexpr int kMaxSide = 16384;
inline constexpr double kMaxPixels = 64'000'000;
// Agent screenshots fit this box.
inline constexpr int kScreenshotSide = 1568;
inline constexpr double kScreenshotPixels = 1'150'000;

// The laid-out box grown by the layer's visual overflow: each outer shadow
// reaches blur × 1.5 + spread beyond the box, shifted by its offset; a layer
// blur radius × 1.5; a stroke its full width when outside, half when centred.
geometry::Rect exportRect(const Value& sceneNode, const geometry::Rect& box);

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};
// The picture's size at a scale, each side rounded up.
PixelSize pixelSize(const geometry::Rect& rect, double scale);
bool fitsLimits(PixelSize size, int maxSide = kMaxSide, double maxPixels = kMaxPixels);

// The picture size of an export, or the exact sentence that refuses it: a
// scale that is not a number above 0, a picture past the limits (with the
// largest scale that fits, floored to two decimals), or a layer too large at
// any scale of at least 0.01.
Result<PixelSize> checkExport(const geometry::Rect& rect, double scale);

// The largest scale up to `requested` whose rounded-up picture fits within
// `longestSide` a side and `maxPixels` in all: the direct fit floored to four
// decimals, then lowered in steps of 0.1 % until it fits.
double fitScale(const geometry::Rect& rect, double requested, double longestSide, double maxPixels);

// Rows per band when a large picture is drawn in parts.
int bandRows(int width);

// "Nothing to export: <ids> has no size (0×0) or is not drawn."
std::string nothingToExport(const std::vector<std::string>& ids);

}  // namespace vexa::exporting
