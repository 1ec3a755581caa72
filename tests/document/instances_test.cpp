/*
 * Exercises how instances are expanded and edited. resolveInstance lays an instance node over the
 * component its "of" names, which is either local or reached through a library alias, and then
 * applies the instance's overrides. setOverride writes override entries back into a document along
 * a layer path, and findByPath walks paths that cross instances. variantSets and chooseVariant
 * group components into variant sets and pick one member, and metadataTypeTag picks a tag for a
 * metadata object. Most tests build on cardDocument, whose nested button instance and slot let one
 * resolve reach every kind of override.
 */
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// A card component holding a title, a nested button instance and a slot.
Value cardDocument() {
  // The card component holds two layers named Title, one inside Header and one directly under
  // card, so name-keyed overrides have a choice to settle. action is itself an instance of btn and
  // carries its own override on btnlabel.
  return json(R"j({"children":[
    {"uid":"btn","type":"frame","name":"Button","component":true,"children":[
      {"uid":"btnlabel","type":"text","name":"Label","content":"OK"}]},
    {"uid":"card","type":"frame","name":"Card","component":true,"width":200,"fill":"#fff","children":[
      {"uid":"head","type":"frame","name":"Header","children":[
        {"uid":"title","type":"text","name":"Title","content":"Card"}]},
      {"uid":"title2","type":"text","name":"Title","content":"Second"},
      {"uid":"action","type":"instance","name":"Action","of":"btn","overrides":{"btnlabel":{"fill":"#111"}}},
      {"uid":"slot","type":"frame","name":"Slot","slot":[]}]},
    {"uid":"screen","type":"frame","children":[
      {"uid":"inst","type":"instance","of":"card","name":"My card","width":320,"x":10}]}]})j");
}

// Builds an instance of card with the given overrides JSON spliced in as text, so each test states
// only the override map.
Value instanceWith(const char* overrides) {
  return json(std::string(R"({"uid":"inst","type":"instance","of":"card","overrides":)") +
              overrides + "}");
}

TEST(ResolveInstance, OverlaysTheInstanceOnItsComponent) {
  Value doc = cardDocument();
  auto resolved = resolveInstance(findNode(doc["children"], "inst")->node, doc, Libraries{});
  ASSERT_TRUE(resolved);
  const Value& node = resolved->node;
  // Only a few fields come from the instance. Its uid becomes "id", and its name, width and x
  // replace the component's, while uid, type and fill stay the component's.
  EXPECT_EQ(node["uid"].asString(), "card");  // the component's, as every field but the listed ones
  EXPECT_EQ(node["id"].asString(), "inst");
  EXPECT_EQ(node["type"].asString(), "frame");
  EXPECT_EQ(node["name"].asString(), "My card");
  EXPECT_EQ(node["width"].asNumber(), 320);
  EXPECT_EQ(node["x"].asNumber(), 10);
  EXPECT_EQ(node["fill"].asString(), "#fff");
  // The component flag and the instance's "of" are dropped, so the result reads as a plain frame.
  EXPECT_FALSE(node.has("component"));
  EXPECT_FALSE(node.has("of"));
  EXPECT_EQ(node["children"].size(), 4u);
  // base keeps the component as it was before the overlay, with its own width of 200.
  EXPECT_EQ(resolved->base["width"].asNumber(), 200);
  EXPECT_TRUE(resolved->document.sameAs(doc));
  // An empty alias marks a component found in the same document.
  EXPECT_EQ(resolved->alias, "");

  Value unnamed = json(R"({"uid":"i2","type":"instance","of":"card"})");
  // When the instance has no name, the component's name "Card" shows through.
  EXPECT_EQ(resolveInstance(unnamed, doc, Libraries{})->node["name"].asString(), "Card");
}

TEST(ResolveInstance, LibraryComponentsAndMissingOnes) {
  Value library = json(
      R"({"children":[],"components":[{"uid":"libbtn","type":"rectangle","name":"Lib button","component":true}]})");
  Libraries libraries{{"ui", library}};
  Value doc = cardDocument();
  auto resolved =
      resolveInstance(json(R"({"uid":"i","type":"instance","of":"ui:libbtn"})"), doc, libraries);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->alias, "ui");
  EXPECT_TRUE(resolved->document.sameAs(library));
  EXPECT_EQ(resolved->node["type"].asString(), "rectangle");
  // The library component has no children, and the resolve adds none.
  EXPECT_FALSE(resolved->node.has("children"));

  // An unknown alias, a uid missing from a known library, a uid missing locally and an empty
  // reference each yield no result rather than an error.
  for (const char* of : {"nope:libbtn", "ui:missing", "missing", ""}) {
    Value instance = Value::object({{"uid", "i"}, {"type", "instance"}, {"of", of}});
    EXPECT_FALSE(resolveInstance(instance, doc, libraries)) << of;
  }
}

TEST(Overrides, ANameKeyChangesOnlyTheFirstMatchInDepthFirstOrder) {
  Value doc = cardDocument();
  auto resolved =
      resolveInstance(instanceWith(R"({"Title":{"content":"Changed"}})"), doc, Libraries{});
  const Value& children = resolved->node["children"];
  // Depth-first order reaches Header's Title before the direct Title child, so only the nested one
  // changes.
  EXPECT_EQ(children[0]["children"][0]["content"].asString(),
            "Changed");  // inside Header, met first
  EXPECT_EQ(children[1]["content"].asString(), "Second");
}

TEST(Overrides, KeysMatchUidsNamesAndAliasPrefixedSegments) {
  Value doc = cardDocument();
  auto children = [&](const char* overrides) {
    return resolveInstance(instanceWith(overrides), doc, Libraries{})->node["children"];
  };
  EXPECT_EQ(children(R"({"title2":{"content":"By uid"}})")[1]["content"].asString(), "By uid");
  // The alias prefix is accepted in a key even with no libraries loaded, and it still matches the
  // local layer title2.
  EXPECT_EQ(children(R"({"ui:title2":{"content":"Alias"}})")[1]["content"].asString(), "Alias");
  // A slash path of names walks from Header down to its Title child.
  EXPECT_EQ(
      children(R"({"Header/Title":{"content":"Path"}})")[0]["children"][0]["content"].asString(),
      "Path");
  // Empty keys and keys that match nothing are ignored.
  Value plain = children(R"({})");
  // These keys must leave the children identical to a resolve with an empty override map.
  EXPECT_EQ(children(R"({"":{"content":"x"},"ghost":{"content":"y"},"head/ghost":{"x":1}})"),
            plain);
}

TEST(Overrides, ASwapWithoutAUidKeepsTheReplacedLayersUid) {
  Value doc = cardDocument();
  auto resolved = resolveInstance(
      instanceWith(
          R"({"title2":{"type":"rectangle","fill":"#f00"},"head":{"type":"frame","uid":"own"}})"),
      doc, Libraries{});
  const Value& children = resolved->node["children"];
  // A "type" in an override makes it a swap. The layer is replaced by the override value and its
  // text content is dropped; the replaced layer's uid is copied in only because the override has
  // none.
  EXPECT_EQ(children[1], json(R"({"type":"rectangle","fill":"#f00","uid":"title2"})"));
  // When the swap brings its own uid, that uid is kept, and Header's children are gone.
  EXPECT_EQ(children[0], json(R"({"type":"frame","uid":"own"})"));
}

TEST(Overrides, APathThroughANestedInstanceBecomesItsOverride) {
  Value doc = cardDocument();
  auto resolved = resolveInstance(
      instanceWith(R"({"action/btnlabel":{"content":"Go"},"Action/Label":{"fill":"#222"}})"), doc,
      Libraries{});
  // Index 2 is the nested Action instance.
  const Value& action = resolved->node["children"][2];
  // Merged with the nested instance's own entry for the same path.
  EXPECT_EQ(action["overrides"],
            json(R"({"btnlabel":{"fill":"#111","content":"Go"},"Label":{"fill":"#222"}})"));
  auto nested = resolveInstance(action, doc, Libraries{});
  EXPECT_EQ(nested->node["children"][0]["content"].asString(), "Go");
  // Both entries hit the button's label: content comes from one and fill "#222" from the other,
  // and that fill replaces "#111".
  EXPECT_EQ(nested->node["children"][0]["fill"].asString(), "#222");

  // A swap replaces an existing entry instead of merging with it.
  auto swapped = resolveInstance(instanceWith(R"({"action/btnlabel":{"type":"icon","icon":"x"}})"),
                                 doc, Libraries{});
  // The new entry has a type, so it replaces the fill-only entry instead of merging with it.
  EXPECT_EQ(swapped->node["children"][2]["overrides"]["btnlabel"],
            json(R"({"type":"icon","icon":"x"})"));
}

TEST(Overrides, SlotsAreFilled) {
  Value doc = cardDocument();
  auto resolved = resolveInstance(
      instanceWith(R"({"slot":{"children":[{"uid":"k","type":"text","content":"In"}]}})"), doc,
      Libraries{});
  const Value& slot = resolved->node["children"][3];
  EXPECT_EQ(slot["children"][0]["content"].asString(), "In");
  // The slot's children come from the override, and its "slot" marker array survives.
  EXPECT_TRUE(slot["slot"].isArray());
}

TEST(SetOverride, WritesIntoTheInstanceUnderTheRestOfThePath) {
  Value doc = cardDocument();
  // The path walks from the root frame screen to the instance inst. The remaining step, title2,
  // becomes the override key.
  Value once = setOverride(doc, "screen/inst/title2", json(R"({"content":"A"})"));
  Value twice = setOverride(once, "screen/inst/title2", json(R"({"fill":"#000"})"));
  Value overrides = findNode(twice["children"], "inst")->node["overrides"];
  // The second write merges into the entry the first write made.
  EXPECT_EQ(overrides["title2"], json(R"({"content":"A","fill":"#000"})"));
  // The path may also start at the instance itself. A value with a type replaces the earlier
  // entry.
  Value swapped = setOverride(twice, "inst/title2", json(R"({"type":"rectangle"})"));
  EXPECT_EQ(findNode(swapped["children"], "inst")->node["overrides"]["title2"],
            json(R"({"type":"rectangle"})"));

  Value nested = setOverride(doc, "screen/inst/action/btnlabel", json(R"({"content":"Go"})"));
  // When the rest of the path crosses the nested instance, the outer instance stores the whole
  // remainder as one key. It is turned into action's own override only at resolve time, as the
  // next lines check.
  EXPECT_EQ(findNode(nested["children"], "inst")->node["overrides"],
            json(R"({"action/btnlabel":{"content":"Go"}})"));
  auto resolved = resolveInstance(findNode(nested["children"], "inst")->node, nested, Libraries{});
  auto action = resolveInstance(resolved->node["children"][2], nested, Libraries{});
  EXPECT_EQ(action->node["children"][0]["content"].asString(), "Go");

  // A path that ends at the instance writes the fields onto the instance node itself, not into its
  // overrides.
  Value itself = setOverride(doc, "screen/inst", json(R"({"width":99})"));
  EXPECT_EQ(findNode(itself["children"], "inst")->node["width"].asNumber(), 99);
  // A path that reaches no instance, or whose first step is not found, throws Error.
  EXPECT_THROW(setOverride(doc, "screen", json(R"({"x":1})")), Error);
  EXPECT_THROW(setOverride(doc, "ghost/inst", json(R"({"x":1})")), Error);
}

TEST(FindByPath, StepsBelowAnInstanceSearchTheResolvedComponent) {
  Value library = json(R"({"components":[{"uid":"lb","type":"frame","component":true,"children":[
    {"uid":"lt","type":"text","content":"lib"}]}]})");
  Libraries libraries{{"ui", library}};
  Value doc = cardDocument();
  // Adds li, an instance of the library component, under screen, then overrides title2 inside
  // inst, so later lookups meet both a library hop and an override.
  doc = insertNode(doc, "screen", json(R"({"uid":"li","type":"instance","of":"ui:lb"})"));
  doc = setOverride(doc, "inst/title2", json(R"({"content":"Over"})"));

  auto title = findByPath(doc, libraries, "screen/inst/title2");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->node["content"].asString(), "Over");
  // The parent is the resolved instance, which carries inst's uid as its id.
  EXPECT_EQ(title->parent["id"].asString(), "inst");  // the resolved instance holds it
  EXPECT_EQ(title->alias, "");

  auto label = findByPath(doc, libraries, "inst/action/btnlabel");
  ASSERT_TRUE(label);
  // The nested action instance is resolved on the way, so its own override on btnlabel shows in
  // the result.
  EXPECT_EQ(label->node["fill"].asString(), "#111");

  auto lib = findByPath(doc, libraries, "li/lt");
  ASSERT_TRUE(lib);
  // The hop into the library component through li sets both the alias and the document to the
  // library.
  EXPECT_EQ(lib->alias, "ui");
  EXPECT_TRUE(lib->document.sameAs(library));
  // An alias-prefixed uid on its own resolves to the library component.
  EXPECT_TRUE(findByPath(doc, libraries, "ui:lb"));
  EXPECT_FALSE(findByPath(doc, libraries, "inst/ghost"));
  EXPECT_FALSE(findByPath(doc, libraries, "ghost"));
}

TEST(Variants, SetsGatherPropertiesInMemberOrder) {
  // v1 to v3 are components in the set Button. x names the same set but has no component flag, so
  // it is left out and "huge" never appears.
  Value doc = json(R"({"children":[
    {"uid":"v1","type":"frame","component":true,"metadata":{"variant":{"set":"Button","props":{"size":"small","primary":true}}}},
    {"uid":"v2","type":"frame","component":true,"metadata":{"variant":{"set":"Button","props":{"size":"large","primary":true}}}},
    {"uid":"v3","type":"frame","component":true,"metadata":{"variant":{"set":"Button","props":{"size":"small","primary":false,"icon":2}}}},
    {"uid":"x","type":"frame","metadata":{"variant":{"set":"Button","props":{"size":"huge"}}}}]})");
  Value lib = json(
      R"({"components":[{"uid":"l1","type":"frame","component":true,"metadata":{"variant":{"set":"Button","props":{}}}}]})");
  // The library component l1 forms a second set, keyed by alias plus set name, even though its
  // props are empty.
  auto sets = variantSets(doc, Libraries{{"ui", lib}});
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].key, "Button");
  EXPECT_EQ(sets[0].members.size(), 3u);
  ASSERT_EQ(sets[0].properties.size(), 3u);
  EXPECT_EQ(sets[0].properties[0].first, "size");
  // Property names follow their first appearance across members, and each property's values keep
  // first-seen order with no duplicates.
  EXPECT_EQ(sets[0].properties[0].second, (std::vector<std::string>{"small", "large"}));
  // Booleans and numbers are gathered as their text: "true", "false" and "2".
  EXPECT_EQ(sets[0].properties[1].second, (std::vector<std::string>{"true", "false"}));
  EXPECT_EQ(sets[0].properties[2].second, (std::vector<std::string>{"2"}));
  EXPECT_EQ(sets[1].key, "ui:Button");
}

TEST(Variants, ChooseTheMemberThatAgreesWithMostCurrentProps) {
  auto member = [](const char* uid, const char* props) {
    return json(std::string(R"({"uid":")") + uid +
                R"(","metadata":{"variant":{"set":"B","props":)" + props + "}}}");
  };
  std::vector<Value> members = {
      member("a", R"({"size":"small","tone":"light","icon":"no"})"),
      member("b", R"({"size":"large","tone":"light","icon":"no"})"),
      member("c", R"({"size":"large","tone":"dark","icon":"yes"})"),
      member("d", R"({"size":"large","tone":"dark","icon":"no"})"),
  };
  Value current = json(R"({"size":"small","tone":"dark","icon":"no"})");
  // Only members whose size is large qualify. Against current tone dark and icon no, b scores 1, c
  // scores 1 and d scores 2, so d wins.
  EXPECT_EQ((*chooseVariant(members, current, "size", "large"))["uid"].asString(), "d");
  // Here b agrees on tone and c on icon, one each, while d agrees on neither. The tie goes to b as
  // the earlier member.
  EXPECT_EQ((*chooseVariant(members, json(R"({"size":"small","tone":"light","icon":"yes"})"),
                            "size", "large"))["uid"]
                .asString(),
            "b");  // b and c tie on one prop each; the earlier wins
  // No member has size medium, so nothing is chosen.
  EXPECT_FALSE(chooseVariant(members, current, "size", "medium"));
  // Numbers and booleans compare as text.
  std::vector<Value> numeric = {member("n1", R"({"count":1})"), member("n2", R"({"count":2})")};
  // Compared as text, only n2 has count "2", so it is chosen even with empty current props.
  EXPECT_EQ((*chooseVariant(numeric, json("{}"), "count", "2"))["uid"].asString(), "n2");
}

TEST(Metadata, TheTagNamesTheFirstMemberSet) {
  struct Case {
    const char* metadata;
    const char* tag;
  } cases[] = {
      {R"({"motion":{"preset":"fade"},"prototype":{"links":[]}})", "vexa.prototype"},
      {R"({"variant":{"set":"B"},"motion":{}})", "vexa.motion"},
      {R"({"comments":[],"lens":{}})", "vexa.comments"},
      {R"({"file":"src/app.tsx","lens":{}})", "source"},
      {R"({"inCode":{"at":1}})", "vexa.code"},
      {R"({"lens":{"deliberate":{}}})", "vexa.lens"},
      {R"({"custom":{"x":1}})", ""},
  };
  // The tag follows a fixed precedence rather than key order. prototype beats motion even when
  // motion is listed first, and variant gives way to motion. A file member maps to "source", and
  // an object with none of the known members gets an empty tag.
  for (const auto& c : cases) EXPECT_EQ(metadataTypeTag(json(c.metadata)), c.tag) << c.metadata;
}

}  // namespace
}  // namespace vexa
