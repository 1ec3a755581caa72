/*
 * Tests layer intake, change preparation and duplicate preparation against one fixture document
 * and one linked library. takeInLayer either throws, and the tests compare the thrown message, or
 * returns the repaired layer with its warnings in a fixed order. prepareChange and
 * prepareDuplicate edit the props object they are given and return warnings. The tests compare
 * that object afterwards to see which keys were removed and which stay untouched. Each test builds
 * its own Fixture, so no state carries over between tests.
 */
#include <string>

#include "checks_test_support.h"

namespace vexa::data_checks {
namespace {

using testing::errorOf;
using testing::joined;
using testing::json;

struct Fixture {
  // The home frame's text holds uid taken000, so intake must not reuse it. The frame "button" (uid
  // bttn0000) is a component, and the rectangle "plain" (uid pane0000) is not. Instances below
  // refer to these by id or by uid.
  Value document = json(R"({
    "version": "3.0",
    "children": [
      {"uid": "screen00", "id": "home", "type": "frame", "name": "Home", "children": [
        {"uid": "taken000", "type": "text", "name": "Taken", "fill": "#000"}
      ]},
      {"uid": "bttn0000", "id": "button", "type": "frame", "name": "Button", "component": true},
      {"uid": "pane0000", "id": "plain", "type": "rectangle", "name": "Plain"}
    ]
  })");
  // One library is linked under the prefix "ds". Its component has id "icon" and uid icon0000, so
  // "ds:icon" and "ds:icon0000" both name it.
  Libraries libraries{{"ds", json(R"({"version": "3.0", "children": [
      {"uid": "icon0000", "id": "icon", "type": "frame", "name": "Icon", "component": true}]})")}};
  // The Context stores a pointer to this Fixture's libraries member, so the Fixture must outlive
  // every Context it returns.
  Context context() const { return Context{document, &libraries}; }
};

TEST(LayerIntake, RefusesWhatCannotBecomeALayer) {
  Fixture f;
  struct Case {
    const char* data;
    const char* error;
  } cases[] = {
      {R"j("frame")j", "Node data must be an object"},
      {R"j([{"type":"frame"}])j", "Node data must be an object"},
      {R"j(null)j", "Node data must be an object"},
      {R"j({"name":"X"})j", "Node data requires a type"},
      {R"j({"type":""})j", "Node data requires a type"},
      {R"j({"type":5})j", "Node data requires a type"},
      {R"j({"type":"button"})j", "Unsupported node type: button"},
      {R"j({"type":"frame","children":[{"type":"text"},{"type":"Frame"}]})j",
       "Unsupported node type: Frame"},
      {R"j({"type":"frame","children":[{"name":"untyped"}]})j", "Node data requires a type"},
      {R"j({"type":"ref","of":"button"})j",
       R"j("ref": old names are not accepted. Use the new names: type "ref" → "instance".)j"},
      {R"j({"type":"instance","name":"B"})j",
       R"j(An instance needs "of": the id of its component)j"},
      {R"j({"type":"frame","children":[{"type":"instance","of":""}]})j",
       R"j(An instance needs "of": the id of its component)j"},
  };
  // Each case must throw exactly its error text; the data is printed on failure.
  for (const auto& c : cases)
    EXPECT_EQ(errorOf([&] { takeInLayer(json(c.data), f.context()); }), c.error) << c.data;
}

TEST(LayerIntake, RepairsChecksAndNormalisesInOrder) {
  Fixture f;
  // The order of warnings is fixed. An unknown property comes first, with a suggested name, then
  // dropped children, then range checks, then the missing name. An unnamed layer is labelled by
  // its type.
  Intake intake = takeInLayer(json(R"({
    "type": "icon", "backgroundColor": "#fff", "weight": 900, "cornerRadius": 4,
    "children": [{"type": "text", "name": "a"}, {"type": "text", "name": "b"}]
  })"),
                              f.context());
  EXPECT_EQ(
      intake.warnings,
      (Warnings{
          R"j("icon": "backgroundColor" is not a Vexa property and was ignored; did you mean "fill"?)j",
          R"j("icon" is a icon, which cannot have children; its 2 children were dropped. Use a frame or group to hold layers.)j",
          R"j("icon" weight: 900 is outside 100..700 (the icon fonts' range); it draws as 700.)j",
          R"j(Node of type "icon" is missing a name.)j"}))
      << joined(intake.warnings);
  const Value& layer = intake.layer;
  EXPECT_TRUE(isWellFormedUid(layer["uid"].asString()));
  EXPECT_EQ(layer["uid"].asString().size(), 16u);
  EXPECT_FALSE(layer.has("children"));
  EXPECT_FALSE(layer.has("backgroundColor"));
  // cornerRadius is removed from the icon without a warning of its own; no warning in the list
  // names it.
  EXPECT_FALSE(layer.has("cornerRadius")) << "icons carry no corner radius";
  EXPECT_EQ(layer["weight"], Value(900)) << "value checks report, they do not change";
}

TEST(LayerIntake, ChildrenOfEveryLevelThatCannotHoldThem) {
  Fixture f;
  // Dropped children are reported at any depth with the full path of names joined by "›". The
  // unnamed group is labelled "group", and a count of 1 reads "child". The instance's empty
  // children array is removed without a warning.
  Intake intake = takeInLayer(json(R"({"type":"frame","name":"Card","children":[
    {"type":"group","children":[{"type":"rectangle","name":"Dot","children":[{"type":"text","name":"x","fill":"#000"}]}]},
    {"type":"instance","name":"Use","of":"button","children":[]}
  ]})"),
                              f.context());
  EXPECT_EQ(
      intake.warnings,
      (Warnings{
          R"j("Card" › "group" › "Dot" is a rectangle, which cannot have children; its 1 child was dropped. Use a frame or group to hold layers.)j"}))
      << joined(intake.warnings);
  EXPECT_FALSE(intake.layer["children"][0]["children"][0].has("children"));
  EXPECT_FALSE(intake.layer["children"][1].has("children"));
}

TEST(LayerIntake, UidsAndReadableIds) {
  Fixture f;
  // An id of 64 characters is accepted and one of 65 is not; both are built in code to get exact
  // lengths.
  std::string longest = "a" + std::string(63, 'b');
  Value data = json(R"({"type":"frame","name":"Top","uid":"mine0000","id":"top-card","children":[
    {"type":"text","name":"Kept","uid":"title","fill":"#000"},
    {"type":"text","name":"Slash","uid":"a/b","fill":"#000","id":"Title"},
    {"type":"text","name":"Taken","uid":"taken000","fill":"#000","id":"1st"},
    {"type":"text","name":"Twice","uid":"title","fill":"#000"},
    {"type":"text","name":"Long","fill":"#000"},
    {"type":"text","name":"Longer","fill":"#000"}
  ]})");
  // with() returns the changed value, so the edited children array is written back into data.
  Array children = data["children"].asArray();
  children[4] = children[4].with("id", Value(longest));
  children[5] = children[5].with("id", Value(longest + "c"));
  data = data.with("children", Value(children));

  Intake intake = takeInLayer(data, f.context());
  const Value& layer = intake.layer;
  // Uid rules: the top layer always gets a fresh uid. A child keeps its given uid only when no
  // other layer in the document or earlier in the same data holds it. Keeping does not depend on
  // form ("title" stays), yet "a/b" is replaced.
  EXPECT_NE(layer["uid"].asString(), "mine0000") << "the new layer always gets a new uid";
  EXPECT_EQ(layer["id"], Value("top-card"));
  const Value& kids = layer["children"];
  EXPECT_EQ(kids[0]["uid"], Value("title")) << "a free given uid is kept, well formed or not";
  EXPECT_NE(kids[1]["uid"], Value("a/b"));
  EXPECT_NE(kids[2]["uid"], Value("taken000")) << "used elsewhere in the document";
  EXPECT_NE(kids[3]["uid"], Value("title")) << "used earlier in the same subtree";
  // Ids must be lower case, must not start with a digit and may be at most 64 characters.
  // Otherwise the id key is removed.
  EXPECT_FALSE(kids[1].has("id")) << "capitals";
  EXPECT_FALSE(kids[2].has("id")) << "starts with a digit";
  EXPECT_EQ(kids[4]["id"], Value(longest)) << "64 characters";
  EXPECT_FALSE(kids[5].has("id")) << "65 characters";
  for (const Value& kid : kids.asArray()) EXPECT_FALSE(kid["uid"].asString().empty());
}

TEST(LayerIntake, ResolvesInstancesOf) {
  Fixture f;
  struct Case {
    const char* data;
    const char* of;  // the stored `of`
    std::vector<std::string> warnings;
  } cases[] = {
      {R"j({"type":"instance","name":"B","of":"button"})j", "bttn0000", {}},
      {R"j({"type":"instance","name":"B","of":"bttn0000"})j", "bttn0000", {}},
      {R"j({"type":"instance","name":"B","of":"plain"})j",
       "pane0000",
       {R"j("B" refers to "Plain" (plain), which is not a component; set component: true on it first, or give it another id.)j"}},
      {R"j({"type":"instance","name":"B","of":"nothing"})j",
       "nothing",
       {"Referenced component nothing does not exist."}},
      {R"j({"type":"instance","name":"B","of":"ds:icon0000"})j", "ds:icon0000", {}},
      {R"j({"type":"instance","name":"B","of":"ds:icon"})j", "ds:icon0000", {}},
      {R"j({"type":"instance","name":"B","of":"ds:gone"})j",
       "ds:gone",
       {"Referenced component ds:gone does not exist."}},
      {R"j({"type":"instance","name":"B","of":"ui:icon0000"})j",
       "ui:icon0000",
       {R"j(Referenced component ui:icon0000: no library is linked as "ui" (linked: ds).)j"}},
  };
  for (const auto& c : cases) {
    Intake intake = takeInLayer(json(c.data), f.context());
    EXPECT_EQ(intake.layer["of"], Value(c.of)) << c.data;
    EXPECT_EQ(intake.warnings, c.warnings) << c.data << joined(intake.warnings);
  }

  // With no libraries at all, the warning for a prefixed target drops the "(linked: …)" list.
  Context noLibraries = f.context();
  noLibraries.libraries = nullptr;
  EXPECT_EQ(
      takeInLayer(json(R"j({"type":"instance","name":"B","of":"ui:x"})j"), noLibraries).warnings,
      (Warnings{R"j(Referenced component ui:x: no library is linked as "ui".)j"}));
}

TEST(LayerIntake, InstancesBelowTheLayerAndComponentsInsideIt) {
  Fixture f;
  // "chip" is a free uid, so it is kept, and the instance beside it resolves to that component
  // within the same incoming data. The nested instance resolves against the fixture document to
  // pane0000, with the not-a-component warning.
  Intake intake = takeInLayer(json(R"({"type":"frame","name":"Page","children":[
    {"type":"frame","name":"Chip","uid":"chip","component":true,"fill":"#eee"},
    {"type":"instance","name":"Chip 1","of":"chip"},
    {"type":"group","children":[{"type":"instance","name":"Deep","of":"plain"}]}
  ]})"),
                              f.context());
  EXPECT_EQ(intake.layer["children"][1]["of"], Value("chip")) << "a component of the same data";
  EXPECT_EQ(intake.layer["children"][2]["children"][0]["of"], Value("pane0000"));
  EXPECT_EQ(
      intake.warnings,
      (Warnings{
          R"j("Deep" refers to "Plain" (plain), which is not a component; set component: true on it first, or give it another id.)j"}))
      << joined(intake.warnings);
}

TEST(ChangeChecks, DropsWhatChangeCannotSetAndChecksTheRest) {
  Fixture f;
  Value layer = json(R"j({"uid":"taken000","type":"text","name":"Taken","fill":"#000","of":"x"})j");
  // "Fill" differs from "fill" only in case, so it is renamed, not dropped. uid, type, of and
  // children are removed with one warning each. The suggested calls quote the path given to
  // prepareChange. Value checks run last and only report: props keeps "big" and "#12".
  Value props = json(
      R"j({"uid":"other000","type":"frame","of":"y","children":[],"Fill":"#12","fontSize":"big"})j");
  Warnings warnings = prepareChange(props, layer, "home/taken", f.context());
  EXPECT_EQ(
      warnings,
      (Warnings{
          R"j("Taken": "Fill" is not a property; used it as "fill".)j",
          "Change cannot set uid; ignored.",
          R"j(Change cannot set type (text → frame); ignored. Use Swap("home/taken", { type: "frame", … }).)j",
          R"j(Change cannot set "of"; ignored. Use SetVariant("home/taken", …) for another variant, or Swap("home/taken", { type: "instance", of: … }).)j",
          "Change cannot set children; use Swap.", R"j("Taken" fontSize: "big" is not a number.)j",
          R"j("Taken" fill: "#12" is not a colour; use #rrggbb, #rrggbbaa, rgb(...), hsl(...) or a colour variable; it draws nothing.)j"}))
      << joined(warnings);
  EXPECT_EQ(props, json(R"j({"fontSize":"big","fill":"#12"})j"));
}

TEST(ChangeChecks, SameValuesPassQuietlyAndTextsNeedNoFillInAChange) {
  Fixture f;
  Value layer = json(R"j({"uid":"taken000","type":"text","name":"Taken"})j");
  // uid and type equal to the layer's own are removed from props with no warning. A text change
  // without a fill gives no missing-fill warning.
  Value props = json(R"j({"uid":"taken000","type":"text","content":"Hello"})j");
  EXPECT_EQ(prepareChange(props, layer, "taken000", f.context()), Warnings{});
  EXPECT_EQ(props, json(R"j({"content":"Hello"})j"));

  // An old property name refuses the whole change by throwing, unlike an unknown or miscased name,
  // which only warns.
  Value refused = json(R"j({"textGrowth":"auto"})j");
  EXPECT_EQ(
      errorOf([&] { prepareChange(refused, layer, "taken000", f.context()); }),
      R"j("Taken": old names are not accepted. Use the new names: "textGrowth" → "textResize".)j");
  Value notAnObject = json("[1]");
  EXPECT_EQ(errorOf([&] { prepareChange(notAnObject, layer, "taken000", f.context()); }),
            "Change requires an object");
}

TEST(DuplicateChecks, OverridesAreRepairedCheckedAndNamed) {
  Fixture f;
  // The source has no name, so its type "rectangle" labels the warnings.
  Value unnamed = json(R"j({"uid":"pane0000","type":"rectangle"})j");
  // backgroundColor is removed from the overrides with a suggestion. opacity 2 is reported as
  // clamped but stays 2 in the overrides. The missing name is reported only because neither the
  // overrides nor the source supply one.
  Value overrides = json(R"j({"backgroundColor":"red","opacity":2})j");
  EXPECT_EQ(
      prepareDuplicate(overrides, unnamed, f.context()),
      (Warnings{
          R"j("rectangle": "backgroundColor" is not a Vexa property and was ignored; did you mean "fill"?)j",
          R"j("rectangle" opacity: 2 is outside 0..1; it is clamped.)j",
          "Copied node is missing a name."}));
  EXPECT_EQ(overrides, json(R"j({"opacity":2})j"));

  Value named = json(R"j({"name":"Copy"})j");
  EXPECT_EQ(prepareDuplicate(named, unnamed, f.context()), Warnings{});
  Value empty = json("{}");
  EXPECT_EQ(prepareDuplicate(empty, json(R"j({"type":"text","name":"T"})j"), f.context()),
            Warnings{});
}

}  // namespace
}  // namespace vexa::data_checks
