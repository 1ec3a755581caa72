/*
 * Checks the position, property, move and delete edits in edits against small JSON documents
 * parsed inline, reading single layers back with locateNode. Each test keeps using the starting
 * document after an edit, comparing before and after values and using sameAs to show that an
 * untouched branch, or an edit with no effect, comes back as the same value. A layer is named by
 * its uid, or by an instance uid and an inner uid joined with a slash when it is reached through
 * an instance.
 */
#include "editor/commands/edits.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "document/document.h"

namespace vexa {
namespace {

// Fails the test on a parse error and prints the error with the text, but still returns
// parsed.value, so later checks run against whatever parseJson produced.
Value parse(std::string_view text) {
  JsonParse parsed = parseJson(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error << "\n" << text;
  return parsed.value;
}

// Gives an empty Value when the reference does not resolve, so a check on a missing layer fails on
// its fields instead of dereferencing an empty result.
Value nodeOf(const Value& doc, std::string_view uid) {
  auto found = locateNode(doc, uid);
  return found ? found->found.node : Value();
}

// Each top-level container sets one placing rule: a vertical layout frame (one child in the flow,
// one absolute), a frame with layout none (one child's x bound to variable x), and a group. The
// components list holds a definition whose child must not move.
TEST(Edits, WhatMovesByPosition) {
  Value doc = parse(R"J({"version":"3.0","variables":{"x":{"type":"number","value":4}},"children":[
    {"uid":"bb00000000000001","type":"frame","layout":"vertical","children":[
      {"uid":"bb00000000000011","type":"rectangle","width":10,"height":10},
      {"uid":"bb00000000000012","type":"rectangle","width":10,"height":10,"absolute":true}]},
    {"uid":"bb00000000000002","type":"frame","layout":"none","children":[
      {"uid":"bb00000000000021","type":"rectangle","x":"$x","y":3,"width":10,"height":10},
      {"uid":"bb00000000000022","type":"rectangle","x":1,"y":3,"width":10,"height":10}]},
    {"uid":"bb00000000000003","type":"group","children":[
      {"uid":"bb00000000000031","type":"ellipse","x":1,"y":2,"width":10,"height":10}]}],
    "components":[{"uid":"bb00000000000004","type":"frame","layout":"none","component":true,"children":[
      {"uid":"bb00000000000041","type":"rectangle","x":1,"y":2,"width":10,"height":10}]}]})J");
  // ref is a plain uid or a slash-joined path, and movable is the answer movableByPosition must
  // give for it.
  struct Case {
    const char* ref;
    bool movable;
  } cases[] = {
      {"bb00000000000001", true},                    // a top-level layer
      {"bb00000000000011", false},                   // placed by automatic layout
      {"bb00000000000012", true},                    // absolute inside automatic layout
      {"bb00000000000021", false},                   // x bound to a variable
      {"bb00000000000022", true},                    // a frame placing freely
      {"bb00000000000031", true},                    // inside a group
      {"bb00000000000041", false},                   // inside a component definition
      {"bb00000000000001/bb00000000000011", false},  // inside an instance
      {"nothing", false},
  };
  // Every case runs against the same document, and the ref is streamed so a failing case names
  // itself; both the slash path and the unknown uid must answer false.
  for (const auto& c : cases) EXPECT_EQ(edits::movableByPosition(doc, c.ref), c.movable) << c.ref;
}

// What tidyPropertyValue keeps: opacity is clamped to 0..1, sizes, minimums, font size and stroke
// width are floored at 0, while x and letterSpacing may go negative. An empty name becomes an
// empty Value but empty content stays. Colour strings and the width keyword fill pass through, and
// an infinite opacity is dropped.
TEST(Edits, PropertyValuesAreHeldToWhatTheyCanTake) {
  struct Case {
    const char* key;
    Value in;
    Value out;
  } cases[] = {
      {"opacity", 1.5, 1},
      {"opacity", -1, 0},
      {"opacity", 0.25, 0.25},
      {"width", -3, 0},
      {"height", 12, 12},
      {"minWidth", -1, 0},
      {"fontSize", -14, 0},
      {"strokeWidth", -2, 0},
      {"x", -40, -40},
      {"letterSpacing", -1, -1},
      {"name", "", Value()},
      {"content", "", ""},
      {"fill", "#ff0000", "#ff0000"},
      {"width", "fill", "fill"},
      {"opacity", std::numeric_limits<double>::infinity(), Value()},
  };
  // Both sides are turned into JSON text inside a one-element array, so the empty Value expected
  // for dropped input is compared as an array element.
  for (const auto& c : cases)
    EXPECT_EQ(toJson(Value::array({edits::tidyPropertyValue(c.key, c.in)})),
              toJson(Value::array({c.out})))
        << c.key << " " << toJson(c.in);
}

// The text layer lives in a component and is shown by an instance, so the same layer can be edited
// by its own uid or through the instance path.
TEST(Edits, SetPropertyOnLayersAndInsideInstances) {
  Value doc = parse(R"J({"version":"3.0","children":[
    {"uid":"aa00000000000001","type":"frame","component":true,"children":[
      {"uid":"aa00000000000011","type":"text","content":"Label","spans":[{"text":"Label"}]}]},
    {"uid":"aa00000000000002","type":"instance","of":"aa00000000000001"}]})J");
  // Text content edited whole drops the runs that spelled the old content.
  Value edited = edits::setProperty(doc, "aa00000000000011", "content", "Other");
  // The expected JSON has only uid, type and content, so the spans array is gone and no field was
  // added.
  EXPECT_EQ(toJson(nodeOf(edited, "aa00000000000011")),
            R"({"uid":"aa00000000000011","type":"text","content":"Other"})");
  // Other fields leave the runs alone.
  edited = edits::setProperty(doc, "aa00000000000011", "fontSize", 20);
  EXPECT_TRUE(nodeOf(edited, "aa00000000000011")["spans"].isArray());
  // Setting the value a layer has gives the same document back.
  EXPECT_TRUE(edits::setProperty(edited, "aa00000000000011", "fontSize", 20).sameAs(edited));
  // Inside an instance the change is an override of the instance.
  edited = edits::setProperty(doc, "aa00000000000002/aa00000000000011", "content", "Mine");
  // The override is keyed by the inner uid and holds only the field that changed.
  EXPECT_EQ(toJson(nodeOf(edited, "aa00000000000002")["overrides"]),
            R"({"aa00000000000011":{"content":"Mine"}})");
  // The component definition comes back as the same value, so an edit made through the instance
  // never reaches it.
  EXPECT_TRUE(nodeOf(edited, "aa00000000000001").sameAs(nodeOf(doc, "aa00000000000001")));
  // An unknown uid throws Error instead of returning the document unchanged.
  EXPECT_THROW(edits::setProperty(doc, "aa0000000000000z", "x", 1), Error);
}

// A free rectangle with a fractional x, a cell placed by a vertical layout frame, and an ellipse
// with no x or y.
TEST(Edits, MovingChangesOnlyWhatPositionPlaces) {
  Value doc = parse(R"J({"version":"3.0","children":[
    {"uid":"cc00000000000001","type":"rectangle","x":1.5,"y":2},
    {"uid":"cc00000000000002","type":"frame","layout":"vertical","children":[
      {"uid":"cc00000000000021","type":"rectangle","x":0,"y":0}]},
    {"uid":"cc00000000000003","type":"ellipse"}]})J");
  // With WholePixels, 1.5 + 2.2 = 3.7 rounds to 4 and 2 - 1 = 1; the ellipse starts from 0, so 0 +
  // 2.2 rounds to 2.
  Value moved = edits::moveBy(doc, {"cc00000000000001", "cc00000000000021", "cc00000000000003"},
                              2.2, -1, edits::Rounding::WholePixels);
  EXPECT_EQ(nodeOf(moved, "cc00000000000001")["x"].asNumber(), 4);  // round(1.5 + 2.2)
  EXPECT_EQ(nodeOf(moved, "cc00000000000001")["y"].asNumber(), 1);
  // The cell's frame places it by layout, so the frame comes back as the same value.
  EXPECT_TRUE(nodeOf(moved, "cc00000000000002").sameAs(nodeOf(doc, "cc00000000000002")));
  // A layer without a position starts from 0.
  EXPECT_EQ(nodeOf(moved, "cc00000000000003")["x"].asNumber(), 2);
  // With no Rounding argument the sum stays exact: 1.5 + 0.25 = 1.75.
  Value exact = edits::moveBy(doc, {"cc00000000000001"}, 0.25, 0);
  EXPECT_EQ(nodeOf(exact, "cc00000000000001")["x"].asNumber(), 1.75);
  // No movement, no change.
  EXPECT_TRUE(edits::moveBy(doc, {"cc00000000000001"}, 0, 0).sameAs(doc));
}

// Only the ellipse goes. The path to a layer inside the instance and the unknown uid are skipped
// without throwing, which leaves the component and the instance.
TEST(Edits, DeletingLeavesLayersInsideInstances) {
  Value doc = parse(R"J({"version":"3.0","children":[
    {"uid":"dd00000000000001","type":"frame","component":true,"children":[
      {"uid":"dd00000000000011","type":"rectangle"}]},
    {"uid":"dd00000000000002","type":"instance","of":"dd00000000000001"},
    {"uid":"dd00000000000003","type":"ellipse"}]})J");
  Value after = edits::deleteLayers(
      doc, {"dd00000000000003", "dd00000000000002/dd00000000000011", "nothing"});
  // Three children less the ellipse leaves two, and the component frame is still the same value.
  EXPECT_EQ(after["children"].size(), 2u);
  EXPECT_TRUE(after["children"][0].sameAs(doc["children"][0]));
  // deletable agrees with deleteLayers: a layer reached through an instance and an unknown uid
  // cannot be deleted, but the same layer named by its own uid inside the component can.
  EXPECT_FALSE(edits::deletable(doc, "dd00000000000002/dd00000000000011"));
  EXPECT_FALSE(edits::deletable(doc, "nothing"));
  EXPECT_TRUE(edits::deletable(doc, "dd00000000000011"));
}

}  // namespace
}  // namespace vexa
