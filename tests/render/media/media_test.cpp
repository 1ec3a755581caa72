/*
 * Tests the media codecs and the media store. Pictures drawn with cairo are encoded in each
 * format, probed for kind and size, decoded back and sampled pixel by pixel within a tolerance for
 * each format. levelFor is checked against a table of natural and drawn sizes, and a reduced
 * decode is checked to come out at the size of its level. MediaStore is taken through requests,
 * unreadable marks, decoding, trimming, retention and surface reference counts. The helpers
 * halves, pixel, near and readFile build and read the surfaces that all the tests share.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "render/media/media.h"
#include "support/golden.h"

namespace vexa::media {
namespace {

// A width × height picture: left half red, right half blue, top-left pixel half transparent.
cairo::Surface halves(int w, int h) {
  cairo::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  cairo::Context context(cairo_create(s.get()));
  cairo_t* cr = context.get();
  cairo_set_source_rgb(cr, 1, 0, 0);
  // Each half is w / 2.0 wide. For 64 × 32, columns 0–31 are red and columns 32–63 are blue.
  cairo_rectangle(cr, 0, 0, w / 2.0, h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
  cairo_fill(cr);
  return s;
}

// The flush makes sure finished drawing is in memory before the raw bytes are read. The row starts
// at data + y·stride, because the stride can be wider than width·4. The 32-bit word is ARGB32, so
// 0xffff0000 is opaque red.
std::uint32_t pixel(const cairo::Surface& held, int x, int y) {
  cairo_surface_t* s = held.get();
  cairo_surface_flush(s);
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                          static_cast<std::ptrdiff_t>(y) *
                                              cairo_image_surface_get_stride(s))[x];
}

// Compares each of the four 8-bit channels on its own. With tol 24, 0xffff0000 against 0xfff01008
// has differences 0, 15, 16 and 8, so it passes.
bool near(std::uint32_t a, std::uint32_t b, int tol) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tol) return false;
  return true;
}

std::string readFile(const std::string& path) {
  // Binary mode reads the fixture byte for byte, with no line-ending translation.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The format to encode in, the kind probeImage must report, the quality given to the encoder, and
// the per-channel tolerance for near.
struct FormatCase {
  EncodeFormat format;
  ImageKind kind;
  double quality;
  int tolerance;
};

// Sampling at x 8 and x 56 stays well away from the seam at column 32, where lossy formats smear.
// A tolerance of 0 for PNG and quality-1 WebP demands exact channels.
TEST(Codecs, EveryFormatRoundTripsThroughItsDecoder) {
  const FormatCase cases[] = {
      {EncodeFormat::Png, ImageKind::Png, 1, 0},
      {EncodeFormat::Jpeg, ImageKind::Jpeg, 0.95, 24},
      {EncodeFormat::Webp, ImageKind::Webp, 0.9, 24},
      {EncodeFormat::Webp, ImageKind::Webp, 1, 0},  // lossless
  };
  cairo::Surface src = halves(64, 32);
  for (const auto& c : cases) {
    auto bytes = encodeImage(src.get(), c.format, c.quality);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    auto info = probeImage(*bytes);
    ASSERT_TRUE(info) << encodeFormatName(c.format);
    EXPECT_EQ(info->kind, c.kind);
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 32);
    cairo::Surface back = decodeImage(*bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(near(pixel(back, 8, 16), 0xffff0000u, c.tolerance)) << encodeFormatName(c.format);
    EXPECT_TRUE(near(pixel(back, 56, 16), 0xff0000ffu, c.tolerance)) << encodeFormatName(c.format);
  }
}

TEST(Codecs, JpegLaysTransparencyOnWhite) {
  // A new ARGB32 surface is fully transparent. JPEG has no alpha, so the decoded pixel must come
  // back as opaque white.
  cairo::Surface clear(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16));
  auto bytes = encodeImage(clear.get(), EncodeFormat::Jpeg, 0.9);
  ASSERT_TRUE(bytes.ok());
  cairo::Surface back = decodeImage(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(near(pixel(back, 8, 8), 0xffffffffu, 2));
}

TEST(Codecs, PngKeepsStraightAlpha) {
  cairo::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
  {
    cairo::Context cr(cairo_create(s.get()));
    cairo_set_source_rgba(cr.get(), 0, 1, 0, 0.5);
    cairo_paint(cr.get());
  }
  auto bytes = encodeImage(s.get(), EncodeFormat::Png);
  ASSERT_TRUE(bytes.ok());
  cairo::Surface back = decodeImage(*bytes);
  ASSERT_TRUE(back);
  // The source holds green at half alpha. The decoded pixel must match it within 1 per channel
  // after the round trip through PNG.
  EXPECT_TRUE(near(pixel(back, 1, 1), pixel(s, 1, 1), 1));
}

TEST(Codecs, GifFirstFrameDecodes) {
  std::string gif =
      readFile(vexa::testing::sourceDir() + "/tests/render/media/fixtures/two-halves.gif");
  auto info = probeImage(gif);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, ImageKind::Gif);
  EXPECT_EQ(info->width, 30);
  cairo::Surface s = decodeImage(gif);
  ASSERT_TRUE(s);
  // The fixture is 30 wide. Sampling near each edge checks both halves of its first frame.
  EXPECT_TRUE(near(pixel(s, 2, 10), 0xffff0000u, 2));
  EXPECT_TRUE(near(pixel(s, 27, 10), 0xff0000ffu, 2));
}

TEST(Codecs, BytesThatAreNoImageAreRefused) {
  EXPECT_FALSE(probeImage("hello"));
  EXPECT_FALSE(decodeImage("hello"));
  EXPECT_FALSE(decodeImage(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')));
  // A header that claims a size but holds no pixels.
  std::string truncated =
      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29);
  EXPECT_TRUE(probeImage(truncated));
  EXPECT_FALSE(decodeImage(truncated));
}

// Level n is the natural size divided by 2ⁿ. The expected level is the coarsest one that still
// covers the need: 800 × 600 for 390 × 100 gives level 1 (400 wide), since level 2 is only 200
// wide. With a need of 0 the expected level is 9, where 600 / 512 ≈ 1.2.
TEST(Levels, DecodeAtTheScaleDrawn) {
  struct Case {
    int nw, nh;
    double needW, needH;
    int level;
  } cases[] = {{800, 600, 800, 600, 0},
               {800, 600, 400, 300, 1},
               {800, 600, 390, 100, 1},
               {800, 600, 100, 75, 3},
               {800, 600, 0, 0, 9},
               {40000, 100, 40000, 100, 2},      // 16384 px a side at most
               {20000, 20000, 20000, 20000, 2},  // and 64 MP: the limits win over what is asked
               {40000, 100, 0, 0, 6}};
  for (const auto& c : cases)
    EXPECT_EQ(levelFor(c.nw, c.nh, c.needW, c.needH), c.level)
        << c.nw << "x" << c.nh << " for " << c.needW;

  cairo::Surface src = halves(800, 600);
  for (EncodeFormat f : {EncodeFormat::Png, EncodeFormat::Jpeg, EncodeFormat::Webp}) {
    auto bytes = encodeImage(src.get(), f, 0.9);
    ASSERT_TRUE(bytes.ok());
    // Level 2 of 800 × 600 is 800 / 4 × 600 / 4 = 200 × 150, and every format must decode to
    // exactly that.
    cairo::Surface small = decodeImage(*bytes, 2);
    ASSERT_TRUE(small) << encodeFormatName(f);
    EXPECT_EQ(cairo_image_surface_get_width(small.get()), 200) << encodeFormatName(f);
    EXPECT_EQ(cairo_image_surface_get_height(small.get()), 150) << encodeFormatName(f);
  }
}

// image() on a missing key returns null and records a request. markUnreadable drops that request,
// and a later image() for the same key does not add it back.
TEST(Store, NotesRequestsDecodesOnceAndTrims) {
  MediaStore store;
  EXPECT_EQ(store.image("a", 10, 10), nullptr);
  EXPECT_EQ(store.image("b", 10, 10), nullptr);
  EXPECT_EQ(store.requests(), (std::vector<std::string>{"a", "b"}));
  store.markUnreadable("b");
  EXPECT_EQ(store.requests(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(store.image("b", 10, 10), nullptr);
  EXPECT_EQ(store.requests(), (std::vector<std::string>{"a"}));

  auto bytes = encodeImage(halves(400, 200).get(), EncodeFormat::Png);
  ASSERT_TRUE(store.add("a", *bytes));
  EXPECT_TRUE(store.requests().empty());
  // The natural size is 400 × 200. Level 2 is 100 × 50, which covers 90 × 40; level 3 (50 × 25)
  // would not.
  cairo_surface_t* small = store.image("a", 90, 40);
  ASSERT_TRUE(small);
  EXPECT_EQ(cairo_image_surface_get_width(small), 100);  // level 2 still covers 90
  // The natural size travels with a reduced decode.
  auto* natural =
      static_cast<const double*>(cairo_surface_get_user_data(small, draw::naturalSizeKey()));
  ASSERT_TRUE(natural);
  EXPECT_EQ(natural[0], 400);
  EXPECT_EQ(store.image("a", 90, 40), small);  // decoded once
  EXPECT_GT(store.decodedBytes(), 0u);
  // trim(0) frees every decoded surface and reports a nonzero amount freed. The next request must
  // decode again.
  EXPECT_GT(store.trim(0), 0u);
  EXPECT_EQ(store.decodedBytes(), 0u);
  cairo_surface_t* big = store.image("a", 400, 200);
  EXPECT_EQ(cairo_image_surface_get_width(big), 400);
  EXPECT_EQ(store.image("a", 90, 40), big);  // a finer level serves too
  EXPECT_TRUE(store.has("a"));

  // Bytes that do not decode make add fail and mark the key unreadable.
  EXPECT_FALSE(store.add("c", "not an image"));
  EXPECT_TRUE(store.unreadable("c"));
  store.retainOnly({"c"});
  EXPECT_FALSE(store.has("a"));
}

// The test's own handle holds one reference. The store adds one per key and level placed, and a
// repeated placement adds none. remove and retainOnly each give theirs back.
TEST(Store, KeepsOneReferenceToAPlacedPictureUntilItGoes) {
  cairo::Surface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
  auto references = [&] { return cairo_surface_get_reference_count(picture.get()); };
  MediaStore store;
  store.addScaled("a", 1, picture.get(), 8, 8);
  EXPECT_EQ(references(), 2u);
  store.addScaled("a", 1, picture.get(), 8, 8);  // the same level placed again
  EXPECT_EQ(references(), 2u);
  store.addScaled("b", 0, picture.get(), 4, 4);
  EXPECT_EQ(references(), 3u);
  store.remove("a");
  EXPECT_EQ(references(), 2u);
  store.retainOnly({});
  EXPECT_EQ(references(), 1u);
}

}  // namespace
}  // namespace vexa::media
