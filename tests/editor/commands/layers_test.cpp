// The commands that make, reshape and rearrange layers, the clipboard, the
// variables and snapping: each command from a state and its arguments to the
// document, selection and undo label after it.
#include <gtest/gtest.h>

#include "base/error.h"
#include "document/document.h"
#include "editor/commands/commands.h"
#include "editor/shell/shell.h"

namespace vexa {
namespace {

// Parse failures are reported with the text, but the test goes on with whatever value came back.
Value parse(std::string_view text) {
  JsonParse parsed = parseJson(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error << "\n" << text;
  return parsed.value;
}

// Uids from kScreen: the Home frame with its rectangle and its text, and the column frame with its
// one cell.
const std::string kHome = "ff00000000000001", kRect = "ff00000000000011",
                  kText = "ff00000000000012", kColumn = "ff00000000000002",
                  kCell = "ff00000000000021";

// A free frame (a rectangle, a text) and a column of one 10×10 cell, with a
// colour variable the rectangle uses under a theme axis.
constexpr const char* kScreen = R"J({"version":"3.0",
  "themes":{"mode":["light","dark"]},
  "variables":{"brand":{"type":"color","value":[{"value":"#ff0000"},{"value":"#00ff00","theme":{"mode":"dark"}}]}},
  "children":[
  {"uid":"ff00000000000001","type":"frame","name":"Home","x":0,"y":0,"width":400,"height":300,
   "layout":"none","children":[
    {"uid":"ff00000000000011","type":"rectangle","x":10,"y":20,"width":50,"height":40,"fill":"$brand"},
    {"uid":"ff00000000000012","type":"text","x":100,"y":100,"width":30,"height":20,"content":"Hi"}]},
  {"uid":"ff00000000000002","type":"frame","x":500,"y":0,"layout":"vertical","children":[
    {"uid":"ff00000000000021","type":"rectangle","width":10,"height":10}]}]})J";

struct Run {
  Tab tab;
  commands::Change change;
};

// Fails the case if the id names no command or if the command is disabled for this selection, then
// applies the command to the parsed arguments in a page state.
commands::Change run(const Tab& tab, const char* id, const char* args) {
  commands::State state{tab, "page"};
  const commands::Command* command = commands::find(id);
  EXPECT_NE(command, nullptr) << id;
  EXPECT_TRUE(commands::isEnabled(*command, state)) << id;
  return command->edit(state, parse(args));
}

// Every call parses the document afresh, kScreen unless another is given, so each case starts from
// the same layers.
Tab tabWith(std::vector<std::string> selection, const char* doc = kScreen) {
  Tab tab;
  tab.doc = parse(doc);
  tab.selection = std::move(selection);
  return tab;
}

Value nodeOf(const Value& doc, const std::string& uid) {
  auto found = locateNode(doc, uid);
  return found ? found->found.node : Value();
}

// Returns the parent's uid, "" for a layer at the top of the page (its parent is not an object),
// or "gone" when the uid is not found. Case.parent is compared against these strings.
std::string parentOf(const Value& doc, const std::string& uid) {
  auto found = locateNode(doc, uid);
  if (!found) return "gone";
  return found->found.parent.isObject() ? found->found.parent["uid"].asString() : "";
}

// The layer must exist, because the result of locateNode is dereferenced without a check.
std::size_t indexOf(const Value& doc, const std::string& uid) {
  return locateNode(doc, uid)->found.index;
}

// What a command gives, looked at through a few fields of one layer.
struct Case {
  const char* name;
  // The id passed to commands::find.
  const char* command;
  // The tab's selection before the command runs; many commands act on it.
  std::vector<std::string> selection;
  // The command's arguments as JSON text.
  const char* args;
  // The undo label the Change must carry.
  const char* label;
  // The layer looked at: a uid, or "new" for the one the change selects.
  std::string layer;
  const char* fields;  // JSON: the fields it has after (others may be there too)
  std::string parent;  // where it sits after
};

// In the create-layer cases the drawn size is rounded (40.4 becomes 40). A text placed by a click
// with zero size gets textResize auto, while one dragged 120 wide gets fixed-width. A rising
// line's path goes from the bottom-left (M0 10) to the top-right (L30 0). An ellipse dropped into
// the vertical column is checked only for its size, since the flow places it.
TEST(LayerCommands, EachCommandFromStateAndArgumentsToTheLayerAfter) {
  // Worked resize numbers for the 50×40 rectangle at (10, 20). Bottom-right by 10.4, 5 gives 60.4,
  // rounded to 60, by 45. Top-left by 5, 5 moves the corner to (15, 25) and leaves 45×35. Right by
  // 50 with keepRatio doubles the width to 100, so the height doubles to 80. Right by 10
  // fromCentre grows both sides, so the width is 70 and x is 0. Right by -500 stops at width 1
  // with x still 10.
  Case cases[] = {
      {"drawn at its size, in the frame under it",
       "create-layer",
       {},
       R"({"kind":"rectangle","x":20,"y":30,"width":40.4,"height":10,"parent":"ff00000000000001"})",
       "Add Rectangle",
       "new",
       R"({"type":"rectangle","x":20,"y":30,"width":40,"height":10})",
       kHome},
      {"a frame on the page counts from the page",
       "create-layer",
       {},
       R"({"kind":"frame","x":-50,"y":700,"width":100,"height":100})",
       "Add Frame",
       "new",
       R"({"type":"frame","x":-50,"y":700,"width":100,"height":100,"layout":"none"})",
       ""},
      {"a text clicked grows with its words",
       "create-layer",
       {},
       R"({"kind":"text","x":5,"y":6,"width":0,"height":0,"parent":"ff00000000000001"})",
       "Add Text",
       "new",
       R"({"type":"text","x":5,"y":6,"content":"","textResize":"auto"})",
       kHome},
      {"a text drawn wide wraps at that width",
       "create-layer",
       {},
       R"({"kind":"text","x":5,"y":6,"width":120,"height":40,"parent":"ff00000000000001"})",
       "Add Text",
       "new",
       R"({"type":"text","width":120,"textResize":"fixed-width"})",
       kHome},
      {"a line drawn up to the right rises",
       "create-layer",
       {},
       R"({"kind":"line","x":0,"y":0,"width":30,"height":10,"rising":true})",
       "Add Line",
       "new",
       R"({"type":"path","geometry":"M0 10L30 0","stroke":"#000000ff"})",
       ""},
      {"dropped into a column it joins the flow, without a place of its own",
       "create-layer",
       {},
       R"({"kind":"ellipse","x":501,"y":2,"width":20,"height":20,"parent":"ff00000000000002"})",
       "Add Ellipse",
       "new",
       R"({"type":"ellipse","width":20,"height":20})",
       kColumn},
      {"the bottom-right handle pulls the far corner",
       "resize",
       {kRect},
       R"({"handle":"bottom-right","dx":10.4,"dy":5})",
       "Resize",
       kRect,
       R"({"x":10,"y":20,"width":60,"height":45})",
       kHome},
      {"the top-left handle moves the near corner",
       "resize",
       {kRect},
       R"({"handle":"top-left","dx":5,"dy":5})",
       "Resize",
       kRect,
       R"({"x":15,"y":25,"width":45,"height":35})",
       kHome},
      {"Shift keeps the ratio",
       "resize",
       {kRect},
       R"({"handle":"right","dx":50,"keepRatio":true})",
       "Resize",
       kRect,
       R"({"width":100,"height":80})",
       kHome},
      {"Alt resizes from the centre",
       "resize",
       {kRect},
       R"({"handle":"right","dx":10,"fromCentre":true})",
       "Resize",
       kRect,
       R"({"x":0,"width":70,"height":40})",
       kHome},
      {"past the other side a box stays 1 pixel wide",
       "resize",
       {kRect},
       R"({"handle":"right","dx":-500})",
       "Resize",
       kRect,
       R"({"x":10,"width":1})",
       kHome},
      {"duplicate: a copy above it",
       "duplicate",
       {kRect},
       "{}",
       "Duplicate",
       "new",
       R"({"type":"rectangle","width":50,"height":40,"fill":"$brand"})",
       kHome},
      {"group where it was",
       "group",
       {kRect, kText},
       "{}",
       "Group",
       "new",
       R"({"type":"group"})",
       kHome},
      {"frame the selection at its bounds",
       "frame-selection",
       {kRect, kText},
       "{}",
       "Frame Selection",
       "new",
       R"({"type":"frame","x":10,"y":20,"width":120,"height":100,"layout":"none"})",
       kHome},
      {"align left lines up on the leftmost",
       "align-left",
       {kRect, kText},
       "{}",
       "Align",
       kText,
       R"({"x":10,"y":100})",
       kHome},
      {"align bottom lines up on the lowest",
       "align-bottom",
       {kRect, kText},
       "{}",
       "Align",
       kRect,
       R"({"x":10,"y":80})",
       kHome},
      {"move into the column joins its flow at the index",
       "move-into",
       {kRect},
       R"({"parent":"ff00000000000002","index":0})",
       "Move Layers",
       kRect,
       R"({"type":"rectangle","width":50})",
       kColumn},
      {"hide", "toggle-hidden", {kRect}, "{}", "Hide", kRect, R"({"enabled":false})", kHome},
      {"lock",
       "toggle-locked",
       {kRect},
       "{}",
       "Lock",
       kRect,
       R"({"metadata":{"locked":true}})",
       kHome},
      {"rotate about the centre",
       "rotate",
       {kRect},
       R"({"degrees":90})",
       "Rotate",
       kRect,
       R"({"rotation":90})",
       kHome},
  };
  // Frame-selection and align work from the union of the rectangle (x 10..60, y 20..60) and the
  // text (x 100..130, y 100..120). The frame is placed at (10, 20) with size 120×100. Align-left
  // moves the text to x 10. Align-bottom moves the rectangle so its bottom meets 120, which puts y
  // at 80.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tab tab = tabWith(c.selection);
    commands::Change change = run(tab, c.command, c.args);
    EXPECT_EQ(change.label, c.label);
    std::string uid = c.layer;
    // For a new layer the uid comes from the change's selection, which must hold exactly one
    // layer, and that uid must not already exist in the starting document.
    if (uid == "new") {
      ASSERT_EQ(change.selection.size(), 1u);
      uid = change.selection[0];
      EXPECT_FALSE(locateNode(tab.doc, uid)) << "a new layer has a new uid";
    }
    Value node = nodeOf(change.doc, uid);
    ASSERT_TRUE(node.isObject()) << toJson(change.doc);
    // Only the listed fields are compared, each as JSON text, so other fields on the layer never
    // fail a case.
    const Value fields = parse(c.fields);
    for (const auto& [key, value] : fields.asObject())
      EXPECT_EQ(toJson(node[key]), toJson(value)) << key << " in " << toJson(node);
    // A top-level layer gives "" here, which is what the frame drawn on the page and the line
    // expect.
    EXPECT_EQ(parentOf(change.doc, uid), c.parent);
  }
}

// The column sits at y 0 and its cell is 10 high, so the middle is at 5: y 2 inserts at index 0
// and y 9 at index 1.
TEST(LayerCommands, DrawingInAColumnInsertsWhereThePointerIs) {
  // Above the cell's middle: before it; below: after it.
  for (auto [y, index] : {std::pair{2, 0}, std::pair{9, 1}}) {
    Tab tab = tabWith({});
    // The arguments are built as text so that y can vary; x 505 lies inside the column, which
    // starts at x 500.
    std::string args = R"({"kind":"rectangle","x":505,"width":5,"height":5,"parent":")" + kColumn +
                       R"(","y":)" + std::to_string(y) + "}";
    commands::Change change = run(tab, "create-layer", args.c_str());
    EXPECT_EQ(indexOf(change.doc, change.selection[0]), static_cast<std::size_t>(index)) << y;
    // Inside the layout frame the new layer gets no x, whichever index it lands at.
    EXPECT_FALSE(nodeOf(change.doc, change.selection[0]).has("x"));
  }
}

// A group followed by an ungroup must put the rectangle and the text back under Home with their x
// and y unchanged.
TEST(LayerCommands, GroupingAndUngroupingLeaveLayersWhereTheyAre) {
  Tab tab = tabWith({kRect, kText});
  commands::Change grouped = run(tab, "group", "{}");
  // Copying the tab and swapping in the grouped document and selection feeds the first Change into
  // the second command.
  Tab inGroup = tab;
  inGroup.doc = grouped.doc;
  inGroup.selection = grouped.selection;
  // The group's uid is the only selected item after grouping, and the rectangle now sits inside
  // it.
  EXPECT_EQ(parentOf(grouped.doc, kRect), grouped.selection[0]);
  commands::Change freed = run(inGroup, "ungroup", "{}");
  EXPECT_EQ(freed.label, "Ungroup");
  // Ungroup removes the group layer itself.
  EXPECT_FALSE(locateNode(freed.doc, grouped.selection[0]));
  for (const std::string& uid : {kRect, kText}) {
    Value before = nodeOf(tab.doc, uid), after = nodeOf(freed.doc, uid);
    EXPECT_EQ(after["x"].asNumber(), before["x"].asNumber()) << uid;
    EXPECT_EQ(after["y"].asNumber(), before["y"].asNumber()) << uid;
    EXPECT_EQ(parentOf(freed.doc, uid), kHome);
  }
}

// Home holds the rectangle at index 0 and the text at index 1. With only two siblings, forward and
// to-front both land at 1, and backward and to-back both land at 0.
TEST(LayerCommands, OrderMovesAmongSiblings) {
  struct {
    const char* id;
    std::string layer;
    std::size_t index;
  } cases[] = {{"bring-forward", kRect, 1},
               {"send-backward", kText, 0},
               {"bring-to-front", kRect, 1},
               {"send-to-back", kRect, 0}};
  for (const auto& c : cases) {
    commands::Change change = run(tabWith({c.layer}), c.id, "{}");
    EXPECT_EQ(indexOf(change.doc, c.layer), c.index) << c.id;
  }
}

// select-children picks Home's two children in document order, and select-parent from both
// children collapses to their one shared parent.
TEST(LayerCommands, SelectChildrenAndParent) {
  commands::Change in = run(tabWith({kHome}), "select-children", "{}");
  EXPECT_EQ(in.selection, (std::vector<std::string>{kRect, kText}));
  // Selection commands leave the document as it was, either as the same value or as an equal one.
  EXPECT_TRUE(in.doc.sameAs(tabWith({}).doc) || in.doc == tabWith({}).doc);
  commands::Change out = run(tabWith({kRect, kText}), "select-parent", "{}");
  EXPECT_EQ(out.selection, (std::vector<std::string>{kHome}));
  Tab leaf = tabWith({kRect});
  // A rectangle has no children, so select-children is disabled for it.
  EXPECT_FALSE(commands::isEnabled(*commands::find("select-children"), {leaf, "page"}));
}

// The outer rectangles stay put. The span 0..110 less three widths of 10 leaves 80, so each gap is
// 40 and the middle rectangle moves from x 14 to 10 + 40 = 50.
TEST(LayerCommands, DistributeSpacesThreeEvenly) {
  constexpr const char* row = R"({"version":"3.0","children":[
    {"uid":"aa00000000000001","type":"rectangle","x":0,"y":0,"width":10,"height":10},
    {"uid":"aa00000000000002","type":"rectangle","x":14,"y":0,"width":10,"height":10},
    {"uid":"aa00000000000003","type":"rectangle","x":100,"y":0,"width":10,"height":10}]})";
  Tab tab = tabWith({"aa00000000000001", "aa00000000000002", "aa00000000000003"}, row);
  commands::Change change = run(tab, "distribute-horizontal", "{}");
  EXPECT_EQ(nodeOf(change.doc, "aa00000000000002")["x"].asNumber(), 50);
  EXPECT_EQ(change.label, "Distribute");
  Tab two = tabWith({"aa00000000000001", "aa00000000000002"}, row);
  // Two selected layers are not enough to enable distribution.
  EXPECT_FALSE(commands::isEnabled(*commands::find("distribute-horizontal"), {two, "page"}));
}

// Clipboard text from copyLayers, pasted elsewhere, must give a new uid, keep the $brand fill,
// place the layer at the given point, and carry the brand variable across unchanged.
TEST(Clipboard, CopiedLayersPasteWithFreshUidsAndTheirVariables) {
  Tab from = tabWith({kRect});
  std::string text = edits::copyLayers(from.doc, {kRect}, "", {});
  // Into an empty document: the variable it uses and the theme come along.
  Tab to = tabWith({}, R"({"version":"3.0","children":[]})");
  // The paste arguments carry the clipboard text and a drop point.
  std::string args = toJson(Value::object({{"text", text}, {"x", 300}, {"y", 200}}));
  commands::Change pasted = run(to, "paste-layers", args.c_str());
  ASSERT_EQ(pasted.selection.size(), 1u);
  EXPECT_NE(pasted.selection[0], kRect);
  Value node = nodeOf(pasted.doc, pasted.selection[0]);
  EXPECT_EQ(node["fill"].asString(), "$brand");
  EXPECT_EQ(node["x"].asNumber(), 300);
  EXPECT_EQ(node["y"].asNumber(), 200);
  EXPECT_EQ(toJson(pasted.doc["variables"]["brand"]), toJson(from.doc["variables"]["brand"]));
  EXPECT_EQ(pasted.label, "Paste");
  // Into the same document twice: two more layers, the variable once.
  Tab same = tabWith({});
  // The source document already has brand, so after pasting without a drop point variables still
  // holds one entry.
  commands::Change again =
      run(same, "paste-layers", toJson(Value::object({{"text", text}})).c_str());
  EXPECT_EQ(again.doc["variables"].size(), 1u);
}

TEST(Clipboard, WhatIsNotLayersIsRefusedWithItsReason) {
  // The payload has kPasteLimit + 1 layers, since i runs from 0 to the limit inclusive, so it is
  // one over the limit. Each layer's uid is ab followed by i as 14 hex digits.
  std::string many = R"({"vexa":"layers","version":1,"layers":[)";
  for (std::size_t i = 0; i <= edits::kPasteLimit; ++i)
    many += std::string(i ? "," : "") + R"({"type":"rectangle","uid":"ab)" + [&] {
      char hex[15];
      // %014zx zero-pads i to 14 hex digits, and the 15-byte buffer holds those digits plus the
      // terminator.
      std::snprintf(hex, sizeof hex, "%014zx", i);
      return std::string(hex);
    }() + R"("})";
  many += "]}";
  // Each case pairs clipboard text with a phrase the Error must contain: plain text, JSON with no
  // vexa marker, a marked payload with an empty list, and the oversized payload.
  struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"Hello there", "holds no Vexa layers"},
      {R"({"layers":[{"type":"rectangle"}]})", "holds no Vexa layers"},
      {R"({"vexa":"layers","layers":[]})", "holds no Vexa layers"},
      {many, "more than 5000 layers"},
  };
  for (const auto& c : cases) {
    Tab tab = tabWith({});
    commands::State state{tab, "page"};
    std::string args = toJson(Value::object({{"text", c.text}}));
    // If the edit returns instead of throwing, the case fails; if it throws, its message must
    // contain the reason.
    try {
      commands::find("paste-layers")->edit(state, parse(args));
      ADD_FAILURE() << "pasted " << c.text.substr(0, 60);
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

// Every command here runs on the same starting tab, so each result is checked against kScreen
// rather than the step before it.
TEST(VariableCommands, AddRenameSetAndDelete) {
  Tab tab = tabWith({});
  commands::Change added = run(tab, "add-variable", R"({"name":"gap","type":"number","value":8})");
  EXPECT_EQ(added.doc["variables"]["gap"]["value"].asNumber(), 8);
  EXPECT_EQ(added.label, "Add Variable");
  // Renaming also rewrites references, so the rectangle's $brand fill becomes $accent.
  commands::Change renamed = run(tab, "rename-variable", R"({"name":"brand","to":"accent"})");
  EXPECT_FALSE(renamed.doc["variables"].has("brand"));
  EXPECT_EQ(nodeOf(renamed.doc, kRect)["fill"].asString(), "$accent");
  // The entry whose theme matches is replaced and the entries keep their order, as the expected
  // JSON shows.
  commands::Change dark =
      run(tab, "set-variable", R"({"name":"brand","value":"#0000ff","theme":{"mode":"dark"}})");
  // The dark value changes; the default stays.
  EXPECT_EQ(toJson(dark.doc["variables"]["brand"]["value"]),
            R"([{"value":"#ff0000"},{"value":"#0000ff","theme":{"mode":"dark"}}])");
  commands::Change deleted = run(tab, "delete-variable", R"({"name":"brand"})");
  EXPECT_FALSE(deleted.doc["variables"].has("brand"));
  // Once the variable is deleted, the rectangle's fill no longer refers to it; the test does not
  // pin down what the fill becomes.
  EXPECT_NE(nodeOf(deleted.doc, kRect)["fill"].asString(), "$brand");
  // add-variable throws Error for a name already in use, for an unknown type word, and for an
  // empty name.
  for (const char* bad : {R"({"name":"brand","type":"color"})", R"({"name":"x","type":"colour"})",
                          R"({"name":"","type":"number"})"}) {
    commands::State state{tab, "page"};
    EXPECT_THROW(commands::find("add-variable")->edit(state, parse(bad)), Error) << bad;
  }
}

TEST(Snapping, EdgesCentresAndEqualGapsInWholePixels) {
  using edits::Rect;
  // Rects are x, y, width, height: two boxes along the top spanning x 0..100 and 200..300, which
  // leaves a gap of 100 between them, and 5 is the snap distance.
  std::vector<Rect> others = {{0, 0, 100, 50}, {200, 0, 100, 50}};
  struct {
    const char* name;
    Rect moving;
    double dx, dy;
  } cases[] = {
      {"left edge to a left edge", {203, 100, 40, 40}, -3, 0},
      {"centre to a centre (x 50), top to a bottom", {28, 52, 44, 20}, 0, -2},
      {"too far to snap", {120, 120, 20, 20}, 0, 0},
      {"the same gap as the neighbours have (100)", {397, 0, 50, 50}, 3, 0},
      {"a half pixel short snaps to a whole one", {0.4, 200, 10, 10}, 0, 0},
  };
  for (const auto& c : cases) {
    // Worked cases: a left edge at 203 snaps to 200, giving dx -3. A centre at 28 + 22 = 50 meets
    // the first box's centre, and a top at 52 meets its bottom at 50, giving dy -2. A box at 397
    // is 97 from the second box, so it snaps to a gap of 100 with dx 3. A box at 120 is at least
    // 20 from every edge, so nothing snaps. A left edge of 0.4 gives dx 0.
    edits::Snap snap = edits::snapBox(c.moving, others, 5);
    EXPECT_EQ(snap.dx, c.dx) << c.name;
    EXPECT_EQ(snap.dy, c.dy) << c.name;
  }
  // A snap that moves the box also reports guides to draw.
  EXPECT_FALSE(edits::snapBox({203, 100, 40, 40}, others, 5).guides.empty());
}

}  // namespace
}  // namespace vexa
