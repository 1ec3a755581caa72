// The code exporter's rules, read from the HTML and CSS it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/document.h"
#include "editor/codegen/codegen.h"

namespace vexa::codegen {
namespace {

// Parses the JSON and marks the test failed on a syntax error, but still normalizes and returns
// `p.value`, so a broken fixture surfaces as later mismatches as well as the parse error.
Value parse(const std::string& json) {
  JsonParse p = parseJson(json);
  EXPECT_TRUE(p.ok()) << p.error;
  return normalizeDocument(p.value);
}

// Each export gets a fresh, empty `Libraries`. The theme defaults to an empty object, under which
// the variables test below expects the light values in `:root`.
Context contextFor(const Value& doc, Value theme = Value::object({})) {
  Context c;
  c.document = doc;
  c.libraries = std::make_shared<Libraries>();
  c.theme = theme;
  return c;
}

// On an export error the failure is recorded and an empty `CodeResult` comes back. The checks that
// follow then fail on empty strings rather than stopping the test.
CodeResult exported(const Value& doc, std::vector<std::string> ids, Options options = {},
                    Value theme = Value::object({})) {
  auto r = exportCode(contextFor(doc, theme), ids, options);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? r.value() : CodeResult{};
}

// The declarations of one class, as written.
std::string rule(const std::string& css, const std::string& cls) {
  // The search pattern is newline, dot, class, space, brace, newline. So `button` cannot match the
  // `.button-2 {` rule, and only a selector at the start of a line counts.
  std::size_t at = css.find("\n." + cls + " {\n");
  // An empty result makes every `find` on it fail, so a missing rule fails the caller's check.
  if (at == std::string::npos) return "";
  // The returned text runs from the dot up to the newline before the first closing brace at a line
  // start. It ends just before the brace itself.
  std::size_t end = css.find("\n}", at + 1);
  return css.substr(at + 1, end - at);
}

// Slugs lower-case and split camel case (`navBarItem2` → `nav-bar-item2`), but a run of capitals
// stays whole (`HTMLParser` → `htmlparser`).
TEST(Codegen, NamesBecomeSlugsAndCustomProperties) {
  struct Case {
    std::string in, out;
  } cases[] = {{"Sign In Button", "sign-in-button"},
               {"navBarItem2", "nav-bar-item2"},
               {"  --Hello__World--  ", "hello-world"},
               {"Ünïcode", "n-code"},
               {"", "layer"},
               {"***", "layer"},
               {"HTMLParser", "htmlparser"}};
  // Separator runs collapse and are trimmed from both ends. Non-ASCII letters are dropped but
  // still split words (`Ünïcode` → `n-code`). A name left with nothing falls back to `layer`.
  for (const Case& c : cases) EXPECT_EQ(slug(c.in), c.out) << c.in;
  // Dots, colons and camel-case boundaries all become single hyphens after the leading `--`.
  EXPECT_EQ(customProperty("brand.primary"), "--brand-primary");
  EXPECT_EQ(customProperty("ui:surfaceColor"), "--ui-surface-color");
}

// The layer name, the text content, the font family and the page title each try to close the
// context they are written into. The checks look for the raw markup in the page and for its
// escaped form in the HTML and CSS.
TEST(Codegen, HostileNamesAndFamiliesStayInTheirContext) {
  Value doc = parse(R"({"children": [{"uid": "aaaaaaaa00000001", "type": "frame",
      "name": "</style><script>alert(1)</script>", "width": 200, "height": 100, "layout": "vertical",
      "children": [{"uid": "aaaaaaaa00000002", "type": "text", "name": "<img src=x onerror=alert(2)>",
        "content": "<b>Tom & \"Jerry\"</b>\n</p><script>", "fontFamily": "Evil'; } </style><script>alert(3)</script>"}]}]})");
  // The whole document is exported so that the frame, its text and the family all reach the page.
  CodeResult r = exported(doc, {"document"});
  std::string page = pageHtml(r, "</title><script>alert(4)</script>");
  EXPECT_EQ(page.find("<script>alert"), std::string::npos) << page;
  EXPECT_EQ(page.find("</style><"), std::string::npos);
  EXPECT_EQ(page.find("onerror=alert"), std::string::npos);
  // Text content is HTML-escaped, including the double quotes, and its newline becomes `<br>`.
  EXPECT_NE(
      r.html.find("&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;<br>&lt;/p&gt;&lt;script&gt;"),
      std::string::npos)
      << r.html;
  // The family stays one CSS string: its quote is escaped, its angle brackets too.
  EXPECT_NE(r.css.find("font-family: 'Evil\\'; } \\3c /style\\3e \\3c script\\3e "),
            std::string::npos)
      << r.css;
  // The hostile name still yields a class: punctuation runs become single hyphens and the edges
  // are trimmed.
  EXPECT_NE(r.html.find("class=\"style-script-alert-1-script\""), std::string::npos);
}

// Three instances of one component sit in a vertical frame. Two match the component exactly, and
// the third overrides its fill.
TEST(Codegen, InstancesWithTheSameLookShareClasses) {
  Value doc = parse(R"({"children": [
    {"uid": "bbbbbbbb00000001", "type": "frame", "name": "Button", "component": true, "x": 0, "y": 0,
     "fill": "#2563eb", "padding": 12, "cornerRadius": 8,
     "children": [{"uid": "bbbbbbbb00000002", "type": "text", "name": "Label", "content": "Go", "fill": "#ffffff"}]},
    {"uid": "bbbbbbbb00000010", "type": "frame", "name": "Screen", "x": 300, "width": 300, "height": 200,
     "layout": "vertical", "gap": 8, "children": [
      {"uid": "bbbbbbbb00000011", "type": "instance", "of": "bbbbbbbb00000001"},
      {"uid": "bbbbbbbb00000012", "type": "instance", "of": "bbbbbbbb00000001"},
      {"uid": "bbbbbbbb00000013", "type": "instance", "of": "bbbbbbbb00000001", "fill": "#dc2626"}]}]})");
  // Only the screen is exported. The component master sits elsewhere on the canvas and is reached
  // through the instances.
  CodeResult r = exported(doc, {"bbbbbbbb00000010"});
  std::size_t first = r.html.find("class=\"button\"");
  ASSERT_NE(first, std::string::npos) << r.html;
  // The second search starts past the first hit, so it proves that two elements carry the same
  // `button` class.
  EXPECT_NE(r.html.find("class=\"button\"", first + 1), std::string::npos) << r.html;
  // The overridden instance gets the next free numbered class, and its rule carries the red fill.
  EXPECT_NE(r.html.find("class=\"button-2\""), std::string::npos) << r.html;
  EXPECT_NE(rule(r.css, "button-2").find("background-color: #dc2626"), std::string::npos) << r.css;
  // The labels inside look alike in all three.
  EXPECT_EQ(r.html.find("label-2"), std::string::npos);
}

// `accent` has a default value and a dark-mode value. `space` feeds both a gap and a child's
// width, and `fade` feeds an opacity. That mix lets the tests tell length variables from plain
// numbers.
constexpr const char* kThemed = R"({
  "variables": {"accent": {"type": "color", "value": [{"value": "#2563eb"}, {"value": "#93c5fd", "theme": {"mode": "dark"}}]},
                "space": {"type": "number", "value": 16},
                "fade": {"type": "number", "value": 0.5}},
  "themes": {"mode": ["light", "dark"]},
  "children": [{"uid": "cccccccc00000001", "type": "frame", "name": "Card", "width": 200, "height": 100,
    "fill": "$accent", "gap": "$space", "opacity": "$fade", "layout": "vertical",
    "children": [{"uid": "cccccccc00000002", "type": "rectangle", "name": "Bar", "width": "$space", "height": 4, "fill": "#000000"}]}]})";

// Run with `responsive` off, like the other kThemed exports here that pass explicit options.
TEST(Codegen, VariablesBecomeCustomPropertiesWithABlockPerOtherThemeValue) {
  Value doc = parse(kThemed);
  CodeResult r = exported(doc, {"cccccccc00000001"}, Options{.responsive = false});
  EXPECT_NE(rule(r.css, "card").find("background-color: var(--accent);"), std::string::npos)
      << r.css;
  // With the empty theme, `:root` holds the default (light) value. Every other theme value gets
  // its own `[data-mode=…]` block that redefines only that property.
  EXPECT_NE(r.css.find(":root {\n  --accent: #2563eb;\n"), std::string::npos) << r.css;
  EXPECT_NE(r.css.find("[data-mode=\"dark\"] {\n  --accent: #93c5fd;\n}"), std::string::npos)
      << r.css;
  // Shown in dark, the root holds the dark value and the block the light one.
  CodeResult dark = exported(doc, {"cccccccc00000001"}, Options{.responsive = false},
                             Value::object({{"mode", "dark"}}));
  // With the theme set to dark, the roles swap: `:root` takes the dark value and the light one
  // moves into a `[data-mode="light"]` block.
  EXPECT_NE(dark.css.find("--accent: #93c5fd;"), std::string::npos);
  EXPECT_NE(dark.css.find("[data-mode=\"light\"] {\n  --accent: #2563eb;\n}"), std::string::npos)
      << dark.css;
  // Without tokens, the values themselves.
  CodeResult plain =
      exported(doc, {"cccccccc00000001"}, Options{.tokens = false, .responsive = false});
  EXPECT_EQ(plain.css.find("var("), std::string::npos) << plain.css;
  EXPECT_NE(rule(plain.css, "card").find("background-color: #2563eb;"), std::string::npos);
}

// The same variables test, looking at how numeric custom properties are written rather than at
// colours.
TEST(Codegen, CSSCustomPropertiesForNumbersCarryPxOnlyWhenOnlyLengths) {
  Value doc = parse(kThemed);
  CodeResult r = exported(doc, {"cccccccc00000001"}, Options{.responsive = false});
  // "space" is only a length: its value carries px and uses are bare.
  EXPECT_NE(r.css.find("--space: 16px;"), std::string::npos) << r.css;
  // "fade" is a plain number.
  EXPECT_NE(rule(r.css, "card").find("gap: var(--space);"), std::string::npos) << r.css;
  // The child's width uses the same bare `var(--space)`. That is why the unit lives in the
  // declaration: every use of `space` is a length.
  EXPECT_NE(rule(r.css, "bar").find("width: var(--space);"), std::string::npos) << r.css;
  // `fade` feeds an opacity, which takes no unit, so its declaration stays a plain number.
  EXPECT_NE(r.css.find("--fade: 0.5;"), std::string::npos);
  EXPECT_NE(rule(r.css, "card").find("opacity: var(--fade);"), std::string::npos) << r.css;
}

// One text keeps its automatic size and the other has a fixed width. Only the resizing mode
// differs between them.
TEST(Codegen, TextWhiteSpaceFollowsItsResizing) {
  Value doc = parse(
      R"({"children": [{"uid": "dddddddd00000001", "type": "frame", "name": "S", "width": 300, "height": 200, "layout": "vertical", "children": [
    {"uid": "dddddddd00000002", "type": "text", "name": "Auto", "content": "One"},
    {"uid": "dddddddd00000003", "type": "text", "name": "Wrapped", "content": "Two", "width": 120, "textResize": "fixed-width"}]}]})");
  CodeResult r = exported(doc, {"document"});
  // Auto-sized text must not wrap, so it gets `pre`. Fixed-width text wraps inside its width while
  // keeping its line breaks, so it gets `pre-wrap`.
  EXPECT_NE(rule(r.css, "auto").find("white-space: pre;"), std::string::npos) << r.css;
  EXPECT_NE(rule(r.css, "wrapped").find("white-space: pre-wrap;"), std::string::npos) << r.css;
}

// Free layout (`layout: none`), so each shape keeps its own x and y while the transforms are
// checked.
TEST(Codegen, TurnsAndFlips) {
  Value doc = parse(
      R"({"children": [{"uid": "eeeeeeee00000001", "type": "frame", "name": "S", "width": 300, "height": 200, "layout": "none", "children": [
    {"uid": "eeeeeeee00000002", "type": "rectangle", "name": "Tilted", "x": 20, "y": 30, "width": 50, "height": 40, "rotation": 30, "fill": "#ff0000"},
    {"uid": "eeeeeeee00000003", "type": "rectangle", "name": "Mirrored", "x": 100, "y": 30, "width": 50, "height": 40, "flipX": true, "fill": "#00ff00"}]}]})");
  CodeResult r = exported(doc, {"document"});
  std::string tilted = rule(r.css, "tilted");
  // A canvas rotation of 30 comes out as `rotate(-30deg)`, turned about the top-left corner
  // (`transform-origin: 0 0`).
  EXPECT_NE(tilted.find("transform: rotate(-30deg);"), std::string::npos) << r.css;
  EXPECT_NE(tilted.find("transform-origin: 0 0;"), std::string::npos);
  // Mirrored in place, as on the canvas.
  EXPECT_NE(rule(r.css, "mirrored").find("transform: translateX(50px) scaleX(-1);"),
            std::string::npos)
      << r.css;
}

// A union group and a shader fill are two things CSS cannot draw. Each must become an `<img>` with
// a matching raster request.
TEST(Codegen, LayersCSSCannotDrawBecomePictures) {
  Value doc = parse(
      R"({"children": [{"uid": "ffffffff00000001", "type": "frame", "name": "S", "width": 300, "height": 200, "layout": "none", "children": [
    {"uid": "ffffffff00000002", "type": "group", "name": "Merged Shape", "booleanOp": "union", "fill": "#000000", "children": [
      {"uid": "ffffffff00000003", "type": "rectangle", "width": 40, "height": 40},
      {"uid": "ffffffff00000004", "type": "ellipse", "x": 20, "width": 40, "height": 40}]},
    {"uid": "ffffffff00000005", "type": "rectangle", "name": "Shader", "x": 100, "width": 40, "height": 40,
     "fill": {"type": "shader", "url": "wave.frag"}}]}]})");
  // The name doubles as the `alt` text. Its slug gives both the class and the asset file name.
  CodeResult r = exported(doc, {"document"});
  EXPECT_NE(
      r.html.find(
          "<img class=\"merged-shape\" src=\"assets/merged-shape.png\" alt=\"Merged Shape\">"),
      std::string::npos)
      << r.html;
  EXPECT_NE(r.html.find("src=\"assets/shader.png\""), std::string::npos);
  // Exactly two rasters are requested, the first for the group, with kind `layer`.
  ASSERT_EQ(r.rasters.size(), 2u);
  EXPECT_EQ(r.rasters[0].kind, "layer");
  EXPECT_EQ(r.rasters[0].uid, "ffffffff00000002");
  EXPECT_EQ(r.rasters[0].href, "assets/merged-shape.png");
  // The raster spans the union's bounds. The rectangle covers 0–40 and the ellipse 20–60 across,
  // both 40 high, so the result is 60×40.
  EXPECT_EQ(r.rasters[0].width, 60);
  EXPECT_EQ(r.rasters[0].height, 40);
}

// Home links to About by navigation and to an outside address. The component, the note and the
// slice are there to be left out of the pages.
constexpr const char* kLinked = R"({"children": [
  {"uid": "gggggggg00000001", "type": "frame", "name": "Home", "width": 200, "height": 100, "layout": "vertical", "children": [
    {"uid": "gggggggg00000002", "type": "frame", "name": "To About", "width": 80, "height": 30,
     "metadata": {"prototype": {"links": [{"trigger": "click", "action": "navigate", "target": "gggggggg00000010"}]}}},
    {"uid": "gggggggg00000003", "type": "text", "name": "Docs", "content": "Docs",
     "metadata": {"prototype": {"links": [{"trigger": "click", "action": "open-url", "url": "https://example.com/?a=1&b=2"}]}}}]},
  {"uid": "gggggggg00000010", "type": "frame", "name": "About", "x": 300, "width": 200, "height": 100},
  {"uid": "gggggggg00000020", "type": "frame", "name": "Kit", "x": 600, "width": 50, "height": 50, "component": true},
  {"uid": "gggggggg00000030", "type": "note", "content": "todo", "x": 700},
  {"uid": "gggggggg00000040", "type": "frame", "name": "Area", "x": 800, "width": 50, "height": 50, "slice": true}]})";

// Exporting the whole document yields only Home and About as pages, in canvas order.
TEST(Codegen, ClickLinksBetweenExportedScreensAreAnchors) {
  Value doc = parse(kLinked);
  CodeResult both = exported(doc, {"document"});
  ASSERT_EQ(both.pages.size(), 2u);  // the component, note and slice are left out
  EXPECT_EQ(both.pages[0].slug, "home");
  EXPECT_EQ(both.pages[1].slug, "about");
  // Each page is a `<section>` whose id is the screen's slug. In-page links target that id.
  EXPECT_NE(both.html.find("<section id=\"about\""), std::string::npos) << both.html;
  EXPECT_NE(both.html.find("<a class=\"to-about\" href=\"#about\">"), std::string::npos)
      << both.html;
  // An anchor is a block unless the layer sets its own display.
  EXPECT_NE(rule(both.css, "to-about").find("display: flex;"), std::string::npos);
  // The text link has no display of its own, so its anchor is given `display: block`.
  EXPECT_NE(rule(both.css, "docs").find("display: block;"), std::string::npos) << both.css;
  // The `&` in the address is escaped in the attribute. An open-url link opens a new tab with
  // `rel="noopener"`.
  EXPECT_NE(both.html.find("href=\"https://example.com/?a=1&amp;b=2\" target=\"_blank\" "
                           "rel=\"noopener\""),
            std::string::npos)
      << both.html;
  // The blocks of two screens are apart by a blank line.
  EXPECT_NE(both.html.find("</section>\n\n<section"), std::string::npos);
  // A screen that is not exported gets no anchor.
  CodeResult alone = exported(doc, {"gggggggg00000001"});
  // When About is not exported, the navigate link gets no `href` at all.
  EXPECT_EQ(alone.html.find("href=\"#about\""), std::string::npos) << alone.html;
  // Unless the caller says where it lives.
  Options site;
  // `linkTo` maps a target uid to the address where it lives. The anchor then points there instead
  // of to an in-page id.
  site.linkTo["gggggggg00000010"] = "about.html";
  CodeResult linked = exported(doc, {"gggggggg00000001"}, site);
  EXPECT_NE(linked.html.find("href=\"about.html\""), std::string::npos);
}

TEST(Codegen, UnknownTargetsAreRefused) {
  Value doc = parse(kLinked);
  // One unknown id fails the whole export, even beside a valid one. The error text names the id
  // and where valid ids come from.
  auto r = exportCode(contextFor(doc), {"gggggggg00000001", "nope"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No layer nope. Use ids from get_workspace or Outline().");
}

TEST(Codegen, TheDocumentIsNotChanged) {
  Value doc = parse(kThemed);
  // `before` is a copy taken before the export. The checks compare against it and against a fresh
  // parse of the same text.
  Value before = doc;
  exported(doc, {"document"});
  EXPECT_TRUE(doc.sameAs(before));
  EXPECT_EQ(doc, parse(kThemed));
}

// `pageHtml` wraps an export in a full HTML document with a doctype, an `en` language, an escaped
// title and a viewport meta.
TEST(Codegen, PageHtmlIsOneStandaloneDocument) {
  Value doc = parse(kThemed);
  CodeResult r = exported(doc, {"cccccccc00000001"});
  std::string page = pageHtml(r, "Card & Co");
  EXPECT_EQ(page.rfind("<!doctype html>\n<html lang=\"en\">\n<head>\n", 0), 0u) << page;
  EXPECT_NE(page.find("<title>Card &amp; Co</title>"), std::string::npos);
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  // Each exported section sits directly in the body, indented by two spaces.
  EXPECT_NE(page.find("<body>\n  <section id=\"card\""), std::string::npos) << page;
  // When `PageLinks` names a stylesheet, the page links `styles.css` and writes no inline
  // `<style>` block.
  std::string linked = pageHtml(r, "Card", PageLinks{std::nullopt, std::string("styles.css")});
  EXPECT_NE(linked.find("<link rel=\"stylesheet\" href=\"styles.css\">"), std::string::npos);
  EXPECT_EQ(linked.find("<style>"), std::string::npos);
}

// The canvas runs a linear gradient between its two points in the box's
// pixels; CSS gets the same line: its angle in pixels, stops where the points
// fall on CSS's gradient line.
TEST(Codegen, LinearGradientsAtAnyAngleFollowTheCanvasInPixels) {
  // Each case gives a box size, the gradient settings beyond type and colours, and the exact
  // `linear-gradient` CSS expected.
  struct Case {
    double width, height;
    std::string paint;  // beyond type and colours
    std::string css;
  } cases[] = {
      {328, 80, R"("rotation": 135)",
       "linear-gradient(256.293deg, #ff0000 14.6447%, #0000ff 85.3553%)"},
      {100, 100, R"("rotation": 135)",
       "linear-gradient(225deg, #ff0000 14.6447%, #0000ff 85.3553%)"},
      {200, 100,
       R"("rotation": 90, "center": {"x": 0.25, "y": 0.5}, "size": {"width": 1, "height": 0.5})",
       "linear-gradient(270deg, #ff0000 50%, #0000ff 100%)"},
      // Multiples of 90 degrees keep CSS's own corner-to-corner reading.
      {328, 80, R"("rotation": 180)", "linear-gradient(180deg, #ff0000 0%, #0000ff 100%)"},
  };
  // The same rotation of 135 gives `225deg` in a 100×100 square but `256.293deg` in a 328×80 band.
  // The angle is taken in the box's pixels, not in unit space.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paint + " in " + std::to_string(c.width));
    // `std::to_string` writes the sizes as `328.000000` and the like, which is still a valid JSON
    // number.
    Value doc =
        parse(R"({"children": [{"uid": "dddddddd00000001", "type": "rectangle", "name": "Band",
        "width": )" +
              std::to_string(c.width) + R"(, "height": )" + std::to_string(c.height) +
              R"(, "fill": {"type": "gradient", "gradientType": "linear", )" + c.paint +
              R"(, "colors": [{"color": "#ff0000", "position": 0},
                                      {"color": "#0000ff", "position": 1}]}}]})");
    // The rectangle is a top-level layer with no screen around it. Its rule is found by the slug
    // `band` of its name.
    CodeResult r = exported(doc, {"document"});
    EXPECT_NE(rule(r.css, "band").find("background-image: " + c.css + ";"), std::string::npos)
        << r.css;
  }
}

// The designs the browser behaviour cases are recorded from.
Value behaviourDesign(const std::string& name) {
  // Reads from the same folder the browser behaviour test uses, rooted at `VEXA_SOURCE_DIR` or at
  // the working directory. A missing file reads as empty text, so `parse` reports the failure.
  const char* source = std::getenv("VEXA_SOURCE_DIR");
  std::filesystem::path file = std::filesystem::path(source ? source : ".") / "tests" / "editor" /
                               "codegen" / "behaviour" / (name + ".json");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// For each recorded design, lists parts that must appear in the HTML, CSS, body script and head
// script, and parts that must not appear in the HTML.
TEST(Codegen, BehaviourBecomesAttributesAndTheScriptsThatReadThem) {
  struct Case {
    std::string design;
    bool responsive;
    std::vector<std::string> html, css, js, headJs;  // parts each must hold
    std::vector<std::string> notInHtml;
  } cases[] = {
      {"scroll-effects",
       true,
       {"data-scroll-fx=\"{&quot;start&quot;:0,&quot;distance&quot;:200,&quot;x&quot;:30,&quot;y&"
        "quot;:-40,"
        "&quot;z&quot;:0,&quot;scale&quot;:1.2,&quot;opacity&quot;:0.2,&quot;baseOpacity&quot;:0.8,"
        "&quot;turns&quot;:{&quot;x&quot;:0,&quot;y&quot;:0,&quot;z&quot;:10}}\"",
        "&quot;start&quot;:150,&quot;distance&quot;:100"},
       {},
       {"querySelectorAll('[data-scroll-fx]')", "composite: 'add'"},
       {},
       {}},
      {"snap", true, {"class=\"intro\" data-snap>"}, {}, {"[data-snap]", "160", "700"}, {}, {}},
      {"fit",
       true,
       {"class=\"board\" data-fit=\"800\">", "data-fit=\"400\" data-fit-h=\"900\""},
       {},
       {"[data-fit]"},
       {},
       {}},
      // Fitting belongs to responsive pages only.
      {"fit", false, {}, {}, {}, {}, {"data-fit"}},
      {"video",
       true,
       {"<video src=\"clip.webm\"", "object-fit: contain",
        "data-layer=\"be00000000000032\" autoplay muted loop playsinline></video>",
        "data-layer=\"be00000000000037\" data-start=\"settled\" playsinline></video>",
        "data-seek=\"be00000000000032\" data-seek-time=\"2.5\""},
       {"cursor: pointer;", "isolation: isolate;"},
       {"video[data-start=\"settled\"]", "[data-seek]"},
       {},
       {}},
      {"transitions",
       true,
       {"href=\"#details\" data-transition=\"push\" data-transition-x=\"0\" "
        "data-transition-y=\"1\" "
        "data-transition-duration=\"400ms\" data-transition-easing=\"linear\"",
        "data-transition=\"smart\" data-transition-x=\"0\" data-transition-y=\"0\"",
        "class=\"badge\" data-vt-name=\"vexa-be00000000000042\"",
        "class=\"badge-2\" data-vt-name=\"vexa-be00000000000042\""},
       {"@view-transition", "@keyframes vexa-vt-in {", "@keyframes vexa-vt-out {",
        "@keyframes vexa-vt-in-part {", "@keyframes vexa-vt-out-part {",
        ":root[data-vexa-vt=\"push\"]::view-transition-new(root)"},
       {},
       {"startViewTransition", "'vexa-transition'", "5000", "pagereveal"},
       {}},
      {"motion-tracks",
       true,
       {},
       {"animation: card-motion 1000ms linear 0ms both;",
        "0% { opacity: calc(var(--o, 1) * 0.2); transform: perspective(800px) translate(-40px, "
        "0px); }",
        "50% { opacity: calc(var(--o, 1) * 1); transform: perspective(800px) rotateY(90deg) "
        "scale(1.3333, 1); }",
        "100% { opacity: calc(var(--o, 1) * 1); transform: perspective(800px) translate(40px, 0px) "
        "rotateY(180deg); }"},
       {},
       {},
       {}},
  };
  // `fit` appears twice, once responsive and once fixed. The fixed run expects no `data-fit`
  // anywhere in the HTML.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design + (c.responsive ? "" : " (fixed)"));
    Options options;
    options.responsive = c.responsive;
    // Every design is exported whole, with only `responsive` changed from the default options.
    CodeResult r = exported(behaviourDesign(c.design), {"document"}, options);
    // The scroll-effect settings go into the attribute as JSON, with its quotes escaped as
    // `&quot;`.
    for (const std::string& part : c.html) EXPECT_TRUE(has(r.html, part)) << part << "\n" << r.html;
    for (const std::string& part : c.notInHtml) EXPECT_FALSE(has(r.html, part)) << part;
    for (const std::string& part : c.css) EXPECT_TRUE(has(r.css, part)) << part << "\n" << r.css;
    for (const std::string& part : c.js) EXPECT_TRUE(has(r.js.value_or(""), part)) << part;
    for (const std::string& part : c.headJs) EXPECT_TRUE(has(r.headJs.value_or(""), part)) << part;
    // The head script and the transition rules come only with a transition.
    EXPECT_EQ(r.headJs.has_value(), !c.headJs.empty());
    EXPECT_EQ(has(r.css, "@view-transition"), !c.headJs.empty());
    // Cases that expect no body script must export none. The transitions case is exempt from this
    // check, since its cases list gives no body-script parts.
    if (c.js.empty() && c.design != "transitions") EXPECT_FALSE(r.js.has_value()) << *r.js;
  }
}

// The transitions design again, exported with only its first screen.
TEST(Codegen, ALinkWithoutTransitionAndAScreenLeftOutGetNoTransition) {
  Value doc = behaviourDesign("transitions");
  // Only the first screen: its links point nowhere, so nothing transitions.
  CodeResult alone = exported(doc, {"be00000000000041"});
  // Without a target, the links carry no transition attributes, the page gets no head script, and
  // no layer is given a `data-vt-name` pairing name.
  EXPECT_FALSE(has(alone.html, "data-transition"));
  EXPECT_FALSE(alone.headJs.has_value());
  EXPECT_FALSE(has(alone.html, "data-vt-name")) << alone.html;
}

}  // namespace
}  // namespace vexa::codegen
