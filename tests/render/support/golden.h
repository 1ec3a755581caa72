// Reference pictures for drawing tests: a rendered image is compared with
// golden/<name>.png beside the test, within a tolerance. With
// VEXA_UPDATE_GOLDEN=1 in the environment the reference is (re)written instead.
#pragma once

#include <cairo.h>

#include <string>

namespace vexa::testing {

struct GoldenResult {
  bool ok = false;
  std::string message;
};

// `folder` is relative to the source tree (for example "tests/render/draw/golden").
// A pixel differs when a channel differs by more than `channelTolerance`; the
// comparison fails when more than `maxDifferentFraction` of pixels differ.
GoldenResult compareWithGolden(cairo_surface_t* image, const std::string& folder,
                               const std::string& name, int channelTolerance = 8,
                               double maxDifferentFraction = 0.002);

std::string sourceDir();

}  // namespace vexa::testing
