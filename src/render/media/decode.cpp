/*
 * Reads image headers to learn the format and natural size, and decodes image bytes into
 * premultiplied ARGB32 cairo surfaces reduced by a power of two. decodeImage probes first, then
 * sends WebP to libwebp and all other recognised formats to a GdkPixbuf loader. Both decoders
 * raise the requested level to at least limitLevel, so no surface goes past the side and pixel
 * caps. Both pass their straight RGB or RGBA rows to fromRgba, which premultiplies them into a new
 * surface. levelFor chooses the level a draw should ask for, from the natural size and the pixels
 * it needs.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/media/media.h"

namespace vexa::media {
namespace {

// Big-endian 32-bit read; the caller must make sure four bytes are readable.
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         p[3];
}

// Walks the JPEG segment chain, skipping each segment by its big-endian length, until a
// frame-header marker, whose payload holds the height and then the width. Any position where a
// marker is expected but the byte is not 0xFF ends the walk with no answer.
std::optional<ImageInfo> probeJpeg(std::string_view b) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  // Starts past the two-byte start marker that probeImage already matched.
  std::size_t i = 2;
  // Requiring ten bytes from i keeps every read below, up to p[i + 8], inside the buffer, so a
  // truncated header gives no answer.
  while (i + 9 < b.size()) {
    if (p[i] != 0xFF) return std::nullopt;
    unsigned char marker = p[i + 1];
    // A run of 0xFF fill bytes before the marker code is stepped over one byte at a time.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // The length counts its own two bytes but not the marker, hence the step of 2 + len; e.g. a
    // segment at i = 2 with len 16 moves i to 20.
    std::size_t len = (std::size_t(p[i + 2]) << 8) | p[i + 3];
    bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      int h = (p[i + 5] << 8) | p[i + 6], w = (p[i + 7] << 8) | p[i + 8];
      if (w <= 0 || h <= 0) return std::nullopt;
      return ImageInfo{ImageKind::Jpeg, w, h};
    }
    // With len 0, i would land on this segment's own length bytes and read them as a marker, so
    // lengths under 2 are refused.
    if (len < 2) return std::nullopt;
    i += 2 + len;
  }
  return std::nullopt;
}

// Straight RGB(A) bytes into a premultiplied ARGB32 surface.
cairo::Surface fromRgba(const unsigned char* pixels, int w, int h, int stride, bool alpha) {
  // Null when cairo cannot create a surface of this size.
  cairo::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  unsigned char* out = cairo_image_surface_get_data(s.get());
  // Cairo's stride may be wider than w * 4, so output rows are addressed by it, just as input rows
  // are addressed by the caller's stride.
  int os = cairo_image_surface_get_stride(s.get());
  int bpp = alpha ? 4 : 3;
  for (int y = 0; y < h; ++y) {
    const unsigned char* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * os);
    for (int x = 0; x < w; ++x) {
      unsigned a = alpha ? in[x * bpp + 3] : 255;
      // Rounded premultiply: c = 200 at a = 128 gives (25600 + 127) / 255 = 100.
      auto pm = [&](unsigned c) { return (c * a + 127) / 255; };
      // One native-endian word per pixel, with alpha in the top byte, as cairo's ARGB32 layout
      // requires.
      row[x] =
          (a << 24) | (pm(in[x * bpp]) << 16) | (pm(in[x * bpp + 1]) << 8) | pm(in[x * bpp + 2]);
    }
  }
  // Pixels were written behind cairo's back, so it must be told before the surface is used.
  cairo_surface_mark_dirty(s.get());
  return s;
}

}  // namespace

// Declared early so the decoders in the anonymous namespace below can call it.
int limitLevel(int naturalWidth, int naturalHeight);

namespace {

struct SizeRequest {
  int level = 0;
  bool refused = false;
};

// Runs once the loader knows the size and before it produces pixels, so asking for a smaller size
// here makes the loader scale while decoding. The limit level wins if it is larger: 40000×1000
// needs level 2 (10000×250) whatever the caller asked for.
void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* req = static_cast<SizeRequest*>(data);
  int level = std::max(req->level, limitLevel(width, height));
  // Each side stays at least 1: 8×1 at level 3 becomes 1×1.
  int w = std::max(1, width >> level), h = std::max(1, height >> level);
  if (w != width || h != height) gdk_pixbuf_loader_set_size(loader, w, h);
}

// Writes all the bytes in one call, lets onSizePrepared shrink the result, then converts the
// loader's pixbuf.
cairo::Surface decodeWithPixbuf(std::string_view bytes, int level) {
  Owned<GdkPixbufLoader, g_object_unref> loader(gdk_pixbuf_loader_new());
  SizeRequest req{level};
  // req is a local and only has to outlive the write and close below, during which the loader
  // reports the size.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &req);
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                    bytes.size(), &error);
  if (error) g_clear_error(&error);
  // Close runs even after a failed write. Both errors are cleared unread, and only the two
  // booleans decide the outcome.
  bool closed = gdk_pixbuf_loader_close(loader.get(), &error);
  if (error) g_clear_error(&error);
  if (!ok || !closed) return nullptr;
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // Only 8-bit RGB pixbufs match the byte layout fromRgba reads.
  if (!pb || gdk_pixbuf_get_bits_per_sample(pb) != 8 ||
      gdk_pixbuf_get_colorspace(pb) != GDK_COLORSPACE_RGB)
    return nullptr;
  return fromRgba(gdk_pixbuf_read_pixels(pb), gdk_pixbuf_get_width(pb), gdk_pixbuf_get_height(pb),
                  gdk_pixbuf_get_rowstride(pb), gdk_pixbuf_get_has_alpha(pb));
}

// Reads the header for the size, applies the same level and limit rule as the pixbuf path, and
// lets libwebp scale during decoding into straight RGBA.
cairo::Surface decodeWebp(std::string_view bytes, int level) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return nullptr;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (WebPGetFeatures(data, bytes.size(), &config.input) != VP8_STATUS_OK) return nullptr;
  int w = config.input.width, h = config.input.height;
  level = std::max(level, limitLevel(w, h));
  int sw = std::max(1, w >> level), sh = std::max(1, h >> level);
  if (sw != w || sh != h) {
    config.options.use_scaling = 1;
    config.options.scaled_width = sw;
    config.options.scaled_height = sh;
  }
  config.output.colorspace = MODE_RGBA;
  // The output buffer may hold memory even when decoding fails, so it is released first.
  if (WebPDecode(data, bytes.size(), &config) != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    return nullptr;
  }
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  cairo::Surface out =
      fromRgba(rgba.rgba, config.output.width, config.output.height, rgba.stride, true);
  // fromRgba has copied the pixels into the surface, so libwebp's buffer can be freed.
  WebPFreeDecBuffer(&config.output);
  return out;
}

}  // namespace

// Halves until both sides fit kMaxDecodeSide and the area fits kMaxDecodePixels: 12000×8000 is 96
// MP at level 0 and 6000×4000 = 24 MP at level 1, so the result is 1. Zero sides give 0.
int limitLevel(int naturalWidth, int naturalHeight) {
  int level = 0;
  while ((naturalWidth >> level) > kMaxDecodeSide || (naturalHeight >> level) > kMaxDecodeSide ||
         static_cast<double>(naturalWidth >> level) * (naturalHeight >> level) > kMaxDecodePixels)
    ++level;
  return level;
}

// The limit level is a floor that is never lowered. From there it halves while the next level's
// sides still reach the needed sizes rounded up, stopping at 12. E.g. 4000×3000 needing 900×700:
// level 2 gives 1000×750, but level 3 would give 500×375, so the result is 2.
int levelFor(int naturalWidth, int naturalHeight, double neededWidth, double neededHeight) {
  // First within the decode limits…
  int level = limitLevel(naturalWidth, naturalHeight);
  // …then as small as still covers what is drawn.
  while (level < 12 && (naturalWidth >> (level + 1)) >= std::ceil(neededWidth) &&
         (naturalHeight >> (level + 1)) >= std::ceil(neededHeight) &&
         (naturalWidth >> (level + 1)) > 0 && (naturalHeight >> (level + 1)) > 0)
    ++level;
  return level;
}

// Recognises each format by its fixed signature and reads the size from the header: PNG from a
// first chunk that must be IHDR, JPEG through probeJpeg, WebP through libwebp's header reader, and
// GIF from the two little-endian fields after the six-byte signature.
std::optional<ImageInfo> probeImage(std::string_view b) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  if (b.size() >= 24 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 &&
      std::memcmp(p + 12, "IHDR", 4) == 0) {
    std::uint32_t w = be32(p + 16), h = be32(p + 20);
    // Sides above 2^30 are refused, so the casts to int stay positive.
    if (w == 0 || h == 0 || w > (1u << 30) || h > (1u << 30)) return std::nullopt;
    return ImageInfo{ImageKind::Png, static_cast<int>(w), static_cast<int>(h)};
  }
  if (b.size() >= 4 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return probeJpeg(b);
  if (b.size() >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0) {
    int w = 0, h = 0;
    if (!WebPGetInfo(p, b.size(), &w, &h)) return std::nullopt;
    return ImageInfo{ImageKind::Webp, w, h};
  }
  if (b.size() >= 10 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) {
    // 16-bit little-endian fields, so GIF sides range from 1 to 65535 once zero is refused.
    int w = p[6] | (p[7] << 8), h = p[8] | (p[9] << 8);
    if (w == 0 || h == 0) return std::nullopt;
    return ImageInfo{ImageKind::Gif, w, h};
  }
  return std::nullopt;
}

// Bytes that probeImage does not recognise never reach a decoder. Only WebP takes the libwebp
// path; PNG, JPEG and GIF all go through the pixbuf loader.
cairo::Surface decodeImage(std::string_view bytes, int level) {
  auto info = probeImage(bytes);
  if (!info) return nullptr;
  if (info->kind == ImageKind::Webp) return decodeWebp(bytes, level);
  return decodeWithPixbuf(bytes, level);
}

}  // namespace vexa::media
