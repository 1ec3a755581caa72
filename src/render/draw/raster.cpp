/*
 * Pixel routines that work directly on the premultiplied bytes of Cairo image surfaces: a Gaussian
 * blur built from three running box blurs per axis, a per-pixel blend for modes Cairo lacks,
 * luminance-to-alpha for masks, colour adjustments, and a copy into a fresh ARGB32 image. Each
 * routine flushes the surface before it reads the data and marks the surface dirty after writing,
 * so Cairo's view stays in step with the bytes. The blur handles A8 and four-channel images. The
 * other routines read each pixel as a 32-bit word with alpha in the top byte.
 */
#include "render/draw/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vexa::draw {
namespace {

// One running box blur of width `size` along a line of `n` pixels spaced by
// `stride` bytes: out[i] averages in[i − offset … i − offset + size − 1], with
// transparent pixels beyond the ends (premultiplied, so zeros are exact).
template <int Channels>
void boxLine(const std::uint8_t* in, std::uint8_t* out, int n, int size, int offset) {
  // This is a fixed-point reciprocal of the box width: multiplying by inv and shifting right by 24
  // divides by size, and adding 1 << 23 first rounds to the nearest value. Each sum is at most 255
  // × size, so sum × inv stays at or below 255 × 2^24 and fits in 32 bits.
  const std::uint32_t inv = (1u << 24) / static_cast<std::uint32_t>(size);
  std::uint32_t sum[Channels] = {};
  // Prefills the window for out[0], clipped to the line. Example: size 3 with offset 1 sums in[0]
  // and in[1], and in[−1] counts as zero.
  for (int k = std::max(0, -offset), end = std::min(n, size - offset); k < end; ++k)
    for (int c = 0; c < Channels; ++c) sum[c] += in[k * Channels + c];
  for (int i = 0; i < n; ++i) {
    std::uint8_t* o = out + i * Channels;
    for (int c = 0; c < Channels; ++c)
      o[c] = static_cast<std::uint8_t>((sum[c] * inv + (1u << 23)) >> 24);
    // After out[i] is written, the window slides one pixel: the pixel at i − offset + size joins
    // and the one at i − offset leaves. Each output therefore costs the same work whatever the box
    // width.
    int leaving = i - offset, entering = i - offset + size;
    if (entering < n)
      for (int c = 0; c < Channels; ++c) sum[c] += in[entering * Channels + c];
    if (leaving >= 0)
      for (int c = 0; c < Channels; ++c) sum[c] -= in[leaving * Channels + c];
  }
}

// The same down whole columns at once, row by row, so memory is read in order.
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int values, int h, std::ptrdiff_t stride,
                int size, int offset, std::vector<std::uint32_t>& sums) {
  // Uses the same fixed-point division as boxLine. sums holds one running total per byte of a row,
  // and the caller passes it in so its storage is reused across the three passes.
  const std::uint32_t inv = (1u << 24) / static_cast<std::uint32_t>(size);
  sums.assign(static_cast<std::size_t>(values), 0);
  // Prefills the window of the first output row, with rows above the top or below the bottom
  // counted as transparent.
  for (int k = std::max(0, -offset), end = std::min(h, size - offset); k < end; ++k) {
    const std::uint8_t* row = in + k * stride;
    for (int v = 0; v < values; ++v) sums[v] += row[v];
  }
  for (int y = 0; y < h; ++y) {
    std::uint8_t* o = out + y * stride;
    for (int v = 0; v < values; ++v)
      o[v] = static_cast<std::uint8_t>((sums[v] * inv + (1u << 23)) >> 24);
    // Rows enter and leave the window exactly as pixels do in boxLine.
    int leaving = y - offset, entering = y - offset + size;
    if (entering < h) {
      const std::uint8_t* row = in + entering * stride;
      for (int v = 0; v < values; ++v) sums[v] += row[v];
    }
    if (leaving >= 0) {
      const std::uint8_t* row = in + leaving * stride;
      for (int v = 0; v < values; ++v) sums[v] -= row[v];
    }
  }
}

inline double clamp01(double v) {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

// This is the luminance used by the non-separable blend modes. The weights sum to 1, so a grey (v,
// v, v) has luminance v.
double lum(double r, double g, double b) {
  return 0.3 * r + 0.59 * g + 0.11 * b;
}

// Pulls channels that strayed outside 0..1 back toward the luminance, scaling their distance from
// it so the luminance stays l. A negative minimum is raised to 0 and a maximum above 1 is lowered
// to 1.
void clipColor(double& r, double& g, double& b) {
  double l = lum(r, g, b);
  double n = std::min({r, g, b}), x = std::max({r, g, b});
  if (n < 0) {
    r = l + (r - l) * l / (l - n), g = l + (g - l) * l / (l - n), b = l + (b - l) * l / (l - n);
  }
  if (x > 1) {
    r = l + (r - l) * (1 - l) / (x - l), g = l + (g - l) * (1 - l) / (x - l),
    b = l + (b - l) * (1 - l) / (x - l);
  }
}

// Shifts all three channels by the same amount so their luminance becomes l, then clips them back
// into range.
void setLum(double& r, double& g, double& b, double l) {
  double d = l - lum(r, g, b);
  r += d, g += d, b += d;
  clipColor(r, g, b);
}

double sat(double r, double g, double b) {
  return std::max({r, g, b}) - std::min({r, g, b});
}

// Gives the colour saturation s while keeping the channels in order: the smallest becomes 0, the
// largest becomes s, and the middle one keeps its relative place. Example: (0.2, 0.5, 0.8) with s
// = 0.3 becomes (0, 0.15, 0.3).
void setSat(double& r, double& g, double& b, double s) {
  // The pointers are sorted instead of the values, so the writes below land on r, g and b by rank.
  double* c[3] = {&r, &g, &b};
  std::sort(c, c + 3, [](double* x, double* y) { return *x < *y; });
  double& cmin = *c[0];
  double& cmid = *c[1];
  double& cmax = *c[2];
  if (cmax > cmin) {
    cmid = (cmid - cmin) * s / (cmax - cmin);
    cmax = s;
  } else {
    // A grey colour has no spread to stretch, so it becomes black here. The callers' setLum then
    // restores its brightness.
    cmid = cmax = 0;
  }
  cmin = 0;
}

// Per-channel blend on straight colours in 0..1, where cb is the backdrop and cs the source. The
// result is the mixed colour before compositing.
double separable(BlendMode mode, double cb, double cs) {
  switch (mode) {
    case BlendMode::Normal:
      return cs;
    case BlendMode::Multiply:
      return cb * cs;
    case BlendMode::Screen:
      return cb + cs - cb * cs;
    case BlendMode::Overlay:
      // Overlay is hard light with the source and backdrop swapped.
      return separable(BlendMode::HardLight, cs, cb);
    case BlendMode::Darken:
      return std::min(cb, cs);
    case BlendMode::Lighten:
      return std::max(cb, cs);
    case BlendMode::ColorDodge:
      // A black backdrop stays black even under a white source; this is checked before the
      // division.
      if (cb == 0) return 0;
      if (cs >= 1) return 1;
      return std::min(1.0, cb / (1 - cs));
    case BlendMode::ColorBurn:
      if (cb >= 1) return 1;
      if (cs <= 0) return 0;
      return 1 - std::min(1.0, (1 - cb) / cs);
    case BlendMode::HardLight:
      // Example: cs = 0.75 screens cb with 0.5.
      return cs <= 0.5 ? cb * 2 * cs : separable(BlendMode::Screen, cb, 2 * cs - 1);
    case BlendMode::SoftLight: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      // d is the curve that soft light pulls toward for bright sources: a cubic for backdrops up
      // to 0.25, and the square root above that.
      double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case BlendMode::Difference:
      return std::abs(cb - cs);
    case BlendMode::Exclusion:
      return cb + cs - 2 * cb * cs;
    case BlendMode::LinearBurn:
      return std::max(0.0, cb + cs - 1);
    case BlendMode::LinearDodge:
      return std::min(1.0, cb + cs);
    default:
      return cs;
  }
}

}  // namespace

void gaussianBlur(cairo_surface_t* image, double sigma) {
  // Written as !(sigma > 0.2) so that a NaN sigma also returns without blurring.
  if (!(sigma > 0.2)) return;
  cairo_surface_flush(image);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  std::ptrdiff_t stride = cairo_image_surface_get_stride(image);
  std::uint8_t* data = cairo_image_surface_get_data(image);
  if (!data || w <= 0 || h <= 0) return;
  // A blur far wider than the picture spreads it evenly; a cap keeps the box
  // sizes (and their sums) in range.
  sigma = std::min(sigma, 2.0 * std::max(w, h) + 8);
  // Box width for three passes approximating the Gaussian (SVG 1.1, feGaussianBlur).
  int d = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
  // Example: sigma = 2 gives floor(2 × 3 × 2.5066 / 4 + 0.5) = floor(4.26) = 4. That width is
  // even, so the passes are 4 (offset 2), 4 (offset 1) and 5 (offset 2).
  if (d < 1) return;
  int offsets[3];
  int sizes[3];
  // An odd width uses three identical centred boxes.
  if (d % 2 == 1) {
    sizes[0] = sizes[1] = sizes[2] = d;
    offsets[0] = offsets[1] = offsets[2] = d / 2;
  } else {
    // Even width: two boxes off-centre in opposite directions, then one of d + 1.
    sizes[0] = sizes[1] = d;
    offsets[0] = d / 2;
    // Offsets d/2 and d/2 − 1 shift the two even boxes half a pixel in opposite directions, so
    // together they stay centred.
    offsets[1] = d / 2 - 1;
    sizes[2] = d + 1;
    offsets[2] = d / 2;
  }
  // Shadows and masks are alpha only: one byte a pixel instead of four.
  const bool alphaOnly = cairo_image_surface_get_format(image) == CAIRO_FORMAT_A8;
  const int channels = alphaOnly ? 1 : 4;
  // The scratch buffer uses the image's stride, so both buffers share row addressing. Each pass
  // reads one buffer and writes the other.
  std::vector<std::uint8_t> tmp(static_cast<std::size_t>(stride) * h);
  std::uint8_t* a = data;
  std::uint8_t* b = tmp.data();
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      if (alphaOnly)
        boxLine<1>(a + y * stride, b + y * stride, w, sizes[pass], offsets[pass]);
      else
        boxLine<4>(a + y * stride, b + y * stride, w, sizes[pass], offsets[pass]);
    }
    // This pass's output becomes the next pass's input.
    std::swap(a, b);
  }
  std::vector<std::uint32_t> sums;
  for (int pass = 0; pass < 3; ++pass) {
    // The vertical passes treat every byte of a row as its own column, so each channel of a pixel
    // is blurred on its own.
    boxColumns(a, b, w * channels, h, stride, sizes[pass], offsets[pass], sums);
    std::swap(a, b);
  }
  if (a != data)
    for (int y = 0; y < h; ++y)
      std::copy_n(a + y * stride, static_cast<std::size_t>(w) * channels, data + y * stride);
  cairo_surface_mark_dirty(image);
}

// Linear burn and linear dodge are left to blendInto; every other mode maps to a Cairo operator.
bool cairoHasOperator(BlendMode mode) {
  return mode != BlendMode::LinearBurn && mode != BlendMode::LinearDodge;
}

// Maps a blend mode to its Cairo operator. Linear dodge becomes ADD.
cairo_operator_t cairoOperator(BlendMode mode) {
  switch (mode) {
    case BlendMode::Normal:
      return CAIRO_OPERATOR_OVER;
    case BlendMode::Darken:
      return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Multiply:
      return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::LinearBurn:
      return CAIRO_OPERATOR_MULTIPLY;  // nearest Cairo has
    case BlendMode::ColorBurn:
      return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::Lighten:
      return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::Screen:
      return CAIRO_OPERATOR_SCREEN;
    case BlendMode::LinearDodge:
      return CAIRO_OPERATOR_ADD;
    case BlendMode::ColorDodge:
      return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::Overlay:
      return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::SoftLight:
      return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
      return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
      return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
      return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
      return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
      return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
      return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
      return CAIRO_OPERATOR_HSL_LUMINOSITY;
  }
  // Reached only for a value outside the listed modes.
  return CAIRO_OPERATOR_OVER;
}

// Works on premultiplied ARGB words, one pixel at a time. It unpremultiplies both pixels, mixes
// the straight colours by the mode, then composites source-over and premultiplies again.
void blendInto(cairo_surface_t* backdrop, cairo_surface_t* source, BlendMode mode) {
  cairo_surface_flush(backdrop);
  cairo_surface_flush(source);
  // Only the area both surfaces cover is blended.
  int w = std::min(cairo_image_surface_get_width(backdrop), cairo_image_surface_get_width(source));
  int h =
      std::min(cairo_image_surface_get_height(backdrop), cairo_image_surface_get_height(source));
  int bs = cairo_image_surface_get_stride(backdrop), ss = cairo_image_surface_get_stride(source);
  std::uint8_t* bd = cairo_image_surface_get_data(backdrop);
  const std::uint8_t* sd = cairo_image_surface_get_data(source);
  if (!bd || !sd) return;
  bool nonSeparable = mode == BlendMode::Hue || mode == BlendMode::Saturation ||
                      mode == BlendMode::Color || mode == BlendMode::Luminosity;
  for (int y = 0; y < h; ++y) {
    auto* brow = reinterpret_cast<std::uint32_t*>(bd + static_cast<std::ptrdiff_t>(y) * bs);
    auto* srow = reinterpret_cast<const std::uint32_t*>(sd + static_cast<std::ptrdiff_t>(y) * ss);
    for (int x = 0; x < w; ++x) {
      std::uint32_t s = srow[x];
      double as = (s >> 24) / 255.0;
      // A fully transparent source pixel leaves the backdrop unchanged.
      if (as == 0) continue;
      std::uint32_t b = brow[x];
      double ab = (b >> 24) / 255.0;
      // Straight colours.
      double sr = ((s >> 16) & 255) / 255.0 / as, sg = ((s >> 8) & 255) / 255.0 / as,
             sb = (s & 255) / 255.0 / as;
      // A transparent backdrop has no colour to divide out, so its channels count as 0.
      double br = ab > 0 ? ((b >> 16) & 255) / 255.0 / ab : 0,
             bg = ab > 0 ? ((b >> 8) & 255) / 255.0 / ab : 0,
             bb = ab > 0 ? (b & 255) / 255.0 / ab : 0;
      // Rounding in the premultiplied bytes can put a straight channel slightly above 1.
      sr = clamp01(sr), sg = clamp01(sg), sb = clamp01(sb), br = clamp01(br), bg = clamp01(bg),
      bb = clamp01(bb);
      double mr, mg, mb;
      if (!nonSeparable) {
        mr = separable(mode, br, sr), mg = separable(mode, bg, sg), mb = separable(mode, bb, sb);
      } else {
        mr = sr, mg = sg, mb = sb;
        // Hue keeps the source hue and takes the backdrop's saturation and luminosity.
        if (mode == BlendMode::Hue) {
          mr = sr, mg = sg, mb = sb;
          setSat(mr, mg, mb, sat(br, bg, bb));
          setLum(mr, mg, mb, lum(br, bg, bb));
        } else if (mode == BlendMode::Saturation) {
          // Saturation gives the backdrop colour the source's saturation, then restores the
          // backdrop's luminosity.
          mr = br, mg = bg, mb = bb;
          setSat(mr, mg, mb, sat(sr, sg, sb));
          setLum(mr, mg, mb, lum(br, bg, bb));
        } else if (mode == BlendMode::Color) {
          // Color keeps the source hue and saturation and takes the backdrop's luminosity.
          setLum(mr, mg, mb, lum(br, bg, bb));
        } else {
          // Luminosity gives the backdrop colour the source's luminosity.
          mr = br, mg = bg, mb = bb;
          setLum(mr, mg, mb, lum(sr, sg, sb));
        }
      }
      // Compositing with the blended colour (W3C compositing, source-over).
      double ao = as + ab * (1 - as);
      auto channel = [&](double cs, double cb, double m) {
        // The sum has three parts: the source alone where the backdrop is clear, the blend where
        // both cover, and the backdrop alone where the source is clear. With as = ab = 1 it
        // reduces to m.
        double co = as * (1 - ab) * cs + as * ab * m + (1 - as) * ab * cb;  // premultiplied
        return static_cast<std::uint32_t>(std::lround(clamp01(co) * 255));
      };
      std::uint32_t outA = static_cast<std::uint32_t>(std::lround(clamp01(ao) * 255));
      // Capping each channel at outA keeps the pixel valid as premultiplied, with no channel above
      // alpha.
      std::uint32_t r = std::min(outA, channel(sr, br, mr));
      std::uint32_t g = std::min(outA, channel(sg, bg, mg));
      std::uint32_t bl = std::min(outA, channel(sb, bb, mb));
      brow[x] = (outA << 24) | (r << 16) | (g << 8) | bl;
    }
  }
  cairo_surface_mark_dirty(backdrop);
}

void luminanceToAlpha(cairo_surface_t* image) {
  cairo_surface_flush(image);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  int stride = cairo_image_surface_get_stride(image);
  std::uint8_t* data = cairo_image_surface_get_data(image);
  if (!data) return;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = row[x];
      // Premultiplied channels already carry alpha: luminance × alpha directly.
      double l = 0.2125 * ((p >> 16) & 255) + 0.7154 * ((p >> 8) & 255) + 0.0721 * (p & 255);
      // The value is rounded and clamped to a byte. The pixel becomes pure alpha with zero colour,
      // which is the form a mask needs.
      std::uint32_t a = static_cast<std::uint32_t>(std::lround(std::clamp(l, 0.0, 255.0)));
      row[x] = a << 24;
    }
  }
  cairo_surface_mark_dirty(image);
}

void adjustImage(cairo_surface_t* image, const std::array<double, 5>& adjust) {
  // When all five values are zero the image is left untouched.
  if (std::all_of(adjust.begin(), adjust.end(), [](double v) { return v == 0; })) return;
  // Exposure multiplies by 2^(2 × value), so −1 gives 0.25, 0.5 gives 2 and 1 gives 4.
  double exposure = std::pow(2.0, std::clamp(adjust[0], -1.0, 1.0) * 2);
  // The contrast and saturation factors run from 0 to 2, and 1 leaves the image as it is.
  double contrast = 1 + std::clamp(adjust[1], -1.0, 1.0);
  double saturation = 1 + std::clamp(adjust[2], -1.0, 1.0);
  // Temperature and tint are additive shifts of at most 0.15.
  double temperature = std::clamp(adjust[3], -1.0, 1.0) * 0.15;
  double tint = std::clamp(adjust[4], -1.0, 1.0) * 0.15;
  cairo_surface_flush(image);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  int stride = cairo_image_surface_get_stride(image);
  std::uint8_t* data = cairo_image_surface_get_data(image);
  if (!data) return;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = row[x];
      double a = (p >> 24) / 255.0;
      // Transparent pixels are skipped because there is no colour to divide out by alpha.
      if (a == 0) continue;
      double r = ((p >> 16) & 255) / 255.0 / a, g = ((p >> 8) & 255) / 255.0 / a,
             b = (p & 255) / 255.0 / a;
      r *= exposure, g *= exposure, b *= exposure;
      // Contrast stretches or squeezes each channel about mid-grey 0.5.
      r = (r - 0.5) * contrast + 0.5, g = (g - 0.5) * contrast + 0.5,
      b = (b - 0.5) * contrast + 0.5;
      double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      // Saturation moves each channel toward or away from the luminance; a factor of 0 gives grey.
      r = l + (r - l) * saturation, g = l + (g - l) * saturation, b = l + (b - l) * saturation;
      // Warmth adds red and removes blue, and tint removes green.
      r += temperature, b -= temperature;
      g -= tint;
      auto out = [&](double c) {
        // Each channel is clamped and premultiplied again by the pixel's alpha; the alpha byte is
        // kept as it was.
        return static_cast<std::uint32_t>(std::lround(clamp01(c) * a * 255));
      };
      row[x] = (p & 0xff000000u) | (out(r) << 16) | (out(g) << 8) | out(b);
    }
  }
  cairo_surface_mark_dirty(image);
}

cairo::Surface copyToImage(cairo_surface_t* src, int width, int height) {
  cairo::Surface out(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height)));
  cairo::Context cr(cairo_create(out.get()));
  cairo_set_source_surface(cr.get(), src, 0, 0);
  // SOURCE copies the pixels, alpha included, instead of compositing over them.
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr.get());
  return out;
}

}  // namespace vexa::draw
