/*
 * Compares a drawn Cairo image surface with a PNG reference at sourceDir()/folder/name.png, or
 * writes that reference when VEXA_UPDATE_GOLDEN is exactly "1". A comparison loads the PNG and
 * rejects a missing, unreadable or differently sized file. It then walks both surfaces row by row,
 * using each one's own stride. For each pixel it takes the largest difference among the four bytes
 * and counts pixels above the channel tolerance. It fails when their share of all pixels exceeds
 * the allowed fraction, and saves the failing drawing to the temporary directory.
 */
#include "support/golden.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace vexa::testing {

std::string sourceDir() {
  const char* dir = std::getenv("VEXA_SOURCE_DIR");
  // When the variable is unset, the working directory is used, so relative folders resolve from
  // wherever the test runs.
  return dir ? dir : ".";
}

GoldenResult compareWithGolden(cairo_surface_t* image, const std::string& folder,
                               const std::string& name, int channelTolerance,
                               double maxDifferentFraction) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(sourceDir()) / folder / (name + ".png");
  const char* update = std::getenv("VEXA_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    // Creating the folder first lets the first reference of a new folder be written.
    fs::create_directories(path.parent_path());
    if (cairo_surface_write_to_png(image, path.c_str()) != CAIRO_STATUS_SUCCESS)
      return {false, "could not write " + path.string()};
    return {true, "written " + path.string()};
  }
  if (!fs::exists(path))
    return {false, "no reference picture " + path.string() + " (run with VEXA_UPDATE_GOLDEN=1)"};
  cairo_surface_t* ref = cairo_image_surface_create_from_png(path.c_str());
  GoldenResult result;
  if (cairo_surface_status(ref) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(ref);
    return {false, "cannot read " + path.string()};
  }
  // Flushing makes pending drawing visible in the pixel data read below.
  cairo_surface_flush(image);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  if (cairo_image_surface_get_width(ref) != w || cairo_image_surface_get_height(ref) != h) {
    cairo_surface_destroy(ref);
    return {false, name + ": size differs from the reference"};
  }
  // The reference is decoded as ARGB32 or RGB24; compare premultiplied values.
  bool refOpaque = cairo_image_surface_get_format(ref) == CAIRO_FORMAT_RGB24;
  bool imgOpaque = cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24;
  const std::uint8_t* a = cairo_image_surface_get_data(image);
  const std::uint8_t* b = cairo_image_surface_get_data(ref);
  int sa = cairo_image_surface_get_stride(image), sb = cairo_image_surface_get_stride(ref);
  long different = 0;
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    auto* ra = reinterpret_cast<const std::uint32_t*>(a + static_cast<std::ptrdiff_t>(y) * sa);
    auto* rb = reinterpret_cast<const std::uint32_t*>(b + static_cast<std::ptrdiff_t>(y) * sb);
    for (int x = 0; x < w; ++x) {
      // RGB24 leaves the top byte unused, so it is forced to 0xff: 0x00112233 becomes 0xff112233
      // and matches the same opaque pixel stored as ARGB32.
      std::uint32_t pa = ra[x] | (imgOpaque ? 0xff000000u : 0),
                    pb = rb[x] | (refOpaque ? 0xff000000u : 0);
      int d = 0;
      // Shifts 0, 8, 16 and 24 visit the four bytes; for 0xff102030 against 0xff10202a, d is 6,
      // within the default tolerance of 8.
      for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((pa >> shift) & 255) -
                                 static_cast<int>((pb >> shift) & 255)));
      worst = std::max(worst, d);
      if (d > channelTolerance) ++different;
    }
  }
  cairo_surface_destroy(ref);
  double fraction = static_cast<double>(different) / (static_cast<double>(w) * h);
  // With the default fraction 0.002, a 100 by 100 image may have 20 differing pixels; 21 fails.
  if (fraction > maxDifferentFraction) {
    fs::path actual = fs::temp_directory_path() / (name + ".actual.png");
    cairo_surface_write_to_png(image, actual.c_str());
    return {false, name + ": " + std::to_string(different) + " pixels differ (largest difference " +
                       std::to_string(worst) + "); the drawing is in " + actual.string()};
  }
  return {true, ""};
}

}  // namespace vexa::testing
