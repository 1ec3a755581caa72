/*
 * Tests the value checks run on a new layer or on a change to an existing one, against a shared
 * fixture document with variables, components, a nested instance, a non-component layer and a
 * linked library. checkNewLayer takes a parsed layer and a Context built from that document and
 * library map and returns warnings; expectNewLayer runs a list of such cases against one fresh
 * fixture. checkChangedValues instead takes a partial update plus the layer it changes, so type,
 * library and component come from that layer. The cases cover numbers, ranges, fonts, paths,
 * effects, gradients, metadata, colours, sizes, per-type values, child labels and instance
 * override keys.
 */
#include <cmath>
#include <limits>

#include "checks_test_support.h"

namespace vexa::data_checks {
namespace {

using testing::joined;
using testing::json;

// A document with a variable, a component with a nested instance, a layer that
// is not a component, and a linked library.
struct Fixture {
  // Override keys are resolved against this tree: Card holds Title and Row, Row holds an instance
  // of badgec00, whose Label and library-backed Lib icon can be reached through that instance.
  Value document = json(R"({
    "version": "3.0",
    "variables": {"brand": {"type": "color", "value": "#ff0000"}, "w": {"type": "number", "value": 200}},
    "children": [
      {"uid": "card0000", "type": "frame", "name": "Card", "component": true, "children": [
        {"uid": "title000", "type": "text", "name": "Title", "fill": "#000"},
        {"uid": "row00000", "type": "frame", "name": "Row", "children": [
          {"uid": "badge000", "type": "instance", "name": "Badge", "of": "badgec00"}
        ]}
      ]},
      {"uid": "badgec00", "type": "frame", "name": "Badge main", "component": true, "children": [
        {"uid": "label000", "type": "text", "name": "Label", "fill": "#000"},
        {"uid": "lib00000", "type": "instance", "name": "Lib icon", "of": "ds:icon0000"}
      ]},
      {"uid": "pane0000", "type": "rectangle", "name": "Plain"}
    ]
  })");
  // The single library is keyed by "ds", the prefix used in "ds:..." component and "$ds:..."
  // variable references below; its own document has no layers.
  Libraries libraries{{"ds", json(R"j({"version": "3.0", "children": []})j")}};
  // The Context keeps a pointer to libraries, so it must not outlive the Fixture it came from.
  Context context() const { return Context{document, &libraries}; }
};

// A layer as JSON and the exact warnings expected from checkNewLayer, in order; an empty list
// means the layer must pass.
struct ValueCase {
  const char* layer;
  std::vector<std::string> warnings;
};

// All cases share one fixture, so checkNewLayer must not change the document between them.
void expectNewLayer(const std::vector<ValueCase>& cases) {
  Fixture f;
  for (const ValueCase& c : cases) {
    Warnings warnings = checkNewLayer(json(c.layer), f.context());
    EXPECT_EQ(warnings, c.warnings) << c.layer << joined(warnings);
  }
}

// Numbers given as strings pass when they parse, even with surrounding spaces or an exponent
// ("1e1"), and a "$" variable reference passes without this check looking it up ("$lh" is not in
// the fixture). The expected warnings put gap before rotation, so they do not follow the layer's
// key order.
TEST(ValueChecks, Numbers) {
  expectNewLayer({
      {R"j({"type":"text","name":"T","fill":"#000","fontSize":"12","lineHeight":"$lh","gap":0})j",
       {}},
      {R"j({"type":"text","name":"T","fill":"#000","fontSize":"12px"})j",
       {R"j("T" fontSize: "12px" is not a number.)j"}},
      {R"j({"type":"frame","name":"F","rotation":true,"letterSpacing":null,"gap":[4]})j",
       {R"j("F" gap: [4] is not a number.)j", R"j("F" rotation: true is not a number.)j",
        R"j("F" letterSpacing: null is not a number.)j"}},
      {R"j({"type":"frame","name":"F","opacity":" 0.5 ","gap":"1e1","fontSize":"ten"})j",
       {R"j("F" fontSize: "ten" is not a number.)j"}},
  });
}

// NaN and infinities cannot be written in JSON, so they are added with with(); a plain number
// reports "is not a number", while width, a size, reports "negative or not finite".
TEST(ValueChecks, NumbersThatAreNotFinite) {
  Fixture f;
  Value layer = json(R"j({"type":"frame","name":"F"})j")
                    .with("opacity", Value(std::nan("")))
                    .with("gap", Value(-std::numeric_limits<double>::infinity()))
                    .with("width", Value(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(checkNewLayer(layer, f.context()),
            (Warnings{R"j("F" opacity: NaN is not a number.)j",
                      R"j("F" gap: -Infinity is not a number.)j",
                      R"j("F" width: Infinity is negative or not finite.)j"}));
}

TEST(ValueChecks, RangesAtTheirEdges) {
  expectNewLayer({
      {R"j({"type":"frame","name":"F","opacity":0,"gap":0,"padding":[1]})j", {}},
      {R"j({"type":"frame","name":"F","opacity":1,"padding":[1,2]})j", {}},
      {R"j({"type":"frame","name":"F","padding":[1,2,3,4]})j", {}},
      {R"j({"type":"frame","name":"F","opacity":1.01})j",
       {R"j("F" opacity: 1.01 is outside 0..1; it is clamped.)j"}},
      {R"j({"type":"frame","name":"F","opacity":-0.5,"gap":-1})j",
       {R"j("F" opacity: -0.5 is outside 0..1; it is clamped.)j",
        R"j("F" gap: -1 is negative; children would overlap. Use 0 or more.)j"}},
      {R"j({"type":"frame","name":"F","padding":[1,2,3]})j",
       {R"j("F" padding: 3 values; use one number, [vertical, horizontal] or [top, right, bottom, left].)j"}},
      {R"j({"type":"frame","name":"F","padding":[]})j",
       {R"j("F" padding: 0 values; use one number, [vertical, horizontal] or [top, right, bottom, left].)j"}},
  });
}

// Any string passes as a family, including a "$" reference and non-Latin names, except a numeric
// string such as "700"; a non-string such as an array gets the same message, with the value
// printed as JSON.
TEST(ValueChecks, FontNames) {
  expectNewLayer({
      {R"j({"type":"text","name":"T","fill":"#000","fontFamily":"Roboto Mono"})j", {}},
      {R"j({"type":"text","name":"T","fill":"#000","fontFamily":"$font"})j", {}},
      {R"j({"type":"text","name":"T","fill":"#000","fontFamily":"思源黑体"})j", {}},
      {R"j({"type":"text","name":"T","fill":"#000","fontFamily":"700"})j",
       {R"j("T" fontFamily: "700" is not a font name; it draws in Inter. Use a family name such as "Inter" or "Roboto Mono".)j"}},
      {R"j({"type":"text","name":"T","fill":"#000","fontFamily":["Inter"]})j",
       {R"j("T" fontFamily: ["Inter"] is not a font name; it draws in Inter. Use a family name such as "Inter" or "Roboto Mono".)j"}},
  });
}

// Geometry may start with spaces and a lowercase m and use exponents and negatives; "L0 0" fails
// for not starting with M and "X" fails as an unknown command. A viewBox with a zero width or only
// three numbers is rejected.
TEST(ValueChecks, PathsEffectsGradientsAndMetadata) {
  // A shadow's blur is checked and its radius is not, while a blur effect's radius is checked; a
  // gradient with no "colors" counts as 0 stops. Null metadata passes, but an object needs a
  // "type" string.
  expectNewLayer({
      {R"j({"type":"path","name":"P","viewBox":[0,0,24,24],"geometry":" m0,0 l1e2,-3.5 Z"})j", {}},
      {R"j({"type":"path","name":"P","viewBox":[0,0,0,24],"geometry":"L0 0"})j",
       {R"j("P" viewBox: [0,0,0,24] needs [x, y, width, height] with a width and height above 0; the geometry's own bounds are used.)j",
        R"j("P" geometry is not SVG path data (it must start with M and use only path commands and numbers); it draws nothing.)j"}},
      {R"j({"type":"path","name":"P","viewBox":[0,0,24],"geometry":"M0 0 X"})j",
       {R"j("P" viewBox: [0,0,24] needs [x, y, width, height] with a width and height above 0; the geometry's own bounds are used.)j",
        R"j("P" geometry is not SVG path data (it must start with M and use only path commands and numbers); it draws nothing.)j"}},
      // Only paths are read as paths; empty geometry draws nothing anyway.
      {R"j({"type":"rectangle","name":"R","viewBox":"x","geometry":"x"})j", {}},
      {R"j({"type":"path","name":"P","geometry":""})j", {}},
      {R"j({"type":"rectangle","name":"R","effect":{"type":"shadow","blur":-1,"radius":-1}})j",
       {R"j("R" shadow blur: -1 is negative; use 0 or more.)j"}},
      {R"j({"type":"rectangle","name":"R","effect":[{"type":"blur","radius":-2},{"type":"background_blur","radius":0},{"type":"shadow","blur":0}]})j",
       {R"j("R" blur radius: -2 is negative; use 0 or more.)j"}},
      {R"j({"type":"rectangle","name":"R","fill":{"type":"gradient","colors":[{"color":"#000","position":0}]},"stroke":[{"type":"gradient"}]})j",
       {R"j("R" fill: a gradient with 1 colour stop draws as a solid colour; give it 2 or more.)j",
        R"j("R" stroke: a gradient with 0 colour stop draws as a solid colour; give it 2 or more.)j"}},
      {R"j({"type":"rectangle","name":"R","fill":{"type":"gradient","colors":[{"color":"#000","position":0},{"color":"#fff","position":1}]}})j",
       {}},
      {R"j({"type":"rectangle","name":"R","metadata":null})j", {}},
      {R"j({"type":"rectangle","name":"R","metadata":{"type":"vexa.prototype","prototype":{}}})j",
       {}},
      {R"j({"type":"rectangle","name":"R","metadata":{"prototype":{}}})j",
       {R"j("R" metadata needs a "type" string (the schema requires it), for example "vexa.prototype".)j"}},
  });
}

// The expected messages are built by concatenation because notAColour begins with the quote that
// closes the bad value.
TEST(ValueChecks, Colours) {
  const char* notAColour =
      "\" is not a colour; use #rrggbb, #rrggbbaa, rgb(...), hsl(...) or a colour variable; it "
      "draws nothing.";
  // Accepted forms include 3, 4, 6 and 8 hex digits, rgba, hsl and hsla, and names in any case
  // such as "GREY", but "orange" is rejected. In a list, a number gets a short message, an image
  // paint is skipped, and a colour paint's "color" is checked.
  expectNewLayer({
      {R"j({"type":"rectangle","name":"R","fill":["#fff","#ffff","#ffffff","#ffffff80","rgba(0, 0, 0, 0.5)","Transparent","GREY","hsl(200, 50%, 50%)","hsla(200 50% 50% / 0.5)"]})j",
       {}},
      {R"j({"type":"rectangle","name":"R","fill":"$brand","stroke":"$ds:line"})j", {}},
      {R"j({"type":"rectangle","name":"R","fill":"#12345"})j",
       {std::string(R"j("R" fill: "#12345)j") + notAColour}},
      {R"j({"type":"rectangle","name":"R","fill":"hsl(nope)","stroke":"orange"})j",
       {std::string(R"j("R" fill: "hsl(nope))j") + notAColour,
        std::string(R"j("R" stroke: "orange)j") + notAColour}},
      {R"j({"type":"rectangle","name":"R","fill":"$missing"})j",
       {R"j("R" fill: variable $missing does not exist; it draws nothing.)j"}},
      {R"j({"type":"rectangle","name":"R","fill":[12,{"type":"color","color":"nope"},{"type":"image","url":"a.png"},{"type":"color","color":"#000"}]})j",
       {R"j("R" fill: 12 is not a colour; it draws nothing.)j",
        std::string(R"j("R" fill: "nope)j") + notAColour}},
  });
}

// Sizes accept a number, "fill" or "hug" with or without a number in brackets, and variable
// references; "50%" and "fill(abc)" share one message, while a missing variable here, unlike in
// fontSize, gets its own warning.
TEST(ValueChecks, Sizes) {
  expectNewLayer({
      {R"j({"type":"frame","name":"F","width":0,"height":"fill(200)"})j", {}},
      {R"j({"type":"frame","name":"F","width":"hug","height":"hug(48)"})j", {}},
      {R"j({"type":"frame","name":"F","width":"$w","height":"$ds:h"})j", {}},
      {R"j({"type":"frame","name":"F","width":"50%"})j",
       {R"j("F" width: "50%" is not a size (percentages are not supported); use a number, "fill" or "hug".)j"}},
      {R"j({"type":"frame","name":"F","width":"fill(abc)"})j",
       {R"j("F" width: "fill(abc)" is not a size (percentages are not supported); use a number, "fill" or "hug".)j"}},
      {R"j({"type":"frame","name":"F","width":-1,"height":"$missing"})j",
       {R"j("F" width: -1 is negative or not finite.)j",
        R"j("F" height: variable $missing does not exist.)j"}},
      {R"j({"type":"frame","name":"F","width":true,"height":{"v":1}})j",
       {R"j("F" width: true is not a size.)j", R"j("F" height: {"v":1} is not a size.)j"}},
  });
}

// Text needs a visible fill: none, an empty list or an empty string each warn, and "" also warns
// as a bad colour. polygonCount below 3 draws 3 sides and is otherwise rounded, 5.5 to 6. Icon
// weight is clamped to 100..700, 701 to 700 and 99.5 to 100, and a text layer's weight is not
// range-checked.
TEST(ValueChecks, KindValues) {
  // Icon names are checked against lucide when no library is set; the message repeats the library
  // name as written, and a "$" reference is not looked up.
  expectNewLayer({
      {R"j({"type":"text","name":"T"})j",
       {R"j("T" is a text with no fill, so it is invisible; give it a fill colour.)j"}},
      {R"j({"type":"text","name":"T","fill":[]})j",
       {R"j("T" is a text with no fill, so it is invisible; give it a fill colour.)j"}},
      {R"j({"type":"text","name":"T","fill":""})j",
       {R"j("T" fill: "" is not a colour; use #rrggbb, #rrggbbaa, rgb(...), hsl(...) or a colour variable; it draws nothing.)j",
        R"j("T" is a text with no fill, so it is invisible; give it a fill colour.)j"}},
      {R"j({"type":"polygon","name":"P","polygonCount":3})j", {}},
      {R"j({"type":"polygon","name":"P","polygonCount":2.6})j",
       {R"j("P" polygonCount: 2.6 is not a whole number of 3 or more; it draws 3 sides.)j"}},
      {R"j({"type":"polygon","name":"P","polygonCount":5.5})j",
       {R"j("P" polygonCount: 5.5 is not a whole number of 3 or more; it draws 6 sides.)j"}},
      {R"j({"type":"polygon","name":"P","polygonCount":2})j",
       {R"j("P" polygonCount: 2 is not a whole number of 3 or more; it draws 3 sides.)j"}},
      {R"j({"type":"icon","name":"I","weight":100,"icon":"heart"})j", {}},
      {R"j({"type":"icon","name":"I","weight":700,"icon":"arrowRight"})j", {}},
      {R"j({"type":"icon","name":"I","weight":701})j",
       {R"j("I" weight: 701 is outside 100..700 (the icon fonts' range); it draws as 700.)j"}},
      {R"j({"type":"icon","name":"I","weight":99.5})j",
       {R"j("I" weight: 99.5 is outside 100..700 (the icon fonts' range); it draws as 100.)j"}},
      {R"j({"type":"text","name":"T","fill":"#000","weight":1})j", {}},
      {R"j({"type":"icon","name":"I","icon":"no-such-icon"})j",
       {R"j("I" icon "no-such-icon" is not in lucide; it draws a placeholder box.)j"}},
      {R"j({"type":"icon","name":"I","library":"Material Symbols Rounded","icon":"favorite"})j",
       {}},
      {R"j({"type":"icon","name":"I","library":"material symbols","icon":"no_such_icon"})j",
       {R"j("I" icon "no_such_icon" is not in material symbols; it draws a placeholder box.)j"}},
      {R"j({"type":"icon","name":"I","icon":"$icon"})j", {}},
  });
}

// Nested warnings are labelled by the path of names from the new layer down, separated by "›"; the
// unnamed middle frame is labelled by its type.
TEST(ValueChecks, ChildrenAreLabelledUnderTheirParent) {
  expectNewLayer({
      {R"j({"type":"frame","name":"Card","children":[{"type":"frame","children":[{"type":"text","name":"Title","fill":"#12"}]}]})j",
       {R"j("Card" › "frame" › "Title" fill: "#12" is not a colour; use #rrggbb, #rrggbbaa, rgb(...), hsl(...) or a colour variable; it draws nothing.)j"}},
  });
}

// Override keys may be a layer's name, its uid, or a slash path mixing both that passes through a
// nested instance into its component's layers; "Title/x" fails because Title has no children.
TEST(ValueChecks, InstancesAndTheirOverrideKeys) {
  // Keys under a library component, or under a layer from one, are not looked up, yet their values
  // are still checked; an instance of a missing component produces no warnings from this check.
  expectNewLayer({
      {R"j({"type":"instance","name":"C","of":"pane0000"})j",
       {R"j("C" refers to "Plain" (pane0000), which is not a component; set component: true on it first.)j"}},
      {R"j({"type":"instance","name":"C","of":"card0000","overrides":{"Title":{"fill":"#000"},"title000":{},"row00000/Badge/Label":{"content":"x"},"Row/badge000/label000":{}}})j",
       {}},
      {R"j({"type":"instance","name":"C","of":"card0000","overrides":{"Subtitle":{},"Row/Badge/Missing":{},"Title/x":{}}})j",
       {R"j("C" overrides key "Subtitle" matches no layer in "Card"; it is ignored.)j",
        R"j("C" overrides key "Row/Badge/Missing" matches no layer in "Card"; it is ignored.)j",
        R"j("C" overrides key "Title/x" matches no layer in "Card"; it is ignored.)j"}},
      // Inside a library component every key counts as found.
      {R"j({"type":"instance","name":"C","of":"card0000","overrides":{"Row/Badge/Lib icon/anything":{}}})j",
       {}},
      {R"j({"type":"instance","name":"C","of":"ds:bttn0000","overrides":{"whatever":{"fill":"#zz"}}})j",
       {R"j("C" › "whatever" fill: "#zz" is not a colour; use #rrggbb, #rrggbbaa, rgb(...), hsl(...) or a colour variable; it draws nothing.)j"}},
      // A matched key's value is a partial update of the layer it matches.
      {R"j({"type":"instance","name":"C","of":"card0000","overrides":{"Title":{"fontSize":"big","fill":""}}})j",
       {R"j("C" › "Title" fontSize: "big" is not a number.)j",
        R"j("C" › "Title" fill: "" is not a colour; use #rrggbb, #rrggbbaa, rgb(...), hsl(...) or a colour variable; it draws nothing.)j"}},
      // A missing component is the instance's own warning, not its keys'.
      {R"j({"type":"instance","name":"C","of":"gone0000","overrides":{"x":{}}})j", {}},
  });
}

// checkChangedValues checks only the keys in the change, using the existing layer for type,
// library and component; a new name in the change, "Heart", becomes the label.
TEST(ValueChecks, PartialUpdatesReadTheLayerTheyChange) {
  Fixture f;
  Value text = json(R"j({"uid":"t","type":"text","name":"Caption","fill":"#000"})j");
  // No invisible-text warning for a change, but values are still checked.
  EXPECT_EQ(checkChangedValues(json(R"j({"content":"Hi"})j"), text, f.context()), Warnings{});
  EXPECT_EQ(
      checkChangedValues(json(R"j({"fill":"#12"})j"), text, f.context()),
      (Warnings{
          R"j("Caption" fill: "#12" is not a colour; use #rrggbb, #rrggbbaa, rgb(...), hsl(...) or a colour variable; it draws nothing.)j"}));
  // The icon layer has no name, so the label comes from the changed name, and the library comes
  // from the unchanged layer.
  Value icon = json(R"j({"uid":"i","type":"icon","library":"lucide","icon":"heart"})j");
  EXPECT_EQ(
      checkChangedValues(json(R"j({"icon":"nope-nope","name":"Heart"})j"), icon, f.context()),
      (Warnings{R"j("Heart" icon "nope-nope" is not in lucide; it draws a placeholder box.)j"}));
  // The change carries only overrides; the component card0000 comes from the existing layer, so
  // the key is looked up in "Card".
  Value instance = json(R"j({"uid":"i2","type":"instance","name":"Card copy","of":"card0000"})j");
  EXPECT_EQ(
      checkChangedValues(json(R"j({"overrides":{"Nope":{}}})j"), instance, f.context()),
      (Warnings{
          R"j("Card copy" overrides key "Nope" matches no layer in "Card"; it is ignored.)j"}));
}

}  // namespace
}  // namespace vexa::data_checks
