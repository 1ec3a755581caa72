/*
 * Tests a SceneSync object that pushes a normalized document into a render::Renderer, checking
 * which edits rebuild the whole scene, which update only some root layers, and which send nothing.
 * Each test builds a fresh Renderer and hands it to SceneSync. It syncs once to build the scene,
 * then edits the document and compares the Renderer's roots before and after with sameAs, to see
 * which roots were kept as the same objects. tenScreens gives a fixed layout of variables, inputOf
 * wraps a document with an empty theme, and withVariable replaces one color variable.
 */
#include <gtest/gtest.h>

#include "editor/shell/canvas/scene_sync.h"

namespace vexa::canvas {
namespace {

// Parses fixture JSON and records a non-fatal failure with the parser's error text if parsing
// fails; the value is returned either way.
Value json(const std::string& text) {
  auto p = parseJson(text);
  EXPECT_TRUE(p.ok()) << p.error;
  return p.value;
}

// Ten screens; six (1..6) use $accent, screen 0 alone uses $brand.
Value tenScreens() {
  // Builds the ten frames as one comma-joined JSON list; each frame is 100 wide and placed at x =
  // i * 120, so screen 3 sits at x = 360.
  std::string children;
  for (int i = 0; i < 10; ++i) {
    // i = 0 gets $brand, i = 1..6 get $accent and i = 7..9 get a plain color, so $accent reaches
    // six of the ten roots and $brand reaches one.
    std::string fill = i == 0 ? "$brand" : i < 7 ? "$accent" : "#ffffff";
    // A comma goes before every entry except the first, which keeps the array valid.
    if (i) children += ",";
    // The uids are zero-padded to eight characters, such as s0000007, and the tests below address
    // screens by these names.
    children += R"({"uid":"s000000)" + std::to_string(i) +
                R"(","type":"frame","width":100,"height":100,"x":)" + std::to_string(i * 120) +
                R"(,"fill":")" + fill + R"("})";
  }
  // alias names $accent, so changing accent also changes alias; ChangedVariablesFollowMentions
  // relies on this.
  return normalizeDocument(json(R"({"variables":{"brand":{"type":"color","value":"#ff0000"},
      "accent":{"type":"color","value":"#00ff00"},"alias":{"type":"color","value":"$accent"}},"children":[)" +
                                children + "]}"));
}

SyncInput inputOf(const Value& doc) {
  SyncInput in;
  in.document = doc;
  // The theme is an empty object; later tests set a non-empty theme to force a full rebuild.
  in.theme = Value(Object{});
  return in;
}

// Returns a copy of doc in which the variables object has name set to a color variable; the other
// variables are kept.
Value withVariable(const Value& doc, const std::string& name, const std::string& color) {
  return doc.with("variables", doc["variables"].with(
                                   name, Value::object({{"type", "color"}, {"value", color}})));
}

TEST(SceneSync, FirstSyncBuildsEverythingAndAnUnchangedDocumentSendsNothing) {
  render::Renderer r;
  SceneSync sync(r);
  Value doc = tenScreens();
  // The first sync has no earlier document to compare with, so it rebuilds; screen 0 resolves
  // $brand to #ff0000.
  EXPECT_EQ(sync.sync(inputOf(doc)), SceneSync::Action::Rebuilt);
  EXPECT_EQ(r.rootCount(), 10u);
  EXPECT_EQ(r.roots()[0]["fills"][0]["color"].asString(), "#ff0000");
  // Syncing the same document again reports Nothing, so no scene work is done.
  EXPECT_EQ(sync.sync(inputOf(doc)), SceneSync::Action::Nothing);
}

TEST(SceneSync, AVariableUsedByOneScreenRebuildsOnlyThatRoot) {
  render::Renderer r;
  SceneSync sync(r);
  Value doc = tenScreens();
  sync.sync(inputOf(doc));
  // Snapshot of the root handles, used to compare object identity after the edit.
  auto before = r.roots();
  Value edited = withVariable(doc, "brand", "#0000ff");
  // brand is used by one root of ten, so only that root is rebuilt and the action is Updated.
  EXPECT_EQ(sync.sync(inputOf(edited)), SceneSync::Action::Updated);
  auto after = r.roots();
  EXPECT_EQ(after[0]["fills"][0]["color"].asString(), "#0000ff");
  EXPECT_FALSE(after[0].sameAs(before[0]));
  // Roots 1..9 must be the very same objects, not equal copies.
  for (int i = 1; i < 10; ++i) EXPECT_TRUE(after[i].sameAs(before[i])) << i;
}

TEST(SceneSync, AVariableUsedByMoreThanHalfRebuildsTheWholeScene) {
  render::Renderer r;
  SceneSync sync(r);
  Value doc = tenScreens();
  sync.sync(inputOf(doc));
  auto before = r.roots();
  // accent is used by roots 1..6, six of ten, which is more than half, so the whole scene is
  // rebuilt instead of patched.
  EXPECT_EQ(sync.sync(inputOf(withVariable(doc, "accent", "#123456"))), SceneSync::Action::Rebuilt);
  auto after = r.roots();
  // After a full rebuild every root is a new object, including the roots that never used accent.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(after[i].sameAs(before[i])) << i;
}

TEST(SceneSync, ChangedVariablesFollowMentions) {
  Value doc = tenScreens();
  // changedVariables compares the variables of the two documents; alias names $accent, so it
  // counts as changed together with accent.
  auto changed = SceneSync::changedVariables(doc, withVariable(doc, "accent", "#000000"));
  EXPECT_EQ(changed, (std::set<std::string>{"accent", "alias"}));
  // Identical documents yield an empty set.
  EXPECT_TRUE(SceneSync::changedVariables(doc, doc).empty());
}

TEST(SceneSync, EditedLayersAreRebuiltAndTheRestKept) {
  render::Renderer r;
  SceneSync sync(r);
  Value doc = tenScreens();
  sync.sync(inputOf(doc));
  auto before = r.roots();
  // Moving one screen changes only that root.
  Value moved = updateNode(doc, "s0000007", json(R"({"x":5000})"));
  EXPECT_EQ(sync.sync(inputOf(moved)), SceneSync::Action::Updated);
  auto after = r.roots();
  EXPECT_EQ(after[7]["x"].asNumber(), 5000);
  // An untouched neighbour keeps its identity.
  EXPECT_TRUE(after[6].sameAs(before[6]));
  // Removing a screen keeps the others in order.
  Value removed = removeNode(moved, "s0000003");
  // A removal is still an update, not a rebuild.
  EXPECT_EQ(sync.sync(inputOf(removed)), SceneSync::Action::Updated);
  EXPECT_EQ(r.rootCount(), 9u);
  // Once s0000003 is removed, index 3 holds s0000004, so the roots shift down and leave no gap.
  EXPECT_EQ(r.roots()[3]["uid"].asString(), "s0000004");
  // A theme change rebuilds fully.
  SyncInput themed = inputOf(removed);
  themed.theme = Value::object({{"mode", "dark"}});
  // Only the theme differs from the previous sync, and that alone gives a full rebuild.
  EXPECT_EQ(sync.sync(themed), SceneSync::Action::Rebuilt);
}

TEST(SceneSync, AnEditedComponentRebuildsTheScreensThatUseIt) {
  render::Renderer r;
  SceneSync sync(r);
  // Screen s0000001 holds an instance of component c0000001; screen s0000002 does not use it.
  Value doc = normalizeDocument(json(R"({"components":[
      {"uid":"c0000001","type":"frame","component":true,"width":50,"height":50,"fill":"#ff0000"}],"children":[
      {"uid":"s0000001","type":"frame","width":100,"height":100,"children":[{"uid":"i0000001","type":"instance","of":"c0000001"}]},
      {"uid":"s0000002","type":"frame","x":200,"width":100,"height":100}]})"));
  sync.sync(inputOf(doc));
  auto before = r.roots();
  Value edited =
      doc.with("components", Value::array({doc["components"][0].with("fill", "#00ff00")}));
  EXPECT_EQ(sync.sync(inputOf(edited)), SceneSync::Action::Updated);
  auto after = r.roots();
  // The instance inside screen 0 picks up the new fill of its component.
  EXPECT_EQ(after[0]["children"][0]["fills"][0]["color"].asString(), "#00ff00");
  // The screen without the instance is kept as the same object.
  EXPECT_TRUE(after[1].sameAs(before[1]));
}

TEST(SceneSync, AnEmptyRendererIsRebuiltBeforeAPaintWithItsLogLine) {
  render::Renderer r;
  std::vector<std::string> log;
  SceneSync sync(r, [&](const std::string& m) { log.push_back(m); });
  sync.sync(inputOf(tenScreens()));
  // Empties the renderer's scene without SceneSync's knowledge, to simulate a lost scene.
  r.setScene({});
  // checkBeforePaint returns true when it had to rebuild.
  EXPECT_TRUE(sync.checkBeforePaint());
  EXPECT_EQ(r.rootCount(), 10u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "renderer was empty before a paint, rebuilding");
  // consoleLine and hostLogLine put different prefixes on the same message.
  EXPECT_EQ(consoleLine(log[0]), "Vexa canvas: renderer was empty before a paint, rebuilding");
  EXPECT_EQ(hostLogLine(log[0]), "canvas: renderer was empty before a paint, rebuilding");
  // With the scene restored, a second check does nothing and returns false.
  EXPECT_FALSE(sync.checkBeforePaint());
}

TEST(SceneSync, AFailedUpdateRebuildsWithItsLogLine) {
  render::Renderer r;
  std::vector<std::string> log;
  SceneSync sync(r, [&](const std::string& m) { log.push_back(m); });
  Value doc = tenScreens();
  sync.sync(inputOf(doc));
  // Someone else shrank the renderer's scene: kept indexes no longer exist.
  r.setScene({r.roots()[0]});
  EXPECT_EQ(sync.sync(inputOf(updateNode(doc, "s0000009", json(R"({"x":1})")))),
            SceneSync::Action::Rebuilt);
  ASSERT_FALSE(log.empty());
  // rfind at position 0 checks that the message starts with this prefix; the rest of the line is
  // the failure detail.
  EXPECT_EQ(log[0].rfind("scene update failed, rebuilding: ", 0), 0u) << log[0];
  // The fallback rebuild brings back all ten roots.
  EXPECT_EQ(r.rootCount(), 10u);
}

TEST(SceneSync, ThemedVariablesResolveUnderTheActiveTheme) {
  render::Renderer r;
  SceneSync sync(r);
  // bg has a default value and a value for the dark mode; the second screen forces the dark theme
  // on itself.
  Value doc = normalizeDocument(
      json(R"({"themes":{"mode":["light","dark"]},"variables":{"bg":{"type":"color",
      "value":[{"value":"#ffffff"},{"value":"#000000","theme":{"mode":"dark"}}]}},"children":[
      {"uid":"s0000001","type":"frame","width":10,"height":10,"fill":"$bg"},
      {"uid":"s0000002","type":"frame","width":10,"height":10,"fill":"$bg","theme":{"mode":"dark"}}]})"));
  sync.sync(inputOf(doc));
  EXPECT_EQ(r.roots()[0]["fills"][0]["color"].asString(), "#ffffff");
  EXPECT_EQ(r.roots()[1]["fills"][0]["color"].asString(), "#000000");  // forced theme
  SyncInput dark = inputOf(doc);
  dark.theme = Value::object({{"mode", "dark"}});
  // Switches the active theme of the whole document to dark.
  sync.sync(dark);
  // Screen 0 now resolves bg under the active dark theme.
  EXPECT_EQ(r.roots()[0]["fills"][0]["color"].asString(), "#000000");
}

}  // namespace
}  // namespace vexa::canvas
