/*
 * Checks normalizeDocument. Each NodeTable row is placed as the only child of a document, and the
 * normalised child is compared with the expected node. DocumentShape covers the top-level keys.
 * The last test checks that normalising an already normal document returns the identical Value,
 * and that subtrees it does not change are shared with the input.
 */
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// One table row: a label, the node as JSON, and the node expected after normalisation.
struct Case {
  const char* what;
  const char* input;
  const char* output;
};

// Some worked examples: "fill_container(320)" becomes "fill(320)". Two radii keep only the first,
// and three paddings are removed whole. rgb() and rgba() paints become eight-digit hex with alpha,
// so rgba(0,0,0,0.5) gives #00000080. drop_shadow becomes shadow with an {x, y} offset and an
// outer type. A browser becomes a frame that keeps its width and gets #ffffff when it has no fill.
// Unknown kinds and the instance's own fields are left as they are.
const Case kNodeCases[] = {
    // Legacy keys: the old key goes, the new key is set only when absent.
    {"ref type and key", R"j({"uid":"a","type":"ref","ref":"c"})j",
     R"j({"uid":"a","type":"instance","of":"c"})j"},
    {"ref does not replace of", R"j({"type":"ref","ref":"x","of":"y"})j",
     R"j({"type":"instance","of":"y"})j"},
    {"reusable", R"j({"type":"frame","reusable":true})j", R"j({"type":"frame","component":true})j"},
    {"layoutPosition absolute", R"j({"type":"frame","layoutPosition":"absolute"})j",
     R"j({"type":"frame","absolute":true})j"},
    {"layoutPosition auto", R"j({"type":"frame","layoutPosition":"auto"})j",
     R"j({"type":"frame","absolute":false})j"},
    {"textGrowth", R"j({"type":"text","textGrowth":"fixed-width-height"})j",
     R"j({"type":"text","textResize":"fixed"})j"},
    {"textGrowth auto", R"j({"type":"text","textGrowth":"auto"})j",
     R"j({"type":"text","textResize":"auto"})j"},
    {"descendants", R"j({"type":"instance","of":"c","descendants":{"x":{"name":"n"}}})j",
     R"j({"type":"instance","of":"c","overrides":{"x":{"name":"n"}}})j"},
    {"legacy size words",
     R"j({"type":"frame","width":"fill_container","height":"fit_content(40)","minWidth":1})j",
     R"j({"type":"frame","width":"fill","height":"hug(40)","minWidth":1})j"},
    {"legacy fill size with N", R"j({"type":"frame","width":"fill_container(320)"})j",
     R"j({"type":"frame","width":"fill(320)"})j"},
    {"space words",
     R"j({"type":"frame","justifyContent":"space_between","alignContent":"space_evenly"})j",
     R"j({"type":"frame","justifyContent":"between","alignContent":"evenly"})j"},
    {"space around", R"j({"type":"frame","justifyContent":"space_around"})j",
     R"j({"type":"frame","justifyContent":"around"})j"},
    {"dropped keys",
     R"j({"type":"rectangle","aspectRatioLocked":true,"visible":false,"locked":true,"zIndex":3})j",
     R"j({"type":"rectangle"})j"},

    // Fields a kind cannot have.
    {"fill on group and note", R"j({"type":"group","fill":"#fff","effect":{"type":"blur"}})j",
     R"j({"type":"group","effect":{"type":"blur"}})j"},
    // A boolean group is drawn from its own paints, as the file and the
    // renderer say; dropping them would lose them on the next save.
    {"paints on a boolean group",
     R"j({"type":"group","booleanOp":"union","fill":"#fff","stroke":"#000","strokeWidth":2,"cornerRadius":3})j",
     R"j({"type":"group","booleanOp":"union","fill":"#fff","stroke":"#000","strokeWidth":2})j"},
    {"note keeps its colour",
     R"j({"type":"note","fill":"#fff","color":"#FEE484","effect":{"type":"blur"}})j",
     R"j({"type":"note","color":"#FEE484"})j"},
    {"stroke fields on icon",
     R"j({"type":"icon","fill":"#000","stroke":"#111","strokeWidth":2,"strokeAlignment":"inner","strokeDash":[1],"strokeLinecap":"round","strokeLinejoin":"round"})j",
     R"j({"type":"icon","fill":"#000"})j"},
    {"corner radius on ellipse", R"j({"type":"ellipse","cornerRadius":4,"clip":true})j",
     R"j({"type":"ellipse"})j"},
    {"clip on script", R"j({"type":"script","clip":true})j", R"j({"type":"script","clip":true})j"},
    {"layout fields on group",
     R"j({"type":"group","layout":"vertical","gap":4,"padding":8,"alignItems":"center","width":10,"height":20})j",
     R"j({"type":"group"})j"},
    {"layout fields on frame", R"j({"type":"frame","layout":"vertical","gap":4,"padding":8})j",
     R"j({"type":"frame","layout":"vertical","gap":4,"padding":8})j"},

    // Sizes as strings.
    {"numeric strings", R"j({"type":"frame","width":"120","height":" 64.5 "})j",
     R"j({"type":"frame","width":120,"height":64.5})j"},
    {"loose fill and hug", R"j({"type":"frame","width":"fill parent","height":"fit"})j",
     R"j({"type":"frame","width":"fill","height":"hug"})j"},
    {"auto and hug", R"j({"type":"frame","width":"auto","height":"hug"})j",
     R"j({"type":"frame","width":"hug","height":"hug"})j"},
    {"unknown size", R"j({"type":"frame","width":"banana","height":"12px"})j",
     R"j({"type":"frame"})j"},
    {"kept sizes", R"j({"type":"frame","width":"$w","height":"fill(200)","minWidth":"$m"})j",
     R"j({"type":"frame","width":"$w","height":"fill(200)","minWidth":"$m"})j"},
    {"kept hug(N)", R"j({"type":"text","width":"hug(48)","height":30})j",
     R"j({"type":"text","width":"hug(48)","height":30})j"},

    // Radii and paddings.
    {"four radii", R"j({"type":"rectangle","cornerRadius":[1,2,3,4]})j",
     R"j({"type":"rectangle","cornerRadius":[1,2,3,4]})j"},
    {"two radii", R"j({"type":"rectangle","cornerRadius":[6,7]})j",
     R"j({"type":"rectangle","cornerRadius":6})j"},
    {"empty radii", R"j({"type":"rectangle","cornerRadius":[]})j", R"j({"type":"rectangle"})j"},
    {"radius text", R"j({"type":"rectangle","cornerRadius":"8"})j", R"j({"type":"rectangle"})j"},
    {"radius reference", R"j({"type":"polygon","cornerRadius":"$r"})j",
     R"j({"type":"polygon","cornerRadius":"$r"})j"},
    {"one padding", R"j({"type":"frame","padding":[8]})j", R"j({"type":"frame","padding":8})j"},
    {"two paddings", R"j({"type":"frame","padding":[8,4]})j",
     R"j({"type":"frame","padding":[8,4]})j"},
    {"three paddings", R"j({"type":"frame","padding":[1,2,3]})j", R"j({"type":"frame"})j"},
    {"padding reference", R"j({"type":"frame","padding":"$sp"})j",
     R"j({"type":"frame","padding":"$sp"})j"},

    // Paints, effects and blend modes.
    {"rgb paint", R"j({"type":"rectangle","fill":"rgb(255, 0, 0)"})j",
     R"j({"type":"rectangle","fill":"#ff0000ff"})j"},
    {"rgba in a colour record",
     R"j({"type":"rectangle","fill":[{"type":"color","color":"rgba(0,0,0,0.5)"},"RGB(0 128 255 / 25%)"]})j",
     R"j({"type":"rectangle","fill":[{"type":"color","color":"#00000080"},"#0080ff40"]})j"},
    {"gradient stops",
     R"j({"type":"frame","stroke":{"type":"gradient","colors":[{"color":"rgb(100%,0%,0%)","position":0},{"color":"#fff","position":1}]}})j",
     R"j({"type":"frame","stroke":{"type":"gradient","colors":[{"color":"#ff0000ff","position":0},{"color":"#fff","position":1}]}})j"},
    {"other colour forms stay",
     R"j({"type":"text","fill":["hsl(10, 50%, 50%)","#abc","transparent","rgb(1,2)"]})j",
     R"j({"type":"text","fill":["hsl(10, 50%, 50%)","#abc","transparent","rgb(1,2)"]})j"},
    {"drop shadow",
     R"j({"type":"frame","effect":[{"type":"drop_shadow","offset":[2,4],"blur":6}]})j",
     R"j({"type":"frame","effect":[{"type":"shadow","offset":{"x":2,"y":4},"blur":6,"shadowType":"outer"}]})j"},
    {"inner shadow stays inner",
     R"j({"type":"frame","effect":{"type":"shadow","shadowType":"inner"}})j",
     R"j({"type":"frame","effect":{"type":"shadow","shadowType":"inner"}})j"},
    {"blend modes",
     R"j({"type":"frame","blendMode":"color-burn","fill":{"type":"color","color":"#000","blendMode":"nope"},"effect":{"type":"shadow","shadowType":"outer","blendMode":"soft-light"}})j",
     R"j({"type":"frame","blendMode":"colorBurn","fill":{"type":"color","color":"#000"},"effect":{"type":"shadow","shadowType":"outer","blendMode":"softLight"}})j"},
    {"unknown blend mode", R"j({"type":"frame","blendMode":"weird"})j", R"j({"type":"frame"})j"},
    {"lighten is light", R"j({"type":"frame","blendMode":"lighten"})j",
     R"j({"type":"frame","blendMode":"light"})j"},

    // Kind-specific tidying.
    {"script inputs",
     R"j({"type":"script","inputs":{"a":"x","b":2,"c":true,"d":null,"e":[1],"f":{}}})j",
     R"j({"type":"script","inputs":{"a":"x","b":2,"c":true}})j"},
    {"slot true", R"j({"type":"frame","slot":true})j", R"j({"type":"frame","slot":[]})j"},
    {"slot false", R"j({"type":"frame","slot":false})j", R"j({"type":"frame","slot":false})j"},
    {"slot list", R"j({"type":"frame","slot":["a"]})j", R"j({"type":"frame","slot":["a"]})j"},
    {"line breaks", R"j({"type":"text","content":"a\r\nb\rc\u0085d","spans":[{"text":"a\r\nb"}]})j",
     R"j({"type":"text","content":"a\nb\nc\nd","spans":[{"text":"a\nb"}]})j"},
    {"browser",
     R"j({"type":"browser","url":"https://x","deviceId":"d","zoom":1,"scrollX":0,"scrollY":2,"width":300})j",
     R"j({"type":"frame","width":300,"fill":"#ffffff"})j"},
    {"unknown kinds keep their fields",
     R"j({"type":"widget","fill":"#000","cornerRadius":4,"layout":"grid"})j",
     R"j({"type":"widget","fill":"#000","cornerRadius":4,"layout":"grid"})j"},
    {"browser with a fill", R"j({"type":"browser","fill":"#000000"})j",
     R"j({"type":"frame","fill":"#000000"})j"},

    // Instances keep their own fields; only their legacy children are tidied.
    {"instance fields",
     R"j({"type":"instance","of":"c","fill":"rgb(1,2,3)","visible":false,"width":"banana","cornerRadius":[1,2]})j",
     R"j({"type":"instance","of":"c","fill":"rgb(1,2,3)","visible":false,"width":"banana","cornerRadius":[1,2]})j"},
    {"instance children",
     R"j({"type":"instance","of":"c","children":[{"type":"group","width":4}]})j",
     R"j({"type":"instance","of":"c","children":[{"type":"group"}]})j"},
    {"nested children",
     R"j({"type":"frame","children":[{"type":"group","fill":"#000","children":[{"type":"ref","ref":"x"}]}]})j",
     R"j({"type":"frame","children":[{"type":"group","children":[{"type":"instance","of":"x"}]}]})j"},
};

// The result is read at children[0], so each case also requires the node to survive normalisation.
TEST(NormalizeDocument, NodeTable) {
  for (const Case& c : kNodeCases) {
    Value doc = Value::object({{"children", Value(Array{json(c.input)})}});
    Value out = normalizeDocument(doc)["children"][0];
    Value expected = json(c.output);
    EXPECT_EQ(out, expected) << c.what << "\n  got:      " << toJson(out)
                             << "\n  expected: " << toJson(expected);
  }
}

// In every case the version becomes "3.0". Non-object children such as 1 and null are removed.
// Components are normalised like children, a non-array components value is removed, and variables
// pass through. A document that is not an object becomes the empty shape.
TEST(NormalizeDocument, DocumentShape) {
  struct DocCase {
    const char* input;
    const char* output;
  } cases[] = {
      {R"j({})j", R"j({"version":"3.0","children":[]})j"},
      {R"j({"version":"2.1","children":[1,{"type":"text"},null]})j",
       R"j({"version":"3.0","children":[{"type":"text"}]})j"},
      {R"j({"children":[],"components":[{"type":"ref","ref":"a"}],"variables":{"x":{"type":"number","value":1}}})j",
       R"j({"version":"3.0","children":[],"components":[{"type":"instance","of":"a"}],"variables":{"x":{"type":"number","value":1}}})j"},
      {R"j({"children":[],"components":"junk"})j", R"j({"version":"3.0","children":[]})j"},
  };
  for (const auto& c : cases) {
    Value out = normalizeDocument(json(c.input));
    EXPECT_EQ(out, json(c.output)) << c.input << " -> " << toJson(out);
  }
  EXPECT_EQ(normalizeDocument(Value(3)), json(R"j({"version":"3.0","children":[]})j"));
}

TEST(NormalizeDocument, ANormalDocumentKeepsItsIdentity) {
  Value doc = normalizeDocument(json(R"j({"children":[
    {"uid":"a","type":"frame","width":"fill","fill":"#fff","children":[{"uid":"b","type":"text","content":"x"}]},
    {"uid":"c","type":"rectangle","width":"$w"}]})j"));
  // sameAs checks identity rather than equality: normalising again must hand back the same Value.
  EXPECT_TRUE(normalizeDocument(doc).sameAs(doc));
  // A legacy ref child is appended. Only that child is rewritten to an instance, while the first
  // child must stay the very same Value as before.
  Value messy = doc.with("children", doc["children"].pushed(json(R"j({"type":"ref","ref":"a"})j")));
  Value fixed = normalizeDocument(messy);
  EXPECT_TRUE(fixed["children"][0].sameAs(doc["children"][0]));
  EXPECT_EQ(fixed["children"][2]["type"].asString(), "instance");
}

}  // namespace
}  // namespace vexa
