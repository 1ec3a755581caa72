/*
 * Turns a layer's box and effects into the rectangle its picture covers, converts a rectangle and
 * a scale into whole pixel sizes, and tests sizes against the limits. checkExport combines these:
 * it measures the picture at the asked scale and, when it is too large, searches for the largest
 * two-decimal scale that fits so that the refusal can name it. fitScale runs the same kind of
 * search at four decimals for callers that shrink the picture instead of refusing it.
 */
#include "render/export/limits.h"

#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "render/draw/layer.h"

namespace vexa::exporting {

using geometry::Rect;

namespace {

// Effect sizes as the drawing takes them: within its coordinate range, so
// the rectangle holds what is drawn and stays finite.
double num(const Value& v, double fallback = 0) {
  // Non-numbers and infinities take the fallback instead of being clamped, so a missing "blur"
  // reads as 0 and a missing strokeWidth as the caller's 1.
  return v.isNumber() && std::isfinite(v.asNumber()) ? draw::clampCoordinate(v.asNumber())
                                                     : fallback;
}

std::string text(double n) {
  return js::numberToString(n);
}

double floorTo(double v, double step) {
  // The 1e-9 nudge stops a quotient that lands a rounding error below a whole step from losing
  // that step: 0.3 / 0.01 is 29.999999999999996, which becomes 30, so the result stays 0.3.
  return std::floor(v / step + 1e-9) * step;
}

}  // namespace

Rect exportRect(const Value& node, const Rect& box) {
  Rect out = box;
  double stroke = 0;
  // The stroke widens the rectangle only when at least one stroke paint exists. The widest of
  // strokeWidth and the per-side widths counts for every side, and any alignment other than inner
  // or inside, including none, counts as centred: a width of 10 grows each side by 5.
  if (!node["strokes"].asArray().empty()) {
    double width = num(node["strokeWidth"], 1);
    for (const Value& w : node["strokeSides"].asArray()) width = std::max(width, num(w));
    const std::string& align = node["strokeAlign"].asString();
    if (align == "outer" || align == "outside")
      stroke = width;
    else if (align != "inner" && align != "inside")
      stroke = width / 2;
  }
  out = out.outset(std::max(0.0, stroke));
  for (const Value& s : node["shadows"].asArray()) {
    if (s["inner"].asBool()) continue;
    // Each shadow grows the plain box, not the stroke-grown one. For example, blur 4 and spread 2
    // grow it by 8 a side before the offset shifts the copy, and a negative spread that collapses
    // it drops the shadow.
    double grow = num(s["blur"]) * 1.5 + num(s["spread"]);
    Rect r = box.outset(grow);
    if (r.width <= 0 || r.height <= 0) continue;
    out = out.united({r.x + num(s["x"]), r.y + num(s["y"]), r.width, r.height});
  }
  double blur = num(node["blur"]);
  if (blur > 0) out = out.outset(blur * 1.5);
  return out;
}

PixelSize pixelSize(const Rect& rect, double scale) {
  // A hair of tolerance so that 100 × 1.1 is 110, not 111.
  // Past what an int holds (or not a number) is past every limit.
  auto side = [&](double v) {
    double px = std::ceil(v * scale - 1e-9);
    if (!(px < 2147483647.0)) return 2147483647;
    return static_cast<int>(px);
  };
  // A negative width or height gives a negative pixel count, which is clamped to 0.
  return {std::max(0, side(rect.width)), std::max(0, side(rect.height))};
}

bool fitsLimits(PixelSize s, int maxSide, double maxPixels) {
  return s.width <= maxSide && s.height <= maxSide &&
         static_cast<double>(s.width) * s.height <= maxPixels;
}

Result<PixelSize> checkExport(const Rect& rect, double scale) {
  if (!std::isfinite(scale) || !(scale > 0))
    return fail("Export scale " + text(scale) +
                " must be a number above 0 (1 = design size, 2 = retina).");
  PixelSize size = pixelSize(rect, scale);
  if (fitsLimits(size)) return size;
  std::string limits =
      std::to_string(kMaxSide) + " px a side and " + text(kMaxPixels / 1e6) + " MP";
  // For example, 20000×10000 at scale 1 is too wide. fitScale returns 0.5656, which floors to
  // 0.56, and 11200×5600 px fits, so the message suggests 0.56.
  double t = floorTo(fitScale(rect, scale, kMaxSide, kMaxPixels), 0.01);
  while (t >= 0.01 && !fitsLimits(pixelSize(rect, t))) t = floorTo(t - 0.01, 0.01);
  if (t < 0.01) {
    return fail("This layer is " + text(js::round(rect.width)) + "×" +
                text(js::round(rect.height)) +
                ", too large to export as an image at any scale (the limit is " + limits +
                "). Export a smaller part of it, or make it smaller.");
  }
  // Megapixels are kept to one decimal by rounding tenths: 20000×10000 px reports 200 MP.
  double mp = js::round(static_cast<double>(size.width) * size.height / 1e6 * 10) / 10;
  return fail("Export at scale " + text(scale) + " would be " + std::to_string(size.width) + "×" +
              std::to_string(size.height) + " px (" + text(mp) + " MP); the limit is " + limits +
              ". Use scale " + text(std::round(t * 100) / 100) + " or less.");
}

double fitScale(const Rect& rect, double requested, double longestSide, double maxPixels) {
  double larger = std::max(rect.width, rect.height), area = rect.width * rect.height;
  // A rectangle with no area, or with a NaN side, needs no fitting, so the requested scale comes
  // back unchanged.
  if (!(larger > 0) || !(area > 0)) return requested;
  // The side bound is longestSide over the longer side, and the area bound is the square root of
  // maxPixels over the area. The scale is checked afterwards because rounding each side up can
  // still push the picture past a limit.
  double direct = floorTo(std::min(longestSide / larger, std::sqrt(maxPixels / area)), 0.0001);
  double s = std::min(requested, direct);
  for (int i = 0; i < 10000 && s > 0; ++i) {
    PixelSize p = pixelSize(rect, s);
    if (p.width <= longestSide && p.height <= longestSide &&
        static_cast<double>(p.width) * p.height <= maxPixels)
      break;
    // Each step lowers by 0.1 % and keeps four decimals, so that the scale
    // reported is the one drawn.
    double lowered = floorTo(s * 0.999, 0.0001);
    // The fixed 0.0001 step keeps the loop moving if flooring ever fails to lower s. The loop
    // stops after 10000 steps or at 0, so the result is not promised to fit.
    s = lowered < s ? lowered : s - 0.0001;
  }
  return s;
}

int bandRows(int width) {
  // Bands hold about 4 million pixels, between 16 and 4096 rows: a width of 1000 gives 4000 rows,
  // 16384 gives 244, and 500000 gives 16.
  if (width <= 0) return 4096;
  return std::min(4096, std::max(16, 4'000'000 / width));
}

std::string nothingToExport(const std::vector<std::string>& ids) {
  std::string joined;
  for (std::size_t i = 0; i < ids.size(); ++i) joined += (i ? ", " : "") + ids[i];
  return "Nothing to export: " + joined + " has no size (0×0) or is not drawn.";
}

}  // namespace vexa::exporting
