/*
 * Checks the scene builder's translation of design documents into the nodes the renderer consumes:
 * every document is parsed, passed through normalizeDocument and then buildScene, and the tests
 * read the fields of the returned roots. The small helpers at the top wrap that chain, and docWith
 * puts a single node into a document. Cases cover layer visibility, page choice, sizing and layout
 * inputs, paints, strokes and effects, component instances with chained path keys, depth and
 * expansion budgets, text blocks and spans, notes and script chips, path view boxes, and icon
 * resolution through iconFields. Expectations are mostly compared through toJson strings, so
 * member order and number formatting are part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/scene/scene.h"

namespace vexa::scene {
namespace {

// A parse failure is recorded as a non-fatal failure naming the offending text, and whatever value
// the result holds is still returned, so the calling test goes on.
Value json(const std::string& text) {
  auto p = parseJson(text);
  EXPECT_TRUE(p.ok()) << p.error << " in " << text;
  return p.value;
}

// `documentPath` is the file the document is taken to live in. Relative media URLs are resolved
// against its directory (see the image case in PaintsAsTheRendererTakesThem). It defaults to
// empty.
std::vector<SceneRoot> build(const std::string& doc, std::string documentPath = {}) {
  SceneInput in;
  in.document = normalizeDocument(json(doc));
  in.documentPath = documentPath;
  return buildScene(in);
}

// With no roots, the failure is recorded and an empty Value is returned instead of indexing an
// empty vector.
Value firstRoot(const std::string& doc) {
  auto roots = build(doc);
  EXPECT_FALSE(roots.empty());
  return roots.empty() ? Value() : roots[0].node;
}

// A document with one top-level node.
std::string docWith(const std::string& node) {
  // The node text is inserted verbatim, so it has to be exactly one JSON object.
  return R"J({"children":[)J" + node + "]}";
}

// Both the boolean false and the string "false" in `enabled` drop a layer together with its
// subtree. A disabled top-level frame yields no root at all.
TEST(Scene, HiddenLayersAreLeftOutEntirely) {
  auto roots = build(R"J({"children":[
    {"uid":"a0000001","type":"frame","children":[
      {"uid":"b0000001","type":"rectangle","enabled":false},
      {"uid":"b0000002","type":"rectangle","enabled":"false"},
      {"uid":"b0000003","type":"rectangle"}]},
    {"uid":"a0000002","type":"frame","enabled":false}]})J");
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0].uid, "a0000001");
  ASSERT_EQ(roots[0].node["children"].size(), 1u);
  EXPECT_EQ(roots[0].node["children"][0]["uid"].asString(), "b0000003");
}

// With no `pageId` chosen, nodes on the first page are built, and so is a node whose `page` names
// no existing page. Their document order is kept, so a0000003 comes second.
TEST(Scene, OnlyTheChosenPageIsBuilt) {
  SceneInput in;
  in.document = normalizeDocument(
      json(R"J({"pages":[{"id":"p1","name":"One"},{"id":"p2","name":"Two"}],"children":[
    {"uid":"a0000001","type":"frame","page":"p1"},{"uid":"a0000002","type":"frame","page":"p2"},
    {"uid":"a0000003","type":"frame","page":"nope"}]})J"));
  auto first = buildScene(in);
  ASSERT_EQ(first.size(), 2u);  // a page that does not exist means the first page
  EXPECT_EQ(first[1].uid, "a0000003");
  in.pageId = "p2";
  auto second = buildScene(in);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].uid, "a0000002");
}

// A number becomes fixed, and a negative one is clamped to 0. "fill(320)" becomes fill plus a
// separate fillW of 320, while "hug(40)" keeps 40 inside the fit entry itself. A `$missing` value
// ends up as fit.
TEST(Scene, SizesBecomeLayoutInputs) {
  struct Case {
    const char* width;
    const char* w;      // expected `w` as JSON
    const char* fillW;  // expected `fillW` or nullptr
  } cases[] = {
      {"120", R"J({"t":"fixed","v":120})J", nullptr},
      {"-5", R"J({"t":"fixed","v":0})J", nullptr},
      {R"J("fill")J", R"J({"t":"fill"})J", nullptr},
      {R"J("fill(320)")J", R"J({"t":"fill"})J", "320"},
      {R"J("hug")J", R"J({"t":"fit"})J", nullptr},
      {R"J("hug(40)")J", R"J({"t":"fit","v":40})J", nullptr},
      {R"J("$missing")J", R"J({"t":"fit"})J", nullptr},
  };
  // Each case builds a fresh one-frame document with the case's raw JSON as its `width`.
  for (const auto& c : cases) {
    Value n = firstRoot(
        docWith(std::string(R"J({"uid":"a0000001","type":"frame","width":)J") + c.width + "}"));
    EXPECT_EQ(toJson(n["w"]), c.w) << c.width;
    if (c.fillW) {
      EXPECT_EQ(toJson(n["fillW"]), c.fillW) << c.width;
    } else {
      // Without a fill hint, the key must be absent entirely, not present with a null value.
      EXPECT_FALSE(n.has("fillW")) << c.width;
    }
  }
  // No size at all hugs; an icon is 24 by 24.
  EXPECT_EQ(toJson(firstRoot(docWith(R"J({"uid":"a0000001","type":"frame"})J"))["h"]),
            R"J({"t":"fit"})J");
  // Only `w` is checked for the icon's default; no size was given in the document.
  Value icon = firstRoot(docWith(R"J({"uid":"a0000001","type":"icon"})J"));
  EXPECT_EQ(toJson(icon["w"]), R"J({"t":"fixed","v":24})J");
}

// Frame fields are renamed to the renderer's names, and members that hold their default value are
// left out. The child exercises the per-child layout fields.
TEST(Scene, FrameLayoutInputs) {
  Value n = firstRoot(
      docWith(R"J({"uid":"a0000001","type":"frame","layout":"vertical","gap":8,"padding":[4,12],
      "justifyContent":"between","alignItems":"center","alignContent":"start","wrap":true,"crossGap":6,
      "reverseStack":true,"clip":true,"columns":[{"size":2},{"size":100,"unit":"px"}],"children":[
      {"uid":"b0000001","type":"rectangle","alignSelf":"auto","grow":2,"col":1.6,"pinX":"left","pinY":"bottom",
       "absolute":true,"x":5,"y":6,"minWidth":10}]})J"));
  // "vertical" becomes "column".
  EXPECT_EQ(n["layout"].asString(), "column");
  // A two-value padding [4,12] is spread to four sides in top, right, bottom, left order, giving
  // [4,12,4,12].
  EXPECT_EQ(toJson(n["pad"]), "[4,12,4,12]");
  EXPECT_EQ(n["justify"].asString(), "between");
  EXPECT_EQ(n["align"].asString(), "center");
  EXPECT_FALSE(n.has("alignContent"));  // start is not sent
  EXPECT_TRUE(n["wrap"].asBool());
  // `reverseStack` is sent as `reverseZ`.
  EXPECT_TRUE(n["reverseZ"].asBool());
  EXPECT_TRUE(n["clip"].asBool());
  // A column with no unit is given "fr"; an explicit "px" is kept.
  EXPECT_EQ(toJson(n["cols"]), R"J([{"size":2,"unit":"fr"},{"size":100,"unit":"px"}])J");
  Value c = n["children"][0];
  // "auto" is the default for alignSelf and is not sent. The same goes for pinX "left", while pinY
  // "bottom" is kept.
  EXPECT_FALSE(c.has("alignSelf"));
  EXPECT_EQ(c["grow"].asNumber(), 2);
  // The column index 1.6 arrives as 2.
  EXPECT_EQ(c["col"].asNumber(), 2);
  EXPECT_FALSE(c.has("pinX"));
  EXPECT_EQ(c["pinY"].asString(), "bottom");
  // `absolute` becomes `abs`, and `minWidth` becomes `minW`.
  EXPECT_TRUE(c["abs"].asBool());
  EXPECT_EQ(c["x"].asNumber(), 5);
  EXPECT_EQ(c["minW"].asNumber(), 10);
}

// Eight paints go in and seven come out, because the disabled blue one is dropped. A bare colour
// string becomes a solid paint.
TEST(Scene, PaintsAsTheRendererTakesThem) {
  Value n = firstRoot(docWith(R"J({"uid":"a0000001","type":"rectangle","fill":[
      "#ff0000",
      {"type":"color","color":"#00ff00","opacity":0.5},
      {"type":"color","color":"#0000ff","enabled":false},
      {"type":"gradient","rotation":90,"colors":[{"color":"#fff","position":1},{"color":"#000","position":0}]},
      {"type":"gradient","gradientType":"radial","center":{"x":0.25,"y":0.5},"size":{"width":0.5,"height":2},
       "colors":[{"color":"#fff","position":0}],"opacity":1.5},
      {"type":"gradient","gradientType":"angular","rotation":30,"colors":[{"color":"#fff","position":0}]},
      {"type":"image","url":"assets/0123456789ab.png","mode":"crop","crop":{"x":0.1,"y":0.2,"width":0.5,"height":0.6}},
      {"type":"video","url":"clip.mp4","frame":0.5}]})J"));
  const Array& f = n["fills"].asArray();
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(toJson(f[0]), R"J({"type":"solid","color":"#ff0000"})J");
  // 0.5 × 255 = 127.5, written as the alpha byte 80 hex (128).
  EXPECT_EQ(toJson(f[1]),
            R"J({"type":"solid","color":"#00ff0080"})J");  // paint opacity in the alpha
  // rotation 90: a = π/2, dx = −1, dy = 0: from (1, 0.5) to (0, 0.5); stops sorted.
  EXPECT_EQ(f[2]["type"].asString(), "linear");
  EXPECT_NEAR(f[2]["x1"].asNumber(), 1, 1e-12);
  EXPECT_NEAR(f[2]["y1"].asNumber(), 0.5, 1e-12);
  EXPECT_NEAR(f[2]["x2"].asNumber(), 0, 1e-12);
  EXPECT_EQ(toJson(f[2]["stops"]), R"J([[0,"#000"],[1,"#fff"]])J");
  // The radial centre is kept, and the size is halved into radii: width 0.5 gives rx 0.25, and
  // height 2 gives ry 1. The paint opacity of 1.5 comes out as 1.
  EXPECT_EQ(
      toJson(f[3]),
      R"J({"type":"radial","cx":0.25,"cy":0.5,"rx":0.25,"ry":1,"stops":[[0,"#fff"]],"opacity":1})J");
  EXPECT_EQ(f[4]["type"].asString(), "conic");
  // The angular rotation of 30 becomes an angle of −120°, expressed in radians.
  EXPECT_NEAR(f[4]["angle"].asNumber(), -120 * M_PI / 180, 1e-12);
  // An image URL with no document path is keyed as "asset:" plus the URL. The crop object becomes
  // [x, y, width, height], and opacity 1 is sent even though it was not given.
  EXPECT_EQ(
      toJson(f[5]),
      R"J({"type":"media","key":"asset:assets/0123456789ab.png","mode":"crop","opacity":1,"crop":[0.1,0.2,0.5,0.6]})J");
  // A video paint gets a key beginning "video:[", which the renderer's helper reports as
  // unsupported media.
  EXPECT_EQ(f[6]["key"].asString().rfind("video:[", 0), 0u);
  EXPECT_TRUE(isUnsupportedMediaKey(f[6]["key"].asString()));
  // With a document path, a relative image URL is resolved against the document's directory, its
  // space is percent-encoded, and it is given the vexafile scheme. The same key is also listed in
  // the root's media set.
  auto roots = build(
      docWith(
          R"J({"uid":"a0000001","type":"rectangle","fill":{"type":"image","url":"img/a b.png"}})J"),
      "/home/me/designs/app.vexa");
  EXPECT_EQ(roots[0].node["fills"][0]["key"].asString(),
            "vexafile://localhost/home/me/designs/img/a%20b.png");
  EXPECT_EQ(roots[0].media,
            (std::set<std::string>{"vexafile://localhost/home/me/designs/img/a%20b.png"}));
}

// A plain stroke gets width 1 and centre alignment. Per-side widths that differ give the largest
// as `width` plus a `sides` array. Equal sides collapse to one width with no sides. The "miter"
// join is not sent. An all-zero dash, or a dash with a negative entry, is dropped.
TEST(Scene, StrokesSendOnlyWhatDiffersFromDefaults) {
  struct Case {
    const char* fields;
    const char* expect;  // the stroke members as JSON
  } cases[] = {
      {R"J("stroke":"#000")J", R"J({"width":1,"align":"center"})J"},
      {R"J("stroke":"#000","strokeWidth":{"top":1,"right":3,"bottom":1,"left":1},"strokeAlignment":"inner","strokeLinejoin":"round")J",
       R"J({"width":3,"align":"inner","join":"round","sides":[1,3,1,1]})J"},
      {R"J("stroke":"#000","strokeWidth":{"top":2,"right":2,"bottom":2,"left":2},"strokeLinejoin":"miter","strokeDash":[4,2])J",
       R"J({"width":2,"align":"center","dash":[4,2]})J"},
      {R"J("stroke":"#000","strokeDash":[0,0])J", R"J({"width":1,"align":"center"})J"},
      {R"J("stroke":"#000","strokeDash":[4,-2])J", R"J({"width":1,"align":"center"})J"},
  };
  for (const auto& c : cases) {
    Value n = firstRoot(
        docWith(std::string(R"J({"uid":"a0000001","type":"rectangle",)J") + c.fields + "}"));
    // Width and alignment are always read. The join, sides and dash are added only when present,
    // so their absence is part of each expected string.
    Object got{{"width", n["strokeWidth"]}, {"align", n["strokeAlign"]}};
    if (n.has("strokeJoin")) got.set("join", n["strokeJoin"]);
    if (n.has("strokeSides")) got.set("sides", n["strokeSides"]);
    if (n.has("strokeDash")) got.set("dash", n["strokeDash"]);
    EXPECT_EQ(toJson(Value(got)), c.expect) << c.fields;
  }
}

// A shadow without fields gets zero offset, blur and spread, the colour #00000040, and `inner`
// true from shadowType "inner". The disabled radius-9 blur does not count, and a background blur
// with no radius gives 8.
TEST(Scene, EffectsBecomeShadowsAndBlurRadii) {
  Value n = firstRoot(docWith(R"J({"uid":"a0000001","type":"frame","effect":[
      {"type":"shadow","offset":{"x":1,"y":2},"blur":3,"spread":4,"color":"#ff0000"},
      {"type":"shadow","shadowType":"inner"},
      {"type":"blur","radius":6},{"type":"blur"},{"type":"blur","radius":9,"enabled":false},
      {"type":"background_blur"}]})J"));
  EXPECT_EQ(toJson(n["shadows"]),
            R"J([{"x":1,"y":2,"blur":3,"spread":4,"color":"#ff0000","inner":false},)J"
            R"J({"x":0,"y":0,"blur":0,"spread":0,"color":"#00000040","inner":true}])J");
  EXPECT_EQ(n["blur"].asNumber(), 6);
  EXPECT_EQ(n["backgroundBlur"].asNumber(), 8);
}

// Components are themselves top-level roots, so three roots come back and the instance is the
// third.
TEST(Scene, InstancesExpandWithChainedKeys) {
  auto roots = build(R"J({"children":[
    {"uid":"c0000001","type":"frame","component":true,"width":100,"height":50,"children":[
      {"uid":"d0000001","type":"rectangle","name":"Bg","fill":"#fff"},
      {"uid":"e0000001","type":"instance","of":"f0000001"}]},
    {"uid":"f0000001","type":"frame","component":true,"children":[{"uid":"g0000001","type":"text","content":"Hi"}]},
    {"uid":"i0000001","type":"instance","of":"c0000001","width":200,"overrides":{"Bg":{"fill":"#000"}}}]})J");
  ASSERT_EQ(roots.size(), 3u);
  Value inst = roots[2].node;
  EXPECT_EQ(inst["uid"].asString(), "i0000001");
  // `sel` is the instance's uid on the instance and on every node expanded inside it, so picking
  // any inner node selects the outer instance.
  EXPECT_EQ(inst["sel"].asString(), "i0000001");
  EXPECT_FALSE(inst.has("path"));
  // The instance takes on the component's kind.
  EXPECT_EQ(inst["kind"].asString(), "frame");
  // The instance's own width 200 wins over the component's 100, and refW and refH keep the
  // component's size.
  EXPECT_EQ(toJson(inst["w"]), R"J({"t":"fixed","v":200})J");
  EXPECT_EQ(inst["refW"].asNumber(), 100);  // the component's own size
  EXPECT_EQ(inst["refH"].asNumber(), 50);
  Value bg = inst["children"][0];
  // An expanded child's path is the instance uid, then "/", then the child's uid. The top instance
  // itself has no path.
  EXPECT_EQ(bg["path"].asString(), "i0000001/d0000001");
  EXPECT_EQ(bg["sel"].asString(), "i0000001");
  // Overrides are keyed by the child's `name` ("Bg"), not by its uid.
  EXPECT_EQ(bg["fills"][0]["color"].asString(), "#000");  // the override
  Value nested = inst["children"][1];
  // A nested instance extends the chain, so its content is keyed i0000001/e0000001/g0000001.
  EXPECT_EQ(nested["path"].asString(), "i0000001/e0000001");
  EXPECT_EQ(nested["children"][0]["path"].asString(), "i0000001/e0000001/g0000001");
  EXPECT_EQ(nested["children"][0]["sel"].asString(), "i0000001");
}

// When `of` names no node, the instance becomes a 120 × 80 box with a 1-wide red stroke. The box
// is a centred row holding one synthetic 10-size label in the same red.
TEST(Scene, AMissingComponentDrawsTheRedBox) {
  Value n = firstRoot(docWith(R"J({"uid":"i0000001","type":"instance","of":"nope0000"})J"));
  EXPECT_EQ(toJson(n["w"]), R"J({"t":"fixed","v":120})J");
  EXPECT_EQ(toJson(n["h"]), R"J({"t":"fixed","v":80})J");
  EXPECT_EQ(n["strokes"][0]["color"].asString(), "#e05252");
  EXPECT_EQ(n["strokeWidth"].asNumber(), 1);
  EXPECT_EQ(n["layout"].asString(), "row");
  EXPECT_EQ(n["justify"].asString(), "center");
  Value label = n["children"][0];
  EXPECT_EQ(label["text"]["content"].asString(), "Missing component");
  EXPECT_EQ(label["text"]["size"].asNumber(), 10);
  EXPECT_EQ(label["fills"][0]["color"].asString(), "#e05252");
  EXPECT_TRUE(label["synthetic"].asBool());
  // At the instance's own size when it has one.
  Value sized = firstRoot(
      docWith(R"J({"uid":"i0000001","type":"instance","of":"nope0000","width":300,"height":40})J"));
  EXPECT_EQ(toJson(sized["w"]), R"J({"t":"fixed","v":300})J");
}

// Sixty frames are nested around a rectangle, which is more than the builder keeps, so the
// innermost levels are cut away.
TEST(Scene, DepthStopsAtForty) {
  std::string node = R"J({"uid":"z0000000","type":"rectangle"})J";
  for (int i = 0; i < 60; ++i)
    node = "{\"uid\":\"n" + std::to_string(1000000 + i) + R"J(","type":"frame","children":[)J" +
           node + "]}";
  Value n = firstRoot(docWith(node));
  int depth = 0;
  // The walk follows the first child and counts edges. kMaxDepth − 1 edges means kMaxDepth nodes
  // from the root down.
  while (n["children"].size() > 0) {
    n = n["children"][0];
    ++depth;
  }
  EXPECT_EQ(depth, kMaxDepth - 1);
}

// Counts the node itself plus all its descendants, recursively.
int countNodes(const Value& n) {
  int count = 1;
  for (const Value& kid : n["children"].asArray()) count += countNodes(kid);
  return count;
}

// Components that each hold `fan` instances of the next, `levels` deep, and one
// instance of the first at the top: fan^levels leaves if nothing stopped it.
std::string fanOut(int fan, int levels, int tops = 1) {
  // Component c(1000000+i) holds `fan` instances of c(1000001+i). The chain ends in a 1 × 1
  // rectangle component, and `tops` instances tp(100000+t) of c1000000 follow.
  std::string s;
  for (int i = 0; i < levels; ++i) {
    s += "{\"uid\":\"c" + std::to_string(1000000 + i) +
         R"J(","type":"frame","component":true,"children":[)J";
    for (int k = 0; k < fan; ++k)
      s += std::string(k ? "," : "") + "{\"uid\":\"n" + std::to_string(1000 + i) + "k" +
           std::to_string(100 + k) + R"J(","type":"instance","of":"c)J" +
           std::to_string(1000001 + i) + "\"}";
    // The trailing comma works because the final rectangle component is always appended after the
    // levels.
    s += "]},";
  }
  s += "{\"uid\":\"c" + std::to_string(1000000 + levels) +
       R"J(","type":"rectangle","component":true,"width":1,"height":1})J";
  for (int t = 0; t < tops; ++t)
    s +=
        ",{\"uid\":\"tp" + std::to_string(100000 + t) + R"J(","type":"instance","of":"c1000000"})J";
  return docWith(s);
}

// One whole top expands to 1 + fan + … + fan^levels nodes. For 2 and 6 that is 2^7 − 1 = 127, and
// for 3 and 9 it is (3^10 − 1) / 2 = 29524.
TEST(Scene, InstanceExpansionHasABudget) {
  struct Case {
    int fan, levels, tops;
    bool truncated;
  } cases[] = {
      {2, 6, 1, false},  // 127 nodes: drawn whole
      {4, 12, 1, true},  // 4^12 leaves: stopped at the root's budget
      {3, 9, 12, true},  // 29524 per root, twelve roots: the scene's budget stops the later ones
  };
  for (const auto& c : cases) {
    auto roots = build(fanOut(c.fan, c.levels, c.tops));
    std::size_t expanded = 0;
    bool truncated = false;
    for (const auto& r : roots) {
      // Only the tp roots are counted; the component roots are skipped.
      if (r.uid.rfind("tp", 0) != 0) continue;
      int n = countNodes(r.node);
      // Each root stays within kMaxExpandedNodes, and the sum of all roots stays within
      // kMaxSceneExpandedNodes.
      EXPECT_LE(static_cast<std::size_t>(n), kMaxExpandedNodes) << c.fan << "^" << c.levels;
      expanded += n;
      truncated = truncated || r.truncated;
    }
    EXPECT_EQ(truncated, c.truncated) << c.fan << "^" << c.levels << " " << expanded;
    EXPECT_LE(expanded, kMaxSceneExpandedNodes) << c.fan << "^" << c.levels;
    if (!c.truncated) {
      // Without truncation, the count has to equal that geometric sum exactly.
      EXPECT_EQ(expanded,
                static_cast<std::size_t>((std::pow(c.fan, c.levels + 1) - 1) / (c.fan - 1)));
    }
  }
}

// Title case also capitalises after "(" and "-", and "\r\n" becomes "\n". "bold" maps to 700 and
// "oblique" to "italic". The family defaults to Inter, and `truncate` turns into `ellipsis`.
TEST(Scene, TextBlocks) {
  Value n = firstRoot(
      docWith(R"J({"uid":"a0000001","type":"text","content":"hello (big) world\r\nnew-line",
      "textCase":"title","fontWeight":"bold","fontStyle":"oblique","fontSize":20,"lineHeight":1.5,
      "textAlign":"center","textAlignVertical":"middle","textResize":"fixed-width","width":200,"height":99,
      "maxLines":2,"truncate":true,"fontFeatures":{"tnum":1},"textWrap":"balance","underline":true})J"));
  Value t = n["text"];
  EXPECT_EQ(t["content"].asString(), "Hello (Big) World\nNew-Line");
  EXPECT_EQ(t["font"].asString(), "italic 700");
  EXPECT_EQ(t["family"].asString(), "Inter");
  EXPECT_EQ(t["size"].asNumber(), 20);
  EXPECT_EQ(t["lineHeight"].asNumber(), 1.5);
  EXPECT_EQ(t["align"].asString(), "center");
  EXPECT_EQ(t["valign"].asString(), "middle");
  EXPECT_EQ(t["growth"].asString(), "fixed-width");
  EXPECT_EQ(t["maxLines"].asNumber(), 2);
  EXPECT_TRUE(t["ellipsis"].asBool());
  // A fontFeatures object becomes an array of tag/value pairs.
  EXPECT_EQ(toJson(t["features"]), R"J([{"tag":"tnum","value":1}])J");
  EXPECT_EQ(t["wrap"].asString(), "balance");
  EXPECT_TRUE(t["underline"].asBool());
  EXPECT_EQ(toJson(n["w"]), R"J({"t":"fixed","v":200})J");
  // The given height of 99 is ignored in this case.
  EXPECT_EQ(toJson(n["h"]), R"J({"t":"fit"})J");  // fixed-width hugs its height

  Value upper = firstRoot(
      docWith(R"J({"uid":"a0000001","type":"text","content":"straße","textCase":"upper"})J"));
  // Upper case may lengthen the text: "ß" becomes "SS". With no width given, the node hugs.
  EXPECT_EQ(upper["text"]["content"].asString(), "STRASSE");
  EXPECT_EQ(toJson(upper["w"]), R"J({"t":"fit"})J");
}

// Spans are sent only when their texts joined together equal `content` ("Hi " + "there" = "Hi
// there"). Setting a list style drops them, even though the texts match.
TEST(Scene, SpansAreSentOnlyWhenTheyAddUpAndNoListIsSet) {
  std::string spans =
      R"J("spans":[{"text":"Hi ","fontWeight":"700","fill":"#f00"},{"text":"there","fontSize":20}])J";
  Value good = firstRoot(
      docWith(R"J({"uid":"a0000001","type":"text","content":"Hi there",)J" + spans + "}"));
  EXPECT_EQ(toJson(good["text"]["spans"]),
            R"J([{"text":"Hi ","font":"normal 700","color":"#f00"},{"text":"there","size":20}])J");
  Value bad =
      firstRoot(docWith(R"J({"uid":"a0000001","type":"text","content":"Hi you",)J" + spans + "}"));
  EXPECT_FALSE(bad["text"].has("spans"));
  Value listed = firstRoot(
      docWith(R"J({"uid":"a0000001","type":"text","content":"Hi there","listStyle":"bullet",)J" +
              spans + "}"));
  EXPECT_FALSE(listed["text"].has("spans"));
  EXPECT_EQ(listed["text"]["list"].asString(), "bullet");
}

// A note becomes a yellow card with padding 12, radius 2 and one drop shadow, wrapping a
// fixed-width text at size 13 with line height 1.4.
TEST(Scene, NotesAndScriptsDrawAsCardsAndChips) {
  Value note =
      firstRoot(docWith(R"J({"uid":"a0000001","type":"note","content":"Remember","width":200})J"));
  EXPECT_EQ(note["kind"].asString(), "note");
  EXPECT_EQ(note["fills"][0]["color"].asString(), "#FEE484");
  EXPECT_EQ(toJson(note["pad"]), "[12,12,12,12]");
  EXPECT_EQ(toJson(note["radius"]), "[2,2,2,2]");
  EXPECT_EQ(toJson(note["shadows"]),
            R"J([{"x":0,"y":6,"blur":18,"spread":0,"color":"rgba(0,0,0,0.18)","inner":false}])J");
  Value t = note["children"][0]["text"];
  EXPECT_EQ(t["content"].asString(), "Remember");
  EXPECT_EQ(t["size"].asNumber(), 13);
  EXPECT_EQ(t["lineHeight"].asNumber(), 1.4);
  EXPECT_EQ(t["growth"].asString(), "fixed-width");

  // A script becomes a dark row chip: a green "JS" badge, then its scriptUri in blue.
  Value chip =
      firstRoot(docWith(R"J({"uid":"a0000001","type":"script","scriptUri":"scripts/run.js"})J"));
  EXPECT_EQ(chip["layout"].asString(), "row");
  EXPECT_EQ(chip["gap"].asNumber(), 8);
  EXPECT_EQ(toJson(chip["pad"]), "[14,14,14,14]");
  EXPECT_EQ(toJson(chip["radius"]), "[10,10,10,10]");
  EXPECT_EQ(chip["fills"][0]["color"].asString(), "#111827");
  EXPECT_EQ(chip["strokes"][0]["color"].asString(), "#1f2937");
  EXPECT_EQ(chip["children"][0]["text"]["content"].asString(), "JS");
  EXPECT_EQ(chip["children"][0]["fills"][0]["color"].asString(), "#34d399");
  EXPECT_EQ(chip["children"][1]["text"]["content"].asString(), "scripts/run.js");
  EXPECT_EQ(chip["children"][1]["fills"][0]["color"].asString(), "#93c5fd");
  // With no scriptUri, the label reads "script".
  Value bare = firstRoot(docWith(R"J({"uid":"a0000001","type":"script"})J"));
  EXPECT_EQ(bare["children"][1]["text"]["content"].asString(), "script");
}

// The view box is measured from the geometry's bounds: points (10,20) and (50,80) give x 10, y 20,
// width 40 and height 60. "none" as markerStart is omitted, while the "miter" join is sent here.
TEST(Scene, PathsMeasureTheirViewBoxOnce) {
  Value n = firstRoot(
      docWith(R"J({"uid":"a0000001","type":"path","geometry":"M10 20 L50 80","fillRule":"evenodd",
      "markerEnd":"arrow","markerStart":"none","strokeLinecap":"round"})J"));
  EXPECT_EQ(
      toJson(n["pathData"]),
      R"J({"d":["M10 20 L50 80"],"viewBox":[10,20,40,60],"evenodd":true,"cap":"round","join":"miter","markerEnd":"arrow"})J");
  Value own = firstRoot(
      docWith(R"J({"uid":"a0000001","type":"path","geometry":"M0 0","viewBox":[0,0,24,24]})J"));
  // A view box given in the document is used as it is.
  EXPECT_EQ(toJson(own["pathData"]["viewBox"]), "[0,0,24,24]");
  Value bad = firstRoot(docWith(R"J({"uid":"a0000001","type":"path","geometry":"nonsense"})J"));
  // Geometry that cannot be measured gets [0,0,100,100].
  EXPECT_EQ(toJson(bad["pathData"]["viewBox"]), "[0,0,100,100]");
}

// One icon request and the result expected from it: either a font glyph with a given family and
// text, or a stroked outline.
struct IconCase {
  const char* library;
  const char* icon;
  double weight;       // < 0: unset
  const char* family;  // expected glyph family, or nullptr for an outline
  const char* text;    // expected glyph text (UTF-8), when a glyph
};

// Library names are matched regardless of case and separators, and camel-case icon names become
// snake case. "two tone" resolves to the Outlined family. A Material name with no symbol falls
// back to an outline rather than a glyph.
TEST(Icons, GlyphsOutlinesAndTheFallbackSquare) {
  const IconCase cases[] = {
      {"Material Symbols Rounded", "arrowBack", -1, "Material Symbols Rounded", "arrow_back"},
      {"material-icons_sharp", "Home", 900, "Material Symbols Sharp", "home"},
      {"material icons two tone", "home", -1, "Material Symbols Outlined", "home"},
      {"lucide", "house", -1, "lucide", nullptr},
      {"feather", "Home", -1, "lucide", nullptr},                // an older alias
      {"lucide", "material-settings", -1, "lucide", nullptr},    // without the prefix
      {"lucide", "trash-3", -1, "lucide", nullptr},              // without the suffix
      {"heroicons", "house", -1, nullptr, nullptr},              // the outline table
      {"heroicons", "no-such-icon-here", -1, nullptr, nullptr},  // the rounded square
      {"Material Symbols", "not_a_symbol_name", -1, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::optional<double> weight;
    if (c.weight >= 0) weight = c.weight;
    // The box passed in is 32 × 48 with the colour #123456. Outlines are stroked in that colour.
    Value f = iconFields(c.library, c.icon, weight, 32, 48, "#123456");
    if (c.family) {
      ASSERT_TRUE(f["glyph"].isObject()) << c.library << " " << c.icon;
      EXPECT_EQ(f["glyph"]["family"].asString(), c.family);
      EXPECT_EQ(f["glyph"]["size"].asNumber(), 32);  // the smaller side
      if (c.text) {
        EXPECT_EQ(f["glyph"]["text"].asString(), c.text);
      }
    } else {
      ASSERT_TRUE(f["pathData"].isObject()) << c.library << " " << c.icon;
      EXPECT_TRUE(f["pathData"]["strokeOnly"].asBool());
      EXPECT_EQ(f["pathData"]["cap"].asString(), "round");
      EXPECT_EQ(f["strokes"][0].asString(), "#123456");
    }
  }
  // Weight clamps for Material, and sets the outline's width.
  EXPECT_EQ(
      iconFields("material symbols", "home", 900, 24, 24, "#000")["glyph"]["weight"].asNumber(),
      700);
  EXPECT_EQ(iconFields("material symbols", "home", std::nullopt, 24, 24, "#000")["glyph"]["weight"]
                .asNumber(),
            400);
  EXPECT_EQ(iconFields("other", "house", std::nullopt, 24, 24, "#000")["strokeWidth"].asNumber(),
            2);
  EXPECT_NEAR(iconFields("other", "house", 600, 24, 24, "#000")["strokeWidth"].asNumber(), 2.6,
              1e-12);
  EXPECT_EQ(iconFields("other", "house", 900, 24, 24, "#000")["strokeWidth"].asNumber(), 3);
  // The fallback square is a 24-unit rounded rectangle inset by 3.
  EXPECT_EQ(iconFields("other", "zzz", std::nullopt, 24, 24, "#000")["pathData"]["d"][0].asString(),
            "M6 3h12a3 3 0 0 1 3 3v12a3 3 0 0 1-3 3H6a3 3 0 0 1-3-3V6a3 3 0 0 1 3-3z");
  // lucide "house" is U+E0F5 or so: a private-use code point.
  std::string t =
      iconFields("lucide", "house", std::nullopt, 24, 24, "#000")["glyph"]["text"].asString();
  // The first byte 0xEE places the code point between U+E000 and U+EFFF.
  EXPECT_EQ(static_cast<unsigned char>(t[0]), 0xEE);
}

// A disabled first fill is skipped, and the next visible one colours both the fill and the outline
// stroke. With no fill at all, the icon is #111111.
TEST(Icons, TheIconColourIsTheFirstVisibleFill) {
  Value n = firstRoot(docWith(R"J({"uid":"a0000001","type":"icon","icon":"zzz","library":"x",
      "fill":[{"type":"color","color":"#ff0000","enabled":false},"#00ff00"]})J"));
  EXPECT_EQ(n["fills"][0]["color"].asString(), "#00ff00");
  EXPECT_EQ(n["strokes"][0].asString(), "#00ff00");
  Value plain =
      firstRoot(docWith(R"J({"uid":"a0000001","type":"icon","icon":"zzz","library":"x"})J"));
  EXPECT_EQ(plain["fills"][0]["color"].asString(), "#111111");
}

}  // namespace
}  // namespace vexa::scene
