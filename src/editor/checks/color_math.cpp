// Colour arithmetic of the checks: parsing with a bounded cache, WCAG contrast,
// OKLab distances for the palette and HSL for lightness moves and hue names.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Size bound of the parse cache in colorOf; reaching it empties the whole map rather than evicting
// single entries.
constexpr std::size_t kMaxCachedColors = 20000;

// sRGB channel (0..1) to linear light, with the 0.03928 threshold that WCAG luminance uses; for
// example 0.5 gives (0.555 / 1.055)^2.4 ≈ 0.214.
double toLinear(double c) {
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Clamps to 0..1 and rounds to the nearest 8-bit value: 0.5 becomes 127.5, which lround takes away
// from zero to 128.
int channel(double v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

}  // namespace

std::optional<Rgba> colorOf(std::string_view text) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::optional<Rgba>> cache;
  // Empty text and text over 200 characters is neither parsed nor cached.
  if (text.empty() || text.size() > 200) return std::nullopt;
  std::string key(text);
  {
    std::lock_guard lock(mutex);
    auto it = cache.find(key);
    // Failed parses are cached as nullopt too, so a bad string is parsed only once until the cache
    // is cleared.
    if (it != cache.end()) return it->second;
  }
  // Parsing runs outside the lock, so two threads may parse the same text; emplace then keeps
  // whichever entry arrived first.
  std::optional<Rgba> parsed = draw::parseColor(text);
  // A colour with any non-finite channel counts as unparsable and is cached as such.
  if (parsed && !(std::isfinite(parsed->r) && std::isfinite(parsed->g) &&
                  std::isfinite(parsed->b) && std::isfinite(parsed->a)))
    parsed.reset();
  std::lock_guard lock(mutex);
  if (cache.size() >= kMaxCachedColors) cache.clear();
  cache.emplace(std::move(key), parsed);
  return parsed;
}

std::string hex6(const Rgba& c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
  return buffer;
}

std::string hexUpper(const Rgba& c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", channel(c.r), channel(c.g), channel(c.b));
  return buffer;
}

bool isOpaque(const Rgba& c) {
  return c.a >= 0.999;
}

// Straight-alpha source-over: each channel is weighted by its alpha and divided by the result
// alpha. White at 0.5 over opaque black gives a = 1 and r = 0.5.
Rgba over(const Rgba& top, const Rgba& bottom) {
  double a = top.a + bottom.a * (1 - top.a);
  // Two fully transparent colours would divide by zero, so the result is plain transparent.
  if (a <= 0) return {0, 0, 0, 0};
  auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// Channels are quantised through channel first, so a colour and its hex text always yield the same
// luminance.
double relativeLuminance(const Rgba& c) {
  // On the 8-bit channel values, as a colour written in hex is.
  auto lin = [](double v) { return toLinear(channel(v) / 255.0); };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Lighter over darker, each plus 0.05: white against black gives 1.05 / 0.05 = 21, and the ratio
// is symmetric in its arguments.
double contrastRatio(const Rgba& a, const Rgba& b) {
  double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Clamps and linearises with the 0.04045 threshold on unquantised channels, unlike
// relativeLuminance.
Lab oklab(const Rgba& c) {
  auto lin = [](double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  double r = lin(c.r), g = lin(c.g), b = lin(c.b);
  double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double labDistance(const Lab& x, const Lab& y) {
  return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) +
                   (x.b - y.b) * (x.b - y.b)) *
         100;
}

double oklabChroma(const Lab& c) {
  return std::sqrt(c.a * c.a + c.b * c.b);
}

Hsl hslOf(const Rgba& c) {
  double r = std::clamp(c.r, 0.0, 1.0), g = std::clamp(c.g, 0.0, 1.0),
         b = std::clamp(c.b, 0.0, 1.0);
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2, d = mx - mn;
  // Greys (max equals min) have no hue or saturation; both are returned as 0.
  if (d <= 0) return {0, 0, l};
  double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  double h;
  // Hue comes from the sector of the largest channel; g < b adds 6 so the red sector stays
  // positive. Magenta (1, 0, 1) gives (0 − 1) / 1 + 6 = 5, or 300°.
  if (mx == r)
    h = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  return {h * 60, s, l};
}

Rgba fromHsl(const Hsl& c, double alpha) {
  // Hue is wrapped into [0, 360): −30 becomes 330.
  double h = std::fmod(c.h, 360.0);
  if (h < 0) h += 360;
  double s = std::clamp(c.s, 0.0, 1.0), l = std::clamp(c.l, 0.0, 1.0);
  double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
  auto hue = [&](double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double hh = h / 360;
  // Red, green and blue sample one hue curve at offsets of +1/3, 0 and −1/3 of a turn.
  return {hue(hh + 1.0 / 3), hue(hh), hue(hh - 1.0 / 3), alpha};
}

bool isStrongColor(const Rgba& c) {
  Hsl h = hslOf(c);
  return h.s >= 0.4 && h.l >= 0.2 && h.l <= 0.8;
}

}  // namespace vexa::checks::detail
