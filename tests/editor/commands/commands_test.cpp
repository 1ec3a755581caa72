/*
 * Checks the editor's command table, in which each command's edit maps a tab's document, selection
 * and JSON arguments to a new document, selection and undo label, and isEnabled decides from that
 * state whether the command can run. On an Editor, dispatch commits a successful edit as one named
 * undo step, reports disabled, unknown or window-run commands by returning false, and shows
 * refusals as a toast. A Gesture applies each update as the whole change since its start and
 * commits the series as a single step. Another commit in the middle of a gesture stops it.
 */
#include "editor/commands/commands.h"

#include <gtest/gtest.h>

#include <set>

#include "../shell/shell_test_support.h"
#include "document/document.h"

namespace vexa {
namespace {

using test::ShellWorld;

// The parsed value is returned as it is, without normalizing the document.
Value parse(std::string_view text) {
  JsonParse parsed = parseJson(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error << "\n" << text;
  return parsed.value;
}

// A screen holding a free frame (a rectangle and a text with runs) and a
// column with a child placed by its layout.
constexpr const char* kScreen = R"J({"version":"3.0","children":[
  {"uid":"ff00000000000001","type":"frame","name":"Home","x":0,"y":0,"width":400,"height":300,
   "layout":"none","children":[
    {"uid":"ff00000000000011","type":"rectangle","x":10,"y":20,"width":50,"height":40,"opacity":0.5},
    {"uid":"ff00000000000012","type":"text","x":5,"y":5,"content":"Hi you",
     "spans":[{"text":"Hi "},{"text":"you"}]}]},
  {"uid":"ff00000000000002","type":"frame","x":500,"y":0,"layout":"vertical","children":[
    {"uid":"ff00000000000021","type":"rectangle","width":10,"height":10}]}]})J";

// What a command changes, as the members of one layer after it.
struct Row {
  const char* command;
  std::vector<std::string> selection;
  const char* args;        // JSON
  std::string layer;       // the layer looked at afterwards
  // A null layerAfter means the layer must still exist but have no "name" member.
  const char* layerAfter;  // JSON of the layer after, or "gone"
  std::vector<std::string> selectionAfter;
  const char* label;
};

TEST(CommandTable, EachEditFromStateAndArgumentsToDocumentSelectionAndLabel) {
  const std::string rect = "ff00000000000011", text = "ff00000000000012", home = "ff00000000000001";
  // Reading the rows: nudge-right adds 1 to x and nudge-up-10 subtracts 10 from y. The move of
  // (3.4, -2.6) lands on whole numbers, 13.4 to 13 and 17.4 to 17. Opacity 7 is clamped to 1 and
  // width -5 to 0. Setting content drops the text's spans.
  Row rows[] = {
      {"delete", {rect}, "{}", rect, "gone", {}, "Delete"},
      {"nudge-right",
       {rect},
       "{}",
       rect,
       R"({"uid":"ff00000000000011","type":"rectangle","x":11,"y":20,"width":50,"height":40,"opacity":0.5})",
       {rect},
       "Nudge"},
      {"nudge-up-10",
       {rect},
       "{}",
       rect,
       R"({"uid":"ff00000000000011","type":"rectangle","x":10,"y":10,"width":50,"height":40,"opacity":0.5})",
       {rect},
       "Nudge"},
      {"move",
       {rect},
       R"({"dx":3.4,"dy":-2.6})",
       rect,
       R"({"uid":"ff00000000000011","type":"rectangle","x":13,"y":17,"width":50,"height":40,"opacity":0.5})",
       {rect},
       "Move"},
      {"set-property",
       {rect},
       R"({"key":"opacity","value":7})",
       rect,
       R"({"uid":"ff00000000000011","type":"rectangle","x":10,"y":20,"width":50,"height":40,"opacity":1})",
       {rect},
       "Change opacity"},
      {"set-property",
       {rect},
       R"({"key":"width","value":-5})",
       rect,
       R"({"uid":"ff00000000000011","type":"rectangle","x":10,"y":20,"width":0,"height":40,"opacity":0.5})",
       {rect},
       "Change width"},
      {"set-property",
       {rect},
       R"({"key":"cornerRadius","value":8})",
       rect,
       R"({"uid":"ff00000000000011","type":"rectangle","x":10,"y":20,"width":50,"height":40,"opacity":0.5,"cornerRadius":8})",
       {rect},
       "Change corner radius"},
      {"set-property",
       {text},
       R"({"key":"content","value":"Bye"})",
       text,
       R"({"uid":"ff00000000000012","type":"text","x":5,"y":5,"content":"Bye"})",
       {text},
       "Change content"},
      // The layers named, not the selection; an empty name removes it.
      {"set-property",
       {rect},
       R"({"key":"name","value":"","layers":["ff00000000000001"]})",
       home,
       nullptr,
       {rect},
       "Rename"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.args);
    // Every row starts from a fresh tab, so no row's edit affects the next.
    Tab tab;
    tab.doc = parse(kScreen);
    tab.selection = row.selection;
    commands::State state{tab, "page"};
    const commands::Command* command = commands::find(row.command);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(commands::isEnabled(*command, state));
    // edit returns a Change without touching the tab, so tab.doc is still the original to compare
    // against below.
    commands::Change change = command->edit(state, parse(row.args));
    auto found = locateNode(change.doc, row.layer);
    if (!row.layerAfter) {
      ASSERT_TRUE(found);
      EXPECT_FALSE(found->found.node.has("name"));
    } else if (row.layerAfter == std::string("gone")) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(toJson(found->found.node), toJson(parse(row.layerAfter)));
    }
    EXPECT_EQ(change.selection, row.selectionAfter);
    EXPECT_EQ(change.label, row.label);
    // Nothing else of the document changed.
    EXPECT_TRUE(change.doc["children"][1].sameAs(tab.doc["children"][1]));
  }
}

// Deleting needs a selection, and a path-style uid (parent/child) marks a layer inside an
// instance, which cannot be deleted. A nudge is disabled when only a layout-placed child is
// selected, but enabled once a free layer is selected with it.
TEST(CommandTable, WhenCommandsAreEnabled) {
  Tab tab;
  tab.doc = parse(kScreen);
  struct Case {
    const char* command;
    std::vector<std::string> selection;
    bool enabled;
  } cases[] = {
      {"delete", {}, false},
      {"delete", {"ff00000000000011"}, true},
      {"delete", {"ff00000000000002/ff00000000000021"}, false},  // inside an instance
      {"nudge-left", {"ff00000000000021"}, false},               // placed by automatic layout
      {"nudge-left", {"ff00000000000021", "ff00000000000011"}, true},
      {"move", {}, false},
      {"undo", {}, false},
      {"redo", {}, false},
      {"reopen-tab", {}, false},
      {"new", {}, true},
  };
  for (const auto& c : cases) {
    tab.selection = c.selection;
    commands::State state{tab, "page"};
    EXPECT_EQ(commands::isEnabled(*commands::find(c.command), state), c.enabled)
        << c.command << " with " << c.selection.size() << " selected";
  }
  // A single past entry is enough to enable undo.
  tab.past.push_back({tab.doc, {}, "Move"});
  EXPECT_TRUE(commands::isEnabled(*commands::find("undo"), commands::State{tab, "page"}));
  commands::State closed{tab, "page", {}, 2, 1};
  EXPECT_TRUE(commands::isEnabled(*commands::find("reopen-tab"), closed));
}

// Ids must be unique, labels must not be empty, a row may not have both edit and run, and no key
// may belong to two commands. tooltip adds the command's keys in parentheses when it has any.
TEST(CommandTable, RowsAreNamedOnceWithKeysPeopleRead) {
  std::set<std::string> ids, keys;
  for (const commands::Command& command : commands::table()) {
    EXPECT_TRUE(ids.insert(command.id).second) << "two rows named " << command.id;
    EXPECT_FALSE(command.label.empty()) << command.id;
    EXPECT_FALSE(command.edit && command.run) << command.id << " does two things";
    for (const std::string& key : command.keys)
      EXPECT_TRUE(keys.insert(key).second) << key << " runs two commands";
  }
  EXPECT_EQ(commands::tooltip(*commands::find("redo")), "Redo (Ctrl+Shift+Z)");
  EXPECT_EQ(commands::tooltip(*commands::find("move")), "Move");
}

// --- Dispatching on the editor ----------------------------------------------

struct Dispatching : ::testing::Test {
  // SetUp opens kScreen as the active document before each test.
  ShellWorld w;
  Editor& editor() { return *w.editor; }
  void SetUp() override {
    editor().openDocument({parse(kScreen), std::nullopt, nullptr, false, "Design"});
  }
  // Returns -1 when the layer has no x; the layer itself must exist.
  double xOf(const std::string& uid) {
    return locateNode(editor().active().doc, uid)->found.node["x"].asNumber(-1);
  }
};

// Two nudges move x from 10 to 12 as two undo steps labelled Nudge. Deleting clears the selection.
TEST_F(Dispatching, AnEditIsOneNamedUndoStep) {
  editor().select({"ff00000000000011"});
  EXPECT_TRUE(commands::dispatch(editor(), "nudge-right"));
  EXPECT_TRUE(commands::dispatch(editor(), "nudge-right"));
  EXPECT_EQ(xOf("ff00000000000011"), 12);
  EXPECT_EQ(editor().active().past.size(), 2u);
  EXPECT_EQ(editor().undoLabel(), "Nudge");
  EXPECT_TRUE(commands::dispatch(editor(), "delete"));
  EXPECT_EQ(editor().undoLabel(), "Delete");
  EXPECT_TRUE(editor().active().selection.empty());
  EXPECT_TRUE(commands::dispatch(editor(), "undo"));
  // Undo brings the layer and the selection it was deleted with back.
  EXPECT_EQ(editor().active().selection, std::vector<std::string>{"ff00000000000011"});
  EXPECT_EQ(editor().redoLabel(), "Delete");
  // Disabled commands and commands the window carries out do nothing here.
  editor().select({});
  std::uint64_t version = editor().active().version;
  EXPECT_FALSE(commands::dispatch(editor(), "delete"));
  EXPECT_FALSE(commands::dispatch(editor(), "zoom-in"));
  EXPECT_FALSE(commands::dispatch(editor(), "no-such-command"));
  EXPECT_EQ(editor().active().version, version);
}

// Setting opacity to its current value, 0.5, counts as handled, but it adds no undo step and
// leaves the tab clean.
TEST_F(Dispatching, AnEditThatChangesNothingCommitsNothing) {
  editor().select({"ff00000000000011"});
  EXPECT_TRUE(
      commands::dispatch(editor(), "set-property", parse(R"({"key":"opacity","value":0.5})")));
  EXPECT_TRUE(editor().active().past.empty());
  EXPECT_FALSE(editor().active().dirty);
}

// Naming a layer that is not in the document makes dispatch return false. The reason is shown as a
// toast, and the version stays the same.
TEST_F(Dispatching, ARefusedEditIsShownAndChangesNothing) {
  std::uint64_t version = editor().active().version;
  EXPECT_FALSE(
      commands::dispatch(editor(), "set-property",
                         parse(R"({"key":"opacity","value":0.2,"layers":["nothing00000000x"]})")));
  ASSERT_TRUE(editor().toast());
  EXPECT_EQ(editor().toast()->text, "No layer nothing00000000x in this document.");
  EXPECT_EQ(editor().active().version, version);
}

// Each update passes the total dx since the gesture began. Ten updates reach 4, so x is 14;
// rounding ten separate 0.4 steps would each give 0 and leave x at 10. Leaving the scope closes
// the gesture as one undo step.
TEST_F(Dispatching, AGestureRunsFromItsStartAndIsOneStep) {
  editor().select({"ff00000000000011"});
  {
    commands::Gesture drag(editor(), "move");
    // Every step is the whole movement so far: rounding never adds up.
    for (int i = 1; i <= 10; ++i)
      EXPECT_TRUE(drag.update(Value::object({{"dx", i * 0.4}, {"dy", 0}})));
    EXPECT_EQ(xOf("ff00000000000011"), 14);
  }
  EXPECT_EQ(editor().active().past.size(), 1u);
  EXPECT_EQ(editor().undoLabel(), "Move");
  editor().undo();
  EXPECT_EQ(xOf("ff00000000000011"), 10);
  // The next gesture is a step of its own.
  editor().redo();
  commands::Gesture again(editor(), "move");
  again.update(Value::object({{"dx", 6}, {"dy", 0}}));
  // After end(), the gesture is finished, so further updates return false and change nothing.
  again.end();
  EXPECT_EQ(xOf("ff00000000000011"), 20);
  EXPECT_EQ(editor().active().past.size(), 2u);
  EXPECT_FALSE(again.update(Value::object({{"dx", 60}, {"dy", 0}})));
}

// An outside commit in the middle of a drag makes the next update fail and the gesture inactive.
// The agent's text stays, and x keeps the 15 from the first update.
TEST_F(Dispatching, AGestureNeverWritesOverAnotherChange) {
  editor().select({"ff00000000000011"});
  commands::Gesture drag(editor(), "move");
  drag.update(Value::object({{"dx", 5}, {"dy", 0}}));
  // An agent edits the document in the middle of the drag.
  Value agents = updateNode(editor().active().doc, "ff00000000000012",
                            Value::object({{"content", "From the agent"}}));
  editor().commit(agents, "Agent edit");
  EXPECT_FALSE(drag.update(Value::object({{"dx", 9}, {"dy", 0}})));
  EXPECT_FALSE(drag.active());
  EXPECT_EQ(locateNode(editor().active().doc, "ff00000000000012")->found.node["content"].asString(),
            "From the agent");
  EXPECT_EQ(xOf("ff00000000000011"), 15);
}

}  // namespace
}  // namespace vexa
