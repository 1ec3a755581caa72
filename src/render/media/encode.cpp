/*
 * Turns a cairo image surface into PNG, JPEG or WebP bytes. PNG goes straight through cairo's
 * stream writer. JPEG and WebP are first unpremultiplied into a tightly packed buffer by
 * straightPixels, then encoded by GdkPixbuf or libwebp. Quality is normalised by qualityOf, and
 * every failure returns the same message naming the format.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/media/media.h"

namespace vexa::media {
namespace {

// Cairo's stream callback: appends each chunk to the std::string given as closure and never
// reports an error.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Straight RGBA (or RGB laid on white) from premultiplied ARGB32.
std::vector<unsigned char> straightPixels(cairo_surface_t* image, bool withAlpha) {
  // Pending drawing must reach the pixel data before it is read.
  cairo_surface_flush(image);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  int stride = cairo_image_surface_get_stride(image);
  // The top byte of RGB24 is not alpha, so those pixels count as opaque instead of having it read.
  bool opaque = cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24;
  const unsigned char* data = cairo_image_surface_get_data(image);
  int bpp = withAlpha ? 4 : 3;
  // Rows are packed at w * bpp bytes with no padding, which is why the encoders are given w * 3 or
  // w * 4 as the stride.
  std::vector<unsigned char> out(static_cast<std::size_t>(w) * h * bpp);
  for (int y = 0; y < h; ++y) {
    auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = row[x];
      unsigned a = opaque ? 255 : p >> 24;
      unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      unsigned char* o = &out[(static_cast<std::size_t>(y) * w + x) * bpp];
      if (withAlpha) {
        auto un = [&](unsigned c) {
          // Rounded unpremultiply, clamped in case a channel exceeds its alpha: c = 100 at a = 128
          // gives (25500 + 64) / 128 = 199. Fully transparent pixels become zero.
          return a ? static_cast<unsigned char>(std::min(255u, (c * 255 + a / 2) / a)) : 0;
        };
        o[0] = un(r), o[1] = un(g), o[2] = un(b), o[3] = static_cast<unsigned char>(a);
      } else {
        // Over white: premultiplied colour plus white times what is uncovered.
        o[0] = static_cast<unsigned char>(r + (255 - a));
        // The sum fits in a byte while a channel does not exceed alpha: 100 at a = 128 gives 100 +
        // 127 = 227.
        o[1] = static_cast<unsigned char>(g + (255 - a));
        o[2] = static_cast<unsigned char>(b + (255 - a));
      }
    }
  }
  return out;
}

// Brings quality into 0..1: values that are not finite fall back to 0.92, and values above 1 are
// percentages, so 85 becomes 0.85 and 150 clamps to 1.
double qualityOf(double q) {
  if (!std::isfinite(q)) return 0.92;
  if (q > 1) q /= 100;
  return std::clamp(q, 0.0, 1.0);
}

}  // namespace

// Matches lower-case names only.
std::optional<EncodeFormat> encodeFormatFromName(std::string_view name) {
  if (name == "png") return EncodeFormat::Png;
  if (name == "jpg" || name == "jpeg") return EncodeFormat::Jpeg;
  if (name == "webp") return EncodeFormat::Webp;
  return std::nullopt;
}

const char* encodeFormatName(EncodeFormat format) {
  switch (format) {
    case EncodeFormat::Png:
      return "PNG";
    case EncodeFormat::Jpeg:
      return "JPEG";
    case EncodeFormat::Webp:
      return "WEBP";
  }
  // Reached only by a value outside the three enumerators.
  return "PNG";
}

// Null, non-image and empty surfaces are refused before any encoder is chosen.
Result<std::string> encodeImage(cairo_surface_t* image, EncodeFormat format, double quality) {
  std::string failure = std::string("Vexa cannot make ") + encodeFormatName(format) + " images";
  if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return fail(failure);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  if (w <= 0 || h <= 0) return fail(failure);
  std::string out;
  switch (format) {
    case EncodeFormat::Png:
      if (cairo_surface_write_to_png_stream(image, appendBytes, &out) != CAIRO_STATUS_SUCCESS)
        return fail(failure);
      return out;
    case EncodeFormat::Jpeg: {
      // gdk_pixbuf_new_from_data uses rgb in place without copying it, so rgb is declared first
      // and is destroyed after pb.
      auto rgb = straightPixels(image, false);
      Owned<GdkPixbuf, g_object_unref> pb(gdk_pixbuf_new_from_data(
          rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, w, h, w * 3, nullptr, nullptr));
      gchar* written = nullptr;
      gsize size = 0;
      // The jpeg saver takes quality as a 0..100 integer string; e.g. 0.92 becomes "92".
      std::string q = std::to_string(static_cast<int>(std::lround(qualityOf(quality) * 100)));
      GError* error = nullptr;
      bool ok = gdk_pixbuf_save_to_buffer(pb.get(), &written, &size, "jpeg", &error, "quality",
                                          q.c_str(), nullptr);
      // Takes ownership at once, so the encoder's buffer is freed whether the save succeeded or
      // failed.
      Owned<gchar, g_free> buffer(written);
      if (error) g_clear_error(&error);
      if (!ok) return fail(failure);
      out.assign(buffer.get(), size);
      return out;
    }
    case EncodeFormat::Webp: {
      auto rgba = straightPixels(image, true);
      uint8_t* encoded = nullptr;
      double q = qualityOf(quality);
      // Only a quality of exactly 1 (or 100 or more before normalising) chooses lossless; anything
      // lower is lossy, scaled to 0..100.
      std::size_t size =
          q >= 1 ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &encoded)
                 : WebPEncodeRGBA(rgba.data(), w, h, w * 4, static_cast<float>(q * 100), &encoded);
      if (size == 0 || !encoded) return fail(failure);
      out.assign(reinterpret_cast<const char*>(encoded), size);
      // The bytes are copied into out first; the buffer belongs to libwebp and is released with
      // its own free.
      WebPFree(encoded);
      return out;
    }
  }
  return fail(failure);
}

}  // namespace vexa::media
