// The text module: parsing scene text blocks, measuring them the way a browser
// stacks lines, fonts registered at run time, icon glyphs and drawing.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "render/text/text.h"
#include "render/text/text_internal.h"

namespace vexa::text {
namespace {

// A malformed literal is reported as a non-fatal failure, and its value is still handed to
// parseTextBlock, so the test goes on with defaults.
TextBlock block(const char* json) {
  auto parsed = parseJson(json);
  EXPECT_TRUE(parsed.ok()) << json;
  return parseTextBlock(parsed.value);
}

TEST(ParseTextBlock, ReadsEveryFieldOfTheScene) {
  // One literal sets every field: font carries both style and weight, and wrap "balance" becomes
  // the balance flag checked below.
  TextBlock b =
      block(R"({"content":"Hi","font":"italic 700","family":"Roboto","size":20,"lineHeight":1.5,
    "letterSpacing":-0.5,"align":"center","valign":"bottom","growth":"fixed-width","underline":true,"strike":true,
    "maxLines":2,"ellipsis":true,"paragraphSpacing":4,"features":[{"tag":"tnum","value":1}],
    "variations":[{"tag":"wght","value":450}],"wrap":"balance","path":{"d":"M0 0 L10 0","viewBox":[0,0,10,10]}})");
  EXPECT_EQ(b.content, "Hi");
  EXPECT_TRUE(b.italic);
  EXPECT_EQ(b.weight, 700);
  EXPECT_EQ(b.family, "Roboto");
  EXPECT_EQ(b.size, 20);
  EXPECT_EQ(b.lineHeight, 1.5);
  EXPECT_EQ(b.letterSpacing, -0.5);
  EXPECT_EQ(b.align, TextAlign::Center);
  EXPECT_EQ(b.valign, VerticalAlign::Bottom);
  EXPECT_EQ(b.growth, Growth::FixedWidth);
  EXPECT_TRUE(b.underline && b.strike && b.ellipsis && b.balance);
  EXPECT_EQ(b.maxLines, 2);
  EXPECT_EQ(b.paragraphSpacing, 4);
  ASSERT_EQ(b.features.size(), 1u);
  EXPECT_EQ(b.features[0], (FontSetting{"tnum", 1}));
  ASSERT_EQ(b.variations.size(), 1u);
  EXPECT_EQ(b.variations[0], (FontSetting{"wght", 450}));
  ASSERT_TRUE(b.path);
  EXPECT_EQ(b.path->d, "M0 0 L10 0");
}

TEST(ParseTextBlock, MissingAndMalformedFieldsTakeDefaults) {
  // Each field has the wrong type or an unknown value, so the checks below show the defaults: size
  // 14, family Inter, weight 400, left alignment and auto growth.
  TextBlock b = block(
      R"({"content":5,"size":"big","font":"oblique","maxLines":-3,"ellipsis":true,"align":"sideways"})");
  EXPECT_EQ(b.content, "");
  EXPECT_EQ(b.size, 14);
  EXPECT_EQ(b.family, "Inter");
  EXPECT_TRUE(b.italic);  // oblique sets as italic
  EXPECT_EQ(b.weight, 400);
  // A negative line limit reads as 0, and with it the ellipsis flag is dropped.
  EXPECT_EQ(b.maxLines, 0);
  EXPECT_FALSE(b.ellipsis);  // only with a line limit
  EXPECT_EQ(b.align, TextAlign::Left);
  EXPECT_EQ(b.growth, Growth::Auto);
}

// Pango keeps sizes in an int of 1/1024 units: larger ones would wrap round
// to negative sizes, so they are held to what any drawing can use.
TEST(ParseTextBlock, HugeSizesAreHeldWithinWhatPangoCanSet) {
  // Every number here is far beyond the limits, on the block and on its span, in both signs.
  TextBlock b = block(R"({"content":"Hi","size":1e308,"lineHeight":1e300,"letterSpacing":-1e308,
    "spans":[{"text":"Hi","size":1e308,"letterSpacing":1e308}]})");
  EXPECT_EQ(b.size, 100000);
  EXPECT_EQ(b.lineHeight, 1000);
  EXPECT_EQ(b.letterSpacing, -100000);
  ASSERT_EQ(b.spans.size(), 1u);
  EXPECT_EQ(b.spans[0].size, 100000);
  EXPECT_EQ(b.spans[0].letterSpacing, 100000);
  // The clamped size still lays out: the height stays finite and above 99999, not wrapped round to
  // a negative value.
  TextMetrics m = measureText(b, -1);
  EXPECT_TRUE(std::isfinite(m.height));
  EXPECT_GT(m.height, 99999);
}

TEST(ParseTextBlock, SpansOnlyWhenTheyAddUpToTheContent) {
  // Spans are kept when their texts join to the content: "a" and "b" make "ab".
  TextBlock ok = block(
      R"({"content":"ab","spans":[{"text":"a","size":20,"color":"#f00"},{"text":"b","font":"normal 700"}]})");
  ASSERT_EQ(ok.spans.size(), 2u);
  EXPECT_EQ(ok.spans[0].size, 20);
  EXPECT_EQ(ok.spans[1].weight, 700);
  // Here "a" and "b" fall short of "abc", so every span is dropped.
  TextBlock wrong = block(R"({"content":"abc","spans":[{"text":"a"},{"text":"b"}]})");
  EXPECT_TRUE(wrong.spans.empty());
  // A list block drops its spans even when they match the content.
  TextBlock listed = block(R"({"content":"ab","list":"bullet","spans":[{"text":"ab"}]})");
  EXPECT_TRUE(listed.spans.empty());
}

// Line boxes as a browser makes them: Inter's ascent and descent are rounded
// to whole pixels before they are added (14 px: 13.56 + 3.38 gives 14 + 3).
TEST(MeasureText, NormalLineHeightIsTheRoundedFontHeight) {
  struct Case {
    double size;
    double height;
  } cases[] = {{12, 15}, {13, 16}, {14, 17}, {15, 19}, {16, 20}, {24, 29}};
  for (const auto& c : cases) {
    TextBlock b;
    b.content = "Hx";
    b.size = c.size;
    EXPECT_EQ(measureText(b, -1).height, c.height) << c.size;
  }
}

TEST(MeasureText, LineHeightMultiplesStackExactly) {
  TextBlock b = block(R"({"content":"a\nb\nc","size":16,"lineHeight":1.5})");
  auto m = measureText(b, -1);
  EXPECT_EQ(m.lineCount, 3);
  // Three lines of 16 × 1.5 = 24 px stack with no rounding; the 2 px half-leading is (24 − 20) / 2
  // against the 20 px normal height.
  EXPECT_DOUBLE_EQ(m.height, 72);
  EXPECT_DOUBLE_EQ(m.baseline, 18);  // 16 ascent + the 2 px half-leading
}

TEST(MeasureText, LetterSpacingFollowsEveryCharacter) {
  TextBlock plain = block(R"({"content":"Tracking","size":13})");
  TextBlock spaced = block(R"({"content":"Tracking","size":13,"letterSpacing":2})");
  // Eight characters, eight spacings (the browser adds one after the last too).
  EXPECT_NEAR(measureText(spaced, -1).width - measureText(plain, -1).width, 16, 0.01);
}

TEST(MeasureText, WrapsAtTheWidthOnlyWhenTheBoxDoesNotGrow) {
  const char* text =
      R"({"content":"The quick brown fox jumps over the lazy dog","size":16,"growth":"%s"})";
  char wrapping[256], growing[256];
  std::snprintf(wrapping, sizeof wrapping, text, "fixed-width");
  std::snprintf(growing, sizeof growing, text, "auto");
  auto wrapped = measureText(block(wrapping), 120);
  EXPECT_GT(wrapped.lineCount, 1);
  EXPECT_LE(wrapped.width, 120);
  // Each wrapped line keeps the 20 px normal height of 16 px text.
  EXPECT_EQ(wrapped.height, 20 * wrapped.lineCount);
  // Auto growth ignores the 120 px width and keeps the whole sentence on one line.
  auto unwrapped = measureText(block(growing), 120);
  EXPECT_EQ(unwrapped.lineCount, 1);
  EXPECT_GT(unwrapped.width, 300);
}

TEST(MeasureText, AWidthAsWideAsTheTextKeepsItOnOneLine) {
  TextBlock b = block(R"({"content":"Hello world again","growth":"fixed-width"})");
  double widest = intrinsicWidths(b).maxContent;
  // The max-content width fits exactly, and half a pixel less forces a break, so the line-count
  // checks leave no slack.
  EXPECT_EQ(measureText(b, widest).lineCount, 1);
  EXPECT_EQ(measureText(b, widest - 0.5).lineCount, 2);
}

TEST(IntrinsicWidths, MinContentIsTheLongestWord) {
  TextBlock b = block(R"({"content":"a Supercalifragilistic b","growth":"fixed-width"})");
  TextBlock word = block(R"({"content":"Supercalifragilistic"})");
  auto w = intrinsicWidths(b);
  // Min-content matches the longest word measured alone.
  EXPECT_NEAR(w.minContent, measureText(word, -1).width, 0.01);
  EXPECT_GT(w.maxContent, w.minContent);
  TextBlock autoSized = block(R"({"content":"a Supercalifragilistic b"})");
  auto a = intrinsicWidths(autoSized);
  EXPECT_EQ(a.minContent, a.maxContent);  // auto text never wraps
}

TEST(MeasureText, ABreakAtTheEndAddsNoLineAndEmptyTextIsOneLine) {
  // One trailing newline adds no line, and a second newline adds one.
  EXPECT_EQ(measureText(block(R"({"content":"one\n"})"), -1).lineCount, 1);
  EXPECT_EQ(measureText(block(R"({"content":"one\n\n"})"), -1).lineCount, 2);
  // Empty content still measures one 17 px line, the normal height at the default size 14.
  auto empty = measureText(block(R"({"content":""})"), -1);
  EXPECT_EQ(empty.lineCount, 1);
  EXPECT_EQ(empty.height, 17);
  EXPECT_EQ(empty.width, 0);
}

TEST(MeasureText, ParagraphSpacingFollowsEachLine) {
  // The empty line between the breaks counts, giving four lines, and the spacing follows each of
  // them, the last included: 4 × 17 + 4 × 10 = 108.
  auto spaced = measureText(block(R"({"content":"a\nb\n\nc","paragraphSpacing":10})"), -1);
  EXPECT_EQ(spaced.lineCount, 4);
  EXPECT_EQ(spaced.height, 4 * 17 + 4 * 10);
}

TEST(MeasureText, ListsIndentByOnePointFourEm) {
  auto plain = measureText(block(R"({"content":"Apples"})"), -1);
  auto listed = measureText(block(R"({"content":"Apples","list":"bullet"})"), -1);
  // The bullet indent is 1.4 times the default 14 px size, 19.6 px.
  EXPECT_NEAR(listed.width - plain.width, 1.4 * 14, 0.01);
}

TEST(MeasureText, MaxLinesCutsTheHeight) {
  TextBlock b = block(R"({"content":"a\nb\nc\nd","maxLines":2,"ellipsis":true})");
  auto m = measureText(b, -1);
  EXPECT_EQ(m.lineCount, 2);
  // Four lines are cut to two, each 17 px high.
  EXPECT_EQ(m.height, 34);
}

TEST(MeasureText, ALargerSpanMakesItsLineTaller) {
  auto plain = measureText(block(R"({"content":"ab"})"), -1);
  // Only the second character is set at 28 px; the line takes its height from that run.
  auto mixed =
      measureText(block(R"({"content":"ab","spans":[{"text":"a"},{"text":"b","size":28}]})"), -1);
  EXPECT_EQ(plain.height, 17);
  EXPECT_EQ(mixed.height, 34);  // 27 ascent + 7 descent of the 28 px run
  EXPECT_EQ(mixed.baseline, 27);
}

TEST(MeasureText, BalancedWrappingKeepsTheLineCount) {
  const char* base =
      R"({"content":"The quick brown fox jumps over the lazy dog","size":16,"growth":"fixed-width"%s})";
  char plain[256], balanced[256];
  std::snprintf(plain, sizeof plain, base, "");
  std::snprintf(balanced, sizeof balanced, base, R"(,"wrap":"balance")");
  auto a = measureText(block(plain), 300);
  // At 300 px both versions wrap; balancing changes where lines break, not how many there are.
  auto b = measureText(block(balanced), 300);
  EXPECT_EQ(a.lineCount, b.lineCount);
  EXPECT_LT(b.width, a.width);  // the lines even out, so the widest is narrower
}

// A file that cannot be opened yields an empty string, which the tests assert against.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Fonts, RegisteredBytesAreUsedUnderTheirFamily) {
  // Registrations last for the whole process, so this family must not be registered by any earlier
  // test.
  EXPECT_FALSE(hasFamily("Vexa Test Serif"));
  std::string bytes = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(bytes.empty());
  auto before = fontGeneration();
  // The bytes are those of DejaVu Sans, so the new family must measure like it below; a new
  // registration raises the font generation.
  ASSERT_TRUE(addFont("Vexa Test Serif", "all", 400, bytes).ok());
  EXPECT_GT(fontGeneration(), before);
  EXPECT_TRUE(hasFamily("Vexa Test Serif"));
  TextBlock dejavu = block(R"({"content":"Registered","family":"DejaVu Sans"})");
  TextBlock registered = block(R"({"content":"Registered","family":"Vexa Test Serif"})");
  EXPECT_NEAR(measureText(registered, -1).width, measureText(dejavu, -1).width, 0.01);
  // The same registration again is accepted and changes nothing.
  auto after = fontGeneration();
  EXPECT_TRUE(addFont("Vexa Test Serif", "all", 400, bytes).ok());
  EXPECT_EQ(fontGeneration(), after);
}

TEST(Fonts, BytesThatAreNotAFontAreRefused) {
  // Empty data and unreadable data give different messages, both naming the family.
  auto empty = addFont("Broken", "", 400, "");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "The font data for \"Broken\" is empty.");
  auto junk = addFont("Broken", "", 400, "this is not a font at all");
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error(), "The font data for \"Broken\" is not a font file that can be read.");
  // Data that starts with the WOFF2 signature but holds only zero bytes is refused too.
  auto woff = addFont("Broken", "", 400, std::string("wOF2") + std::string(40, '\0'));
  EXPECT_FALSE(woff.ok());
  // None of the failed attempts leaves a family behind.
  EXPECT_FALSE(hasFamily("Broken"));
}

TEST(Fonts, ShippedIconFontsAreLoadedAndSetLigatures) {
  auto shipped = loadShippedFonts();
  // All four shipped icon fonts must load; fewer means the icon packages are not installed.
  ASSERT_EQ(shipped.loaded.size(), 4u) << "run scripts/setup.sh to install the icon font packages";
  // Icon names such as "home" are ligatures: each reaches one glyph, while an unknown name, a
  // plain letter or an unknown family finds none.
  EXPECT_TRUE(hasGlyph({"Material Symbols Outlined", 24, 400, "home"}));
  EXPECT_TRUE(hasGlyph({"Material Symbols Rounded", 24, 700, "settings"}));
  EXPECT_TRUE(hasGlyph({"Material Symbols Sharp", 24, 100, "search"}));
  EXPECT_FALSE(hasGlyph({"Material Symbols Outlined", 24, 400, "not_an_icon_name"}));
  EXPECT_TRUE(hasGlyph({"lucide", 24, 400, "\xee\x80\xb8"}));  // U+E038, the first lucide icon
  EXPECT_FALSE(hasGlyph({"lucide", 24, 400, "A"}));
  EXPECT_FALSE(hasGlyph({"No Such Icons", 24, 400, "home"}));
}

// Axis settings reach only families with a variable face: elsewhere they
// change nothing, and each Cairo font made with them leaks their text.
TEST(Fonts, AxisSettingsGoOnlyToFamiliesWithAxes) {
  ASSERT_EQ(loadShippedFonts().loaded.size(), 4u);
  // The text lock is held for the whole loop while describeFont builds descriptions.
  auto lock = detail::lockText();
  struct Case {
    const char* family;
    const char* variations;  // as Pango is given them; null: none
  };
  const Case cases[] = {
      {"Inter", nullptr},
      {"DejaVu Sans", nullptr},
      {"lucide", nullptr},
      {"No Such Family", nullptr},
      {"Material Symbols Outlined", "wght=700"},
      {"No Such Family, Material Symbols Rounded", "wght=700"},
  };
  for (const auto& c : cases) {
    // Every case asks for wght 700; only a list whose families include one with axes keeps it,
    // even when the first family is missing.
    auto desc = detail::describeFont(c.family, 400, false, 14, {{"wght", 700}}, "");
    const char* got = pango_font_description_get_variations(desc.get());
    EXPECT_STREQ(got, c.variations) << c.family;
  }
}

TEST(Fonts, FallbackRowsPickTheRegisteredFallbackFirst) {
  // Before any fallback registration, these scripts find no registered fallback.
  EXPECT_TRUE(fallbackFamilies("Plain Latin, Ελληνικά, Кириллица").empty());
  std::string bytes = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // Registered with "u+0600" from the DejaVu Sans bytes; afterwards Arabic text and text with an
  // emoji both list it, but ASCII-only text lists nothing.
  ASSERT_TRUE(addFont("Vexa Fallback", "u+0600", 400, bytes).ok());
  EXPECT_EQ(fallbackFamilies("سلام"), std::vector<std::string>{"Vexa Fallback"});
  EXPECT_EQ(fallbackFamilies("a 😀 b"), std::vector<std::string>{"Vexa Fallback"});
  EXPECT_TRUE(fallbackFamilies("ascii only").empty());
}

// Counts pixels with any ink in a region of an ARGB surface.
int inked(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
  // Flushing first makes finished drawing visible in the data; the region is not clipped to the
  // surface, so callers must keep it inside.
  cairo_surface_flush(s);
  int stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int count = 0;
  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) {
      auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
      // The top byte of an ARGB32 pixel is its alpha, so any value above 0 counts as ink.
      if ((*px >> 24) > 0) count++;
    }
  }
  return count;
}

TEST(DrawText, PaintsWithTheCurrentSourceInsideItsBox) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Fixed growth with bottom alignment sets the text at the foot of the 200 by 100 box, so the top
  // 70 rows stay empty.
  TextBlock b = block(R"({"content":"Hello","size":20,"growth":"fixed","valign":"bottom"})");
  drawText(cr, b, 200, 100);
  EXPECT_EQ(inked(s, 0, 0, 200, 70), 0);  // set at the bottom of the box
  EXPECT_GT(inked(s, 0, 70, 100, 100), 50);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

TEST(DrawText, OutlinesCanBeFilledLater) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 60);
  cairo_t* cr = cairo_create(s);
  // appendTextPath only adds outlines to the current path; filling afterwards paints them with
  // Cairo's default black source.
  appendTextPath(cr, block(R"({"content":"Path","size":30})"), 200, 60);
  double x0, y0, x1, y1;
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  EXPECT_GT(x1 - x0, 40);
  EXPECT_EQ(inked(s, 0, 0, 200, 60), 0);  // nothing painted yet
  cairo_fill(cr);
  EXPECT_GT(inked(s, 0, 0, 200, 60), 100);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

TEST(DrawText, TextOnAPathFollowsIt) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 300);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // A vertical path: the text runs down the left side, not across the top.
  TextBlock b = block(
      R"({"content":"Downwards text","size":20,"path":{"d":"M 40 10 V 290","viewBox":[0,0,300,300]}})");
  drawText(cr, b, 300, 300);
  EXPECT_GT(inked(s, 10, 10, 70, 290), 100);
  EXPECT_EQ(inked(s, 80, 0, 300, 300), 0);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

TEST(DrawGlyph, CentresTheEmSquareInTheBox) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // A 48 px em square centred in 100 px spans 26 to 74, since (100 − 48) / 2 = 26; that is the
  // region checked for ink, and the top and bottom 20 rows stay empty.
  drawGlyph(cr, {"Material Symbols Outlined", 48, 400, "home"}, 100, 100);
  EXPECT_GT(inked(s, 26, 26, 74, 74), 200);
  EXPECT_EQ(inked(s, 0, 0, 100, 20), 0);
  EXPECT_EQ(inked(s, 0, 80, 100, 100), 0);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

}  // namespace
}  // namespace vexa::text
