// Pictures, PDF and SVG of parts of the scene.
#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "render/renderer_internal.h"

namespace vexa::render {

namespace {

// Write callback for Cairo's PDF and SVG stream surfaces: `closure` is the caller's std::string,
// each chunk Cairo emits is appended to it, and success is always reported.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

int sideAt(double v, double scale) {
  return std::max(0, static_cast<int>(std::ceil(v * scale - 1e-9)));
}

// Rows per band when a picture is drawn in parts.
int bandRowsFor(int width) {
  // About four million pixels per band, kept between 16 and 4096 rows: width 1000 gives 4000 rows,
  // width 2000 gives 2000, and width 500000 gives 8, raised to 16.
  if (width <= 0) return 4096;
  return std::min(4096, std::max(16, 4'000'000 / width));
}

}  // namespace

// Only the asked rows get a surface. The drawing is shifted up by `firstRow` so that row lands at
// the surface's top, and the premultiplied result is then turned into straight RGBA.
RgbaImage Renderer::renderRgba(const geometry::Rect& rect, double scale, int firstRow, int rowCount,
                               bool opaque, const std::set<std::string>* onlyKeys) {
  RgbaImage out;
  int width = sideAt(rect.width, scale), height = sideAt(rect.height, scale);
  firstRow = std::clamp(firstRow, 0, height);
  // Example: height 300, firstRow 250 and rowCount 100 give 50 rows; a negative rowCount takes all
  // 50 remaining rows.
  int rows = rowCount < 0 ? height - firstRow : std::min(rowCount, height - firstRow);
  // An empty rectangle, or a first row at or past the bottom, returns a 0×0 image with no pixels;
  // so does a failed allocation below.
  if (width <= 0 || rows <= 0) return out;
  cairo::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, rows));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return out;
  {
    cairo::Context context(cairo_create(s.get()));
    cairo_t* cr = context.get();
    // White is painted first so translucent layers composite over it and the result comes out
    // fully opaque.
    if (opaque) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
    }
    // The row offset comes before the scale, so it counts output pixel rows, not world units.
    cairo_translate(cr, 0, -firstRow);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -rect.x, -rect.y);
    draw::PaintOptions options = impl_->paintOptions();
    // Only outline mode is switched off here; the other options from paintOptions are kept.
    options.outlineMode = false;
    // PaintOptions points to an unordered_set, so the keys are copied into one that lives until
    // paintRoots returns.
    std::unordered_set<std::string> only;
    if (onlyKeys) {
      only.insert(onlyKeys->begin(), onlyKeys->end());
      options.onlyKeys = &only;
    }
    impl_->paintRoots(cr, options);
  }
  // Flushed so Cairo's pending drawing is in memory before the bytes are read.
  cairo_surface_flush(s.get());
  out.width = width;
  out.height = rows;
  out.pixels.resize(static_cast<std::size_t>(width) * rows * 4);
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  // Rows are addressed by the stride, which can be wider than width × 4.
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < rows; ++y) {
    auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      // ARGB32 is one native-endian word per pixel, alpha in the top byte then red, green and
      // blue, so reading whole words works on either byte order.
      std::uint32_t p = row[x];
      unsigned a = p >> 24;
      std::uint8_t* o = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      // Undoes premultiplication with rounding, capped at 255; a transparent pixel gives 0.
      // Example: alpha 128 and channel 64 give (16320 + 64) / 128 = 128.
      auto un = [&](unsigned c) {
        return a ? static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a)) : 0;
      };
      o[0] = un((p >> 16) & 255), o[1] = un((p >> 8) & 255), o[2] = un(p & 255),
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

Result<std::string> Renderer::renderImage(const geometry::Rect& rect, double scale,
                                          ImageFormat format, double quality,
                                          const std::set<std::string>* onlyKeys) {
  // The cast maps Png, Jpeg and Webp by their numbers 0, 1 and 2, so both enums must keep the same
  // order.
  auto fmt = static_cast<media::EncodeFormat>(format);
  int width = sideAt(rect.width, scale), height = sideAt(rect.height, scale);
  if (width <= 0 || height <= 0)
    return fail(std::string("Vexa cannot make ") + media::encodeFormatName(fmt) + " images");
  cairo::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
    return fail(std::string("Vexa cannot make ") + media::encodeFormatName(fmt) + " images");
  draw::PaintOptions options = impl_->paintOptions();
  options.outlineMode = false;
  // Fast mode is off so blurs are drawn at full resolution in the picture.
  options.fast = false;
  std::unordered_set<std::string> only;
  if (onlyKeys) {
    only.insert(onlyKeys->begin(), onlyKeys->end());
    options.onlyKeys = &only;
  }
  // Large pictures are drawn band by band: each band clips the drawing, so
  // effects work on a band's pixels at a time.
  int band = bandRowsFor(width);
  // Example: width 2000 and height 5000 give 2000-row bands starting at rows 0, 2000 and 4000, the
  // last one 1000 rows. The clip is set before the scale, so the band rectangle is in device
  // pixels.
  for (int top = 0; top < height; top += band) {
    cairo::Context context(cairo_create(s.get()));
    cairo_t* cr = context.get();
    cairo_rectangle(cr, 0, top, width, std::min(band, height - top));
    cairo_clip(cr);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -rect.x, -rect.y);
    impl_->paintRoots(cr, options);
  }
  cairo_surface_flush(s.get());
  // The encoder reads the whole surface once every band is drawn.
  return media::encodeImage(s.get(), fmt, quality);
}

Result<std::string> Renderer::renderPdf(const std::vector<PdfPage>& pages,
                                        const std::string& title) {
  if (pages.empty()) return fail("PDF export failed");
  std::string out;
  // Cairo takes the first page's size at creation; each side is at least one unit.
  cairo::Surface held(cairo_pdf_surface_create_for_stream(
      appendBytes, &out, std::max(1.0, pages[0].rect.width), std::max(1.0, pages[0].rect.height)));
  cairo_surface_t* pdf = held.get();
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) return fail("PDF export failed");
  if (!title.empty()) cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "Vexa");
  draw::PaintOptions options = impl_->paintOptions();
  options.vector = true;
  options.outlineMode = false;
  options.fast = false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& page = pages[i];
    // Later pages are resized before anything is drawn on them.
    if (i > 0)
      cairo_pdf_surface_set_size(pdf, std::max(1.0, page.rect.width),
                                 std::max(1.0, page.rect.height));
    // Each page draws only its own layer. The shared options are pointed at this page's set, which
    // lives until the end of the iteration.
    std::unordered_set<std::string> only{page.key};
    options.onlyKeys = &only;
    // A fresh context per page, so one page's translation does not carry into the next.
    cairo::Context cr(cairo_create(pdf));
    cairo_translate(cr.get(), -page.rect.x, -page.rect.y);
    impl_->paintRoots(cr.get(), options);
    cairo_show_page(cr.get());
  }
  // Finished here, while `out` still takes what the stream writes.
  cairo_surface_finish(pdf);
  // Finishing writes the remaining output, so the status is read only after it.
  bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  // The surface is released before `out` is returned.
  held.reset();
  if (!ok || out.empty()) return fail("PDF export failed");
  return out;
}

Result<std::string> Renderer::renderSvg(const std::string& key, const geometry::Rect& rect) {
  // The negated comparisons also reject NaN sizes. A key with no laid-out layer fails before any
  // surface is made.
  if (!(rect.width > 0) || !(rect.height > 0) || impl_->layersOf(key).empty())
    return fail("SVG export failed");
  std::string out;
  cairo::Surface held(
      cairo_svg_surface_create_for_stream(appendBytes, &out, rect.width, rect.height));
  cairo_surface_t* svg = held.get();
  if (cairo_surface_status(svg) != CAIRO_STATUS_SUCCESS) return fail("SVG export failed");
  cairo_svg_surface_restrict_to_version(svg, CAIRO_SVG_VERSION_1_1);
  // Design pixels, not points: the picture opens at the size it was designed.
  cairo_svg_surface_set_document_unit(svg, CAIRO_SVG_UNIT_PX);
  draw::PaintOptions options = impl_->paintOptions();
  options.vector = true;
  options.outlineMode = false;
  options.fast = false;
  // Only the key's layer is drawn; the translation puts the rectangle's corner at the SVG origin.
  std::unordered_set<std::string> only{key};
  options.onlyKeys = &only;
  {
    cairo::Context cr(cairo_create(svg));
    cairo_translate(cr.get(), -rect.x, -rect.y);
    impl_->paintRoots(cr.get(), options);
  }
  // Finished here, while `out` still takes what the stream writes.
  cairo_surface_finish(svg);
  bool ok = cairo_surface_status(svg) == CAIRO_STATUS_SUCCESS;
  held.reset();
  if (!ok || out.empty()) return fail("SVG export failed");
  return out;
}

Result<std::string> Renderer::encodeWebp(const std::string& bytes, int longestSide,
                                         double quality) {
  auto info = media::probeImage(bytes);
  if (!info) return fail("Vexa cannot make WEBP images");
  double longer = std::max(info->width, info->height);
  // Scaling only shrinks: 4000×3000 with longestSide 1000 gives 0.25, hence 1000×750. A
  // longestSide of 0 or less keeps the natural size.
  double scale = longestSide > 0 && longer > longestSide ? longestSide / longer : 1;
  int w = std::max(1, static_cast<int>(std::lround(info->width * scale)));
  int h = std::max(1, static_cast<int>(std::lround(info->height * scale)));
  cairo::Surface decoded =
      media::decodeImage(bytes, media::levelFor(info->width, info->height, w, h));
  if (!decoded) return fail("Vexa cannot make WEBP images");
  cairo::Surface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  {
    cairo::Context context(cairo_create(out.get()));
    cairo_t* cr = context.get();
    cairo_scale(cr, double(w) / cairo_image_surface_get_width(decoded.get()),
                double(h) / cairo_image_surface_get_height(decoded.get()));
    cairo_set_source_surface(cr, decoded.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // SOURCE copies the scaled pixels, alpha included, instead of blending them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  }
  return media::encodeImage(out.get(), media::EncodeFormat::Webp, quality);
}

}  // namespace vexa::render
