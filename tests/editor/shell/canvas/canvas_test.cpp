// The canvas behind the window: the renderer fed from a tab, the frame it
// paints with pan, zoom and device scale, pictures, picking, outlines, what
// dragging may move, and the layout cache saves write from it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

#include "../shell_test_support.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "document/xml/design_xml.h"
#include "editor/commands/edits.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/front_end.h"
#include "render/scene/scene.h"

namespace vexa {
namespace {

// 80 × 60: the left half #10b981, the right half #f43f5e.
constexpr const char* kPhoto =
    "iVBORw0KGgoAAAANSUhEUgAAAFAAAAA8AQMAAADL6a/PAAAABlBMVEUQuYH0P16IQ42sAAAAFUlEQVQoz2NgAIH/"
    "IMAwyhxlDgYmAGMsKuS/"
    "z+HCAAAAAElFTkSuQmCC";

Value parse(const std::string& json) {
  JsonParse parsed = parseJson(json);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return normalizeDocument(parsed.value);
}

// Two pages: an auto-layout screen on the first, a small one on the second.
Value twoPages() {
  return parse(
      R"J({"version":"3.0","pages":[{"id":"p1","name":"One"},{"id":"p2","name":"Two"}],"children":[
    {"uid":"aa00000000000001","type":"frame","name":"A","page":"p1","x":0,"y":0,"width":200,"height":300,
     "fill":"#ffffff","layout":"vertical","padding":10,"gap":8,"children":[
      {"uid":"aa00000000000011","type":"rectangle","width":"fill","height":40,"fill":"#ff0000"},
      {"uid":"aa00000000000012","type":"text","content":"Hello","fontSize":16,"fill":"#000000"},
      {"uid":"aa00000000000013","type":"group","children":[
        {"uid":"aa00000000000014","type":"rectangle","x":0,"y":0,"width":20,"height":20,"fill":"#00ff00"}]},
      {"uid":"aa00000000000015","type":"rectangle","width":10,"height":10,"fill":"#000000","hidden":true,
       "enabled":false}]},
    {"uid":"aa00000000000002","type":"frame","name":"B","page":"p2","x":500,"y":0,"width":100,"height":100,
     "layout":"vertical","padding":5,"children":[
      {"uid":"aa00000000000021","type":"rectangle","width":30,"height":30,"fill":"#0000ff"}]},
    {"uid":"aa00000000000003","type":"rectangle","name":"Turned","page":"p1","x":300,"y":0,"width":40,"height":20,
     "rotation":90,"fill":"#123456"}]})J");
}

OpenRequest opening(const Value& doc, const std::string& path) {
  OpenRequest request;
  request.doc = doc;
  request.path = path;
  return request;
}

Tab tabOf(const Value& doc, std::string id = "tab-1") {
  Tab tab;
  tab.id = std::move(id);
  tab.doc = doc;
  return tab;
}

// The premultiplied pixel of an ARGB32 surface, as 0xAARRGGBB.
std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
}

// --- Rules --------------------------------------------------------------------

TEST(CanvasRules, PickFromChain) {
  const std::vector<std::string> chain{"screen", "card", "label"};
  struct Case {
    std::vector<std::string> chain, selection;
    bool deeper;
    std::optional<std::string> expect;
  } cases[] = {
      {{}, {}, false, std::nullopt},
      {chain, {}, false, "screen"},       // a click takes the top-level layer
      {chain, {}, true, "screen"},        // the first click of a double click
      {chain, {"screen"}, true, "card"},  // then one level deeper
      {chain, {"card"}, false, "card"},   // a selected inner layer keeps the click (to drag it)
      {chain, {"card"}, true, "label"},
      {chain, {"label"}, true, "label"},           // nothing deeper than the deepest
      {chain, {"screen", "card"}, false, "card"},  // the deepest selected one
      {chain, {"other"}, false, "screen"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(canvas::pickFromChain({c.chain, c.selection, c.deeper}), c.expect)
        << c.selection.size() << " selected, deeper " << c.deeper;
}

TEST(CanvasRules, TheShownViewSitsOnWholeDevicePixels) {
  struct Case {
    View view;
    double dpr;
    Point pan;
  } cases[] = {
      {{0.83, {12.4, -7.6}}, 1, {12, -8}},
      {{2, {12.4, -7.6}}, 2, {12.5, -7.5}},
      {{1, {3, 4}}, 1.5, {10 / 3.0, 4}},
      {{1, {3.2, 4}}, 0, {3, 4}},  // no scale known: CSS pixels
  };
  for (const auto& c : cases) {
    View shown = canvas::shownView(c.view, c.dpr);
    EXPECT_EQ(shown.zoom, c.view.zoom);
    EXPECT_NEAR(shown.pan.x, c.pan.x, 1e-9) << c.dpr;
    EXPECT_NEAR(shown.pan.y, c.pan.y, 1e-9) << c.dpr;
  }
}

// --- The canvas ---------------------------------------------------------------

TEST(Canvas, PaintsThePageWithPanZoomAndDeviceScale) {
  canvas::Canvas c({}, nullptr);
  Tab tab = tabOf(twoPages());
  c.sync(tab, "p1");
  View view{2, {20, 20}};
  cairo_surface_t* frame = c.paint(view, 100, 80, 2);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(frame), 200);
  EXPECT_EQ(cairo_image_surface_get_height(frame), 160);
  // World (0, 0) is the screen's white corner: CSS (20, 20), device (40, 40).
  EXPECT_EQ(pixel(frame, 41, 41), 0xffffffffu);
  EXPECT_EQ(pixel(frame, 38, 38), 0u);  // left of it nothing is drawn
  // The red bar is laid out at (10, 10): CSS (40, 40), device (80, 80).
  EXPECT_EQ(pixel(frame, 81, 81), 0xffff0000u);
  EXPECT_EQ(pixel(frame, 78, 78), 0xffffffffu);
  // The other page is not drawn.
  EXPECT_EQ(c.renderer().rootCount(), 2u);
}

TEST(Canvas, FollowsEditsAndPages) {
  canvas::Canvas c({}, nullptr);
  Tab tab = tabOf(twoPages());
  c.sync(tab, "p1");
  EXPECT_EQ(c.boxOf("aa00000000000011")->width, 180);
  tab.doc = updateNode(tab.doc, "aa00000000000011", Value::object({{"height", 60}}));
  c.sync(tab, "p1");
  EXPECT_TRUE(c.shows(tab));
  EXPECT_EQ(c.boxOf("aa00000000000011")->height, 60);
  c.sync(tab, "p2");
  EXPECT_FALSE(c.boxOf("aa00000000000011"));
  auto b = c.boxOf("aa00000000000021");
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (canvas::Rect{505, 5, 30, 30}));
  EXPECT_EQ(c.contentBounds(), (canvas::Rect{500, 0, 100, 100}));
  Tab other = tab;
  other.theme = Value::object({{"mode", "dark"}});
  EXPECT_FALSE(c.shows(other));
}

TEST(Canvas, HitsPickAndOutlines) {
  canvas::Canvas c({}, nullptr);
  Tab tab = tabOf(twoPages());
  c.sync(tab, "p1");
  using Chain = std::vector<std::string>;
  EXPECT_EQ(c.hitChain({50, 20}, 0), (Chain{"aa00000000000001", "aa00000000000011"}));
  EXPECT_EQ(c.hitChain({150, 250}, 0), (Chain{"aa00000000000001"}));
  EXPECT_TRUE(c.hitChain({-50, 20}, 0).empty());
  // Groups are not hit themselves, but are on the way down.
  auto leaf = c.boxOf("aa00000000000014");
  ASSERT_TRUE(leaf);
  EXPECT_EQ(c.hitChain({leaf->x + 5, leaf->y + 5}, 0),
            (Chain{"aa00000000000001", "aa00000000000013", "aa00000000000014"}));
  EXPECT_EQ(c.pick({50, 20}, 0, {}, false), "aa00000000000001");
  EXPECT_EQ(c.pick({50, 20}, 0, {"aa00000000000001"}, true), "aa00000000000011");

  // Outlines follow rotation: the turned rectangle's right edge now points up.
  View view{2, {10, 10}};
  auto quad = c.quadOf("aa00000000000003", view);
  ASSERT_TRUE(quad);
  EXPECT_NEAR((*quad)[0].x, 610, 1e-6);
  EXPECT_NEAR((*quad)[0].y, 10, 1e-6);
  EXPECT_NEAR((*quad)[1].x, 610, 1e-6);
  EXPECT_NEAR((*quad)[1].y, 10 - 80, 1e-6);
  auto straight = c.quadOf("aa00000000000011", view);
  ASSERT_TRUE(straight);
  EXPECT_NEAR((*straight)[2].x, (10 + 180) * 2 + 10, 1e-6);
  EXPECT_NEAR((*straight)[2].y, (10 + 40) * 2 + 10, 1e-6);
  EXPECT_FALSE(c.quadOf("aa00000000000015", view));  // hidden layers have none
}

// A screen holding, inside a group, an instance of a card whose body frame
// holds a swatch and an instance of a badge; a library button; and an
// instance of a component that is gone.
Value instanceScreen() {
  return parse(R"J({"version":"3.0","children":[
    {"uid":"ff00000000000001","type":"frame","name":"Screen","x":0,"y":0,"width":400,"height":300,"fill":"#ffffff",
     "layout":"none","children":[
      {"uid":"ff00000000000002","type":"group","children":[
        {"uid":"ff00000000000003","type":"instance","of":"cc00000000000001","x":20,"y":20}]},
      {"uid":"ff00000000000004","type":"instance","of":"9900000000000001","x":300,"y":200,"width":60,"height":40},
      {"uid":"ff00000000000005","type":"instance","of":"ui:ee00000000000001","x":20,"y":200}]}],
    "components":[
      {"uid":"dd00000000000001","type":"frame","component":true,"layout":"none","width":40,"height":20,"children":[
        {"uid":"dd00000000000011","type":"rectangle","x":0,"y":0,"width":40,"height":20,"fill":"#0000ff"}]},
      {"uid":"cc00000000000001","type":"frame","component":true,"layout":"none","width":200,"height":100,
       "fill":"#eeeeee","children":[
        {"uid":"cc00000000000011","type":"frame","layout":"none","x":10,"y":10,"width":100,"height":50,"children":[
          {"uid":"cc00000000000012","type":"rectangle","x":0,"y":0,"width":30,"height":30,"fill":"#ff0000"},
          {"uid":"cc00000000000013","type":"instance","of":"dd00000000000001","x":50,"y":0}]}]}]})J");
}

Libraries buttonLibrary() {
  Libraries libraries;
  libraries.add("ui", parse(R"J({"version":"3.0","children":[
    {"uid":"ee00000000000001","type":"frame","component":true,"layout":"none","width":80,"height":30,"children":[
      {"uid":"ee00000000000011","type":"rectangle","x":5,"y":5,"width":10,"height":10,"fill":"#00ff00"}]}]})J"));
  return libraries;
}

TEST(CanvasRules, SelectionReferencesAndRendererKeysInsideInstances) {
  Value doc = instanceScreen();
  Libraries libraries = buttonLibrary();
  const std::string card = "ff00000000000003", body = "cc00000000000011",
                    swatch = "cc00000000000012", badge = "cc00000000000013",
                    fill = "dd00000000000011", button = "ff00000000000005",
                    gone = "ff00000000000004";
  struct Case {
    std::string reference, key;
  } both[] = {
      {"ff00000000000001", "ff00000000000001"},  // outside instances a uid is both
      {"ff00000000000002", "ff00000000000002"},
      {card, card},
      {card + "/" + body, card + "/" + body},
      {card + "/" + body + "/" + swatch, card + "/" + swatch},  // the body frame is not in the key
      {card + "/" + body + "/" + badge, card + "/" + badge},
      {card + "/" + body + "/" + badge + "/" + fill,
       card + "/" + badge + "/" + fill},                             // a nested instance is
      {button + "/ee00000000000011", button + "/ee00000000000011"},  // through a library
  };
  for (const auto& c : both) {
    EXPECT_EQ(canvas::renderKeyOf(doc, libraries, c.reference), c.key) << c.reference;
    EXPECT_EQ(canvas::referenceOfRenderKey(doc, libraries, c.key), c.reference) << c.key;
  }
  // A reference that skips the frames on the way still finds its layer.
  EXPECT_EQ(canvas::renderKeyOf(doc, libraries, card + "/" + swatch), card + "/" + swatch);
  const std::string nowhere[] = {
      "nothing",
      card + "/nothing",
      card + "/" + body + "/" + badge + "/nothing",
      gone + "/anything",              // its component is gone
      gone + "/" + gone + "#missing",  // the placeholder drawn in its place
      button + "/ee00000000000011/x",  // below a rectangle
      "ff00000000000001/" + card,      // a key steps only into instances
  };
  for (const std::string& key : nowhere)
    EXPECT_FALSE(canvas::referenceOfRenderKey(doc, libraries, key)) << key;
  for (const std::string& reference : {nowhere[0], nowhere[1], nowhere[2], nowhere[3]})
    EXPECT_FALSE(canvas::renderKeyOf(doc, libraries, reference)) << reference;
  // Without the library its button leads nowhere.
  EXPECT_FALSE(canvas::renderKeyOf(doc, Libraries{}, button + "/ee00000000000011"));
}

TEST(Canvas, PicksAndOutlinesLayersInsideInstances) {
  canvas::Canvas c({}, nullptr);
  Tab tab = tabOf(instanceScreen());
  tab.libraries = std::make_shared<const Libraries>(buttonLibrary());
  c.sync(tab, "");
  const std::string screen = "ff00000000000001", group = "ff00000000000002",
                    card = "ff00000000000003";
  const std::string body = card + "/cc00000000000011", swatch = body + "/cc00000000000012",
                    badge = body + "/cc00000000000013", fill = badge + "/dd00000000000011";
  using Chain = std::vector<std::string>;
  // The swatch is drawn at the card (20, 20) + the body (10, 10).
  auto swatchBox = c.boxOf(card + "/cc00000000000012");
  ASSERT_TRUE(swatchBox);
  EXPECT_EQ(*swatchBox, (canvas::Rect{30, 30, 30, 30}));
  EXPECT_EQ(c.hitChain({45, 45}, 0), (Chain{screen, group, card, body, swatch}));
  // Through the nested badge instance, at (30 + 50, 30).
  EXPECT_EQ(c.hitChain({90, 40}, 0), (Chain{screen, group, card, body, badge, fill}));
  // A library component's layer.
  EXPECT_EQ(c.hitChain({30, 210}, 0),
            (Chain{screen, "ff00000000000005", "ff00000000000005/ee00000000000011"}));
  // The placeholder of a missing component counts as its instance.
  EXPECT_EQ(c.hitChain({330, 220}, 0), (Chain{screen, "ff00000000000004"}));

  // Click, then double clicks, go down one level at a time.
  EXPECT_EQ(c.pick({45, 45}, 0, {}, false), screen);
  EXPECT_EQ(c.pick({45, 45}, 0, {group}, true), card);
  EXPECT_EQ(c.pick({45, 45}, 0, {card}, true), body);
  EXPECT_EQ(c.pick({45, 45}, 0, {body}, true), swatch);
  EXPECT_EQ(c.pick({45, 45}, 0, {swatch}, false),
            swatch);  // a selected inner layer keeps the click
  EXPECT_EQ(c.pick({90, 40}, 0, {badge}, true), fill);

  // Outlines of references into instances, through their renderer keys.
  View view{2, {10, 0}};
  auto quad = c.quadOf(swatch, view);
  ASSERT_TRUE(quad);
  EXPECT_NEAR((*quad)[0].x, 30 * 2 + 10, 1e-6);
  EXPECT_NEAR((*quad)[0].y, 30 * 2, 1e-6);
  EXPECT_NEAR((*quad)[2].x, 60 * 2 + 10, 1e-6);
  EXPECT_NEAR((*quad)[2].y, 60 * 2, 1e-6);
  auto fillQuad = c.quadOf(fill, view);
  ASSERT_TRUE(fillQuad);
  EXPECT_NEAR((*fillQuad)[0].x, 80 * 2 + 10, 1e-6);
  EXPECT_NEAR((*fillQuad)[2].y, 50 * 2, 1e-6);
  EXPECT_FALSE(c.quadOf(card + "/nothing", view));
  // What an instance shows follows its component: it is not dragged on its own.
  EXPECT_FALSE(edits::movableByPosition(tab.doc, swatch));
}

TEST(Canvas, ReadsThePicturesThePaintAskedFor) {
  file::AssetStore assets;
  assets.add("assets/0123456789ab.png", test::decode64(kPhoto));
  std::vector<std::string> log;
  canvas::Canvas c([&](const std::string& line) { log.push_back(line); }, &assets);
  Tab tab = tabOf(parse(std::string(R"J({"version":"3.0","children":[
    {"uid":"cc00000000000001","type":"rectangle","x":0,"y":0,"width":80,"height":60,
     "fill":{"type":"image","url":"data:image/png;base64,)J") +
                        kPhoto + R"J(","mode":"fill"}},
    {"uid":"cc00000000000002","type":"rectangle","x":100,"y":0,"width":80,"height":60,
     "fill":{"type":"image","url":"assets/0123456789ab.png","mode":"fill"}},
    {"uid":"cc00000000000003","type":"rectangle","x":200,"y":0,"width":80,"height":60,"fill":"#000000",
     "stroke":{"type":"image","url":"assets/000000000000.png"}},
    {"uid":"cc00000000000004","type":"rectangle","x":300,"y":0,"width":80,"height":60,
     "fill":{"type":"image","url":"assets/000000000000.png"}}]})J"));
  c.sync(tab, "");
  View view{1, {0, 0}};
  c.paint(view, 400, 60, 1);
  EXPECT_TRUE(c.loadRequestedMedia());
  cairo_surface_t* frame = c.paint(view, 400, 60, 1);
  EXPECT_EQ(pixel(frame, 10, 30), 0xff10b981u);
  EXPECT_EQ(pixel(frame, 70, 30), 0xfff43f5eu);
  EXPECT_EQ(pixel(frame, 110, 30), 0xff10b981u);  // from the open file's assets
  EXPECT_EQ(pixel(frame, 170, 30), 0xfff43f5eu);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "canvas: picture not available: asset:assets/000000000000.png");
  // Asked again, nothing new is read and nothing is logged twice.
  EXPECT_FALSE(c.loadRequestedMedia());
  c.paint(View{1, {1, 0}}, 400, 60, 1);
  EXPECT_FALSE(c.loadRequestedMedia());
  EXPECT_EQ(log.size(), 1u);
}

TEST(Canvas, MediaBytesByKind) {
  file::AssetStore assets;
  assets.add("assets/0123456789ab.png", "PNGBYTES");
  EXPECT_EQ(canvas::mediaBytes("asset:assets/0123456789ab.png", &assets), "PNGBYTES");
  EXPECT_FALSE(canvas::mediaBytes("asset:assets/0123456789ab.png", nullptr));
  EXPECT_EQ(canvas::mediaBytes("data:text/plain;base64,aGk=", nullptr), "hi");
  EXPECT_FALSE(canvas::mediaBytes("https://example.invalid/a.png", nullptr));
  std::string dir = ::testing::TempDir() + "canvas media";
  g_mkdir_with_parents(dir.c_str(), 0700);
  std::string path = dir + "/a b.png";
  ASSERT_TRUE(g_file_set_contents(path.c_str(), "local", 5, nullptr));
  // The scene writes local paths percent-encoded.
  std::string encoded;
  for (char ch : path) encoded += ch == ' ' ? std::string("%20") : std::string(1, ch);
  EXPECT_EQ(canvas::mediaBytes("vexafile://localhost" + encoded, nullptr), "local");
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  EXPECT_EQ(canvas::mediaBytes(uri, nullptr), "local");
  g_free(uri);
  EXPECT_FALSE(canvas::mediaBytes("vexafile://localhost" + dir + "/missing.png", nullptr));
}

TEST(Canvas, SceneLogLinesGoToTheHostLogForm) {
  std::vector<std::string> log;
  canvas::Canvas c([&](const std::string& line) { log.push_back(line); }, nullptr);
  Tab tab = tabOf(twoPages());
  c.sync(tab, "p1");
  // Something emptied the renderer behind the sync's back: the paint rebuilds.
  c.renderer().setScene({});
  cairo_surface_t* frame = c.paint(View{1, {0, 0}}, 50, 50, 1);
  EXPECT_EQ(pixel(frame, 20, 15), 0xffff0000u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "canvas: renderer was empty before a paint, rebuilding");
}

// --- The layout cache of saves ------------------------------------------------

struct SavingWorld {
  test::FakeTimers timers;
  test::ScriptedDialogs dialogs;
  VexaFileCodec codec;
  MemoryStorage storage;
  test::FakeHost host;
  Editor editor{ShellServices{host.commands, timers, dialogs, codec, storage, nullptr}};
};

std::optional<xml::LayoutCache> cacheOf(const std::string& bytes) {
  auto unpacked = file::unpackVexa(bytes);
  EXPECT_TRUE(unpacked.ok());
  if (!unpacked.ok()) return std::nullopt;
  auto it = unpacked->files.find("cache/layout.xml");
  if (it == unpacked->files.end()) return std::nullopt;
  return xml::readLayoutXml(it->second);
}

const xml::LayoutScreen* screenOf(const xml::LayoutCache& cache, const std::string& uid) {
  for (const auto& s : cache.screens)
    if (s.uid == uid) return &s;
  return nullptr;
}

TEST(CanvasLayoutCache, SavesCarryTheBoxesTheRendererLaidOut) {
  SavingWorld w;
  canvas::Canvas c({}, nullptr);
  w.codec.setLayoutProvider(canvas::layoutProvider(c, w.editor));
  w.editor.openDocument(opening(twoPages(), "/d/two.vexa"));
  w.editor.setPage("p1");
  c.sync(w.editor.active(), w.editor.currentPage());
  ASSERT_EQ(w.editor.save(), SaveOutcome::Saved);
  auto cache = cacheOf(w.host.disk.at("/d/two.vexa").bytes);
  ASSERT_TRUE(cache);

  // The screen on the canvas: every box the renderer has, relative to the
  // screen, depth-first, the screen first; the hidden layer has none.
  const xml::LayoutScreen* a = screenOf(*cache, "aa00000000000001");
  ASSERT_TRUE(a);
  std::vector<std::string> uids;
  for (const auto& b : a->boxes) uids.push_back(b.uid);
  EXPECT_EQ(uids,
            (std::vector<std::string>{"aa00000000000001", "aa00000000000011", "aa00000000000012",
                                      "aa00000000000013", "aa00000000000014"}));
  for (const auto& b : a->boxes) {
    auto box = c.boxOf(b.uid);
    ASSERT_TRUE(box) << b.uid;
    // The screen is at (0, 0); the file keeps numbers to a ten-thousandth.
    EXPECT_NEAR(b.x, box->x, 1e-4) << b.uid;
    EXPECT_NEAR(b.y, box->y, 1e-4) << b.uid;
    EXPECT_NEAR(b.width, box->width, 1e-4) << b.uid;
    EXPECT_NEAR(b.height, box->height, 1e-4) << b.uid;
  }
  EXPECT_EQ((canvas::Rect{a->boxes[1].x, a->boxes[1].y, a->boxes[1].width, a->boxes[1].height}),
            (canvas::Rect{10, 10, 180, 40}));

  // The screen on the other page was laid out on the side, relative to itself.
  const xml::LayoutScreen* b = screenOf(*cache, "aa00000000000002");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->boxes.size(), 2u);
  EXPECT_EQ(b->boxes[0].uid, "aa00000000000002");
  EXPECT_EQ((canvas::Rect{b->boxes[1].x, b->boxes[1].y, b->boxes[1].width, b->boxes[1].height}),
            (canvas::Rect{5, 5, 30, 30}));
  // A loose top-level shape is a screen too.
  EXPECT_TRUE(screenOf(*cache, "aa00000000000003"));
}

TEST(CanvasLayoutCache, AnEditBeforeThePaintIsLaidOutForTheSave) {
  SavingWorld w;
  canvas::Canvas c({}, nullptr);
  w.codec.setLayoutProvider(canvas::layoutProvider(c, w.editor));
  w.editor.openDocument(opening(twoPages(), "/d/two.vexa"));
  w.editor.setPage("p1");
  c.sync(w.editor.active(), w.editor.currentPage());
  // The padding grows and the file is saved before the canvas drew again.
  w.editor.commit(
      updateNode(w.editor.active().doc, "aa00000000000001", Value::object({{"padding", 30}})));
  ASSERT_EQ(w.editor.save(), SaveOutcome::Saved);
  auto cache = cacheOf(w.host.disk.at("/d/two.vexa").bytes);
  ASSERT_TRUE(cache);
  const xml::LayoutScreen* a = screenOf(*cache, "aa00000000000001");
  ASSERT_TRUE(a);
  ASSERT_GE(a->boxes.size(), 2u);
  EXPECT_EQ((canvas::Rect{a->boxes[1].x, a->boxes[1].y, a->boxes[1].width, a->boxes[1].height}),
            (canvas::Rect{30, 30, 140, 40}));
}

TEST(CanvasLayoutCache, ATabNotOnTheCanvasIsLaidOutOnTheSide) {
  SavingWorld w;
  canvas::Canvas c({}, nullptr);
  w.codec.setLayoutProvider(canvas::layoutProvider(c, w.editor));
  std::string first = w.editor.openDocument(opening(twoPages(), "/d/two.vexa"));
  w.editor.commit(
      updateNode(w.editor.active().doc, "aa00000000000002", Value::object({{"padding", 7}})));
  // Another document is on the canvas when the first one is written.
  w.editor.openDocument(opening(parse(R"J({"version":"3.0","children":[
    {"uid":"dd00000000000001","type":"frame","width":10,"height":10}]})J"),
                                "/d/other.vexa"));
  c.sync(w.editor.active(), w.editor.currentPage());
  ASSERT_TRUE(w.editor.writeTab(first, "/d/two.vexa").ok());
  auto cache = cacheOf(w.host.disk.at("/d/two.vexa").bytes);
  ASSERT_TRUE(cache);
  const xml::LayoutScreen* b = screenOf(*cache, "aa00000000000002");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->boxes.size(), 2u);
  EXPECT_EQ(b->boxes[1].x, 7);
  EXPECT_EQ(b->boxes[1].y, 7);
  EXPECT_TRUE(screenOf(*cache, "aa00000000000001"));
  // Nothing of the first document was put on the canvas.
  EXPECT_FALSE(c.boxOf("aa00000000000001"));
}

TEST(CanvasLayoutCache, WithoutAProviderNoCacheIsWritten) {
  SavingWorld w;
  w.editor.openDocument(opening(twoPages(), "/d/two.vexa"));
  ASSERT_EQ(w.editor.save(), SaveOutcome::Saved);
  EXPECT_FALSE(cacheOf(w.host.disk.at("/d/two.vexa").bytes));
}

}  // namespace
}  // namespace vexa
