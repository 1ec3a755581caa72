// Colour strings as documents and agents write them, read into straight RGBA.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::draw {

// Straight (not premultiplied) colour, each channel 0..1.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Rgba&) const = default;
  Rgba withAlpha(double alpha) const { return {r, g, b, alpha}; }
};

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", rgb()/rgba() and hsl()/hsla() in their
// comma and space forms, "transparent" and the CSS colour keywords. Anything else
// (an unresolved "$reference", an empty string) is not a colour.
std::optional<Rgba> parseColor(std::string_view text);

// The colour as "#rrggbb" or "#rrggbbaa" (alpha only when below 1).
std::string toHex(const Rgba& c);

// The luminance a luminance mask reads (0.2125 R + 0.7154 G + 0.0721 B on the
// sRGB values, alpha ignored), 0..1.
double luminance(const Rgba& c);

}  // namespace vexa::draw
