// Variables and themes through scripts: reading, merging and replacing
// variables with their theme axes, and the view's theme set by a script.
#include <gtest/gtest.h>

#include <functional>

#include "document/document.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::replyBody;
using test::ScriptWorld;

// Each call parses a new document: a plain color brand, a color surface whose second entry applies
// only under mode dark, one mode axis listing light then dark, and a screen whose fill is bound to
// $surface. The reading case compares exact JSON, so the key order written here is the order
// GetVariables prints back.
Value themed() {
  return parse(R"({"version":"3.0",
    "variables":{"brand":{"type":"color","value":"#2563eb"},
                 "surface":{"type":"color","value":[{"value":"#ffffff"},
                    {"value":"#111111","theme":{"mode":"dark"}}]}},
    "themes":{"mode":["light","dark"]},
    "children":[{"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home",
      "width":390,"height":844,"fill":"$surface"}]})");
}

// Each row is run on a fresh world; the row's reply field holds the reply body when the run
// succeeds and the error text when it fails.
TEST(VariableFunctions, Cases) {
  // One row per script. The same reply field holds the reply body when the run succeeds and the
  // error text when it fails; check, when set, looks at the document after a successful run only.
  struct Case {
    const char* name;
    std::string script;
    std::string reply;  // after the label, or the error of a failed run
    std::function<void(const Value&)> check = nullptr;
  } cases[] = {
      {"reading", "Print(GetVariables())",
       "Printed:\n{\"variables\":{\"brand\":{\"type\":\"color\",\"value\":\"#2563eb\"},"
       "\"surface\":{\"type\":\"color\",\"value\":[{\"value\":\"#ffffff\"},{\"value\":"
       "\"#111111\",\"theme\":{\"mode\":\"dark\"}}]}},\"themes\":{\"mode\":[\"light\",\"dark\"]}}"},
      {"a copy: changing what was read changes nothing",
       "const v = GetVariables(); v.variables.brand.value = '#000000'; "
       "Print(GetVariables().variables.brand.value)",
       "Printed:\n#2563eb"},
      {"merging keeps the others", "SetVariables({ gap: { type: 'number', value: 8 } })", "",
       [](const Value& doc) {
         // The fixture already holds brand and surface, so 3 shows gap was added beside them
         // instead of replacing them.
         EXPECT_EQ(doc["variables"].size(), 3u);
         EXPECT_EQ(doc["variables"]["gap"]["value"].asNumber(), 8);
       }},
      {"replacing drops the others", "SetVariables({ gap: { type: 'number', value: 8 } }, true)",
       "",
       [](const Value& doc) {
         // With true as the second argument the map is replaced whole: brand and surface are gone
         // and gap is the only key.
         EXPECT_EQ(toJson(doc["variables"]), R"({"gap":{"type":"number","value":8}})");
       }},
      {"replacing through an options object",
       "SetVariables({ gap: { type: 'number', value: 8 } }, { replace: true })", "",
       [](const Value& doc) { EXPECT_EQ(doc["variables"].size(), 1u); }},
      {"themed values add their axes and values",
       "SetVariables({ ink: { type: 'color', value: [{ value: '#000000' },"
       " { value: '#eeeeee', theme: { mode: 'dim', contrast: 'high' } }] } })",
       "",
       [](const Value& doc) {
         // Axes grow in order of first sight: dim is appended after the light and dark the fixture
         // lists, and contrast, new to the document, becomes a second axis holding only high.
         EXPECT_EQ(toJson(doc["themes"]), R"({"mode":["light","dark","dim"],"contrast":["high"]})");
       }},
      {"values the data checks warn about are stored with the warning",
       "SetVariables({ ink: { type: 'color', value: 12 } })",
       "Warnings:\n  - variable \"ink\" is a color but has value 12; use #rrggbb, rgb(...) or "
       "hsl(...).",
       [](const Value& doc) { EXPECT_EQ(doc["variables"]["ink"]["value"].asNumber(), 12); }},
      {"a loop is reported once",
       "SetVariables({ a: { type: 'number', value: '$b' }, b: { type: 'number', value: '$a' } })",
       "Warnings:\n  - variables $a → $b → $a refer to each other in a loop; they resolve to "
       "nothing. Give one of them a real value."},
      {"not an object", "SetVariables([1])", "SetVariables requires an object"},
      {"a name with $", "SetVariables({ '$x': { type: 'number', value: 1 } })",
       "Variable names must not start with $: $x"},
      {"a name with a colon", "SetVariables({ 'ds:x': { type: 'number', value: 1 } })",
       "Variable names must not contain \":\": ds:x"},
      {"an entry without a value", "SetVariables({ x: { type: 'number' } })",
       "Variable \"x\" must be {type, value}"},
      {"an entry that is a bare value", "SetVariables({ x: 4 })",
       "Variable \"x\" must be {type, value}"},
      {"an axis with a colon",
       "SetVariables({ x: { type: 'number', value: [{ value: 1, theme: { 'ds:mode': 'a' } }] } })",
       "Theme axis names must not contain \":\": ds:mode"},
      {"the theme shown", "Print(GetTheme())",
       "Printed:\n{\"active\":{\"mode\":\"light\"},\"axes\":[{\"key\":\"mode\",\"values\":"
       "[\"light\",\"dark\"],\"source\":\"document\"}]}"},
      {"a theme value the axis does not list", "SetTheme({ mode: 'sepia' })",
       "Invalid value \"sepia\" for axis \"mode\". Valid values: light, dark"},
      {"a theme axis that does not exist", "SetTheme({ palette: 'warm' })",
       "Invalid theme axis \"palette\". Valid axes: mode"},
      {"a theme value that is not text", "SetTheme({ mode: 1 })",
       "Invalid theme value for \"mode\": expected a string"},
      {"a theme that is not an object", "SetTheme('dark')",
       "SetTheme requires an object of axis -> value (e.g. SetTheme({\"o:mode\":\"dark\"}))"},
  };
  // Every case builds its own ScriptWorld, so no case sees the variables or the theme another case
  // set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptWorld w(themed());
    // A failed run is checked against this snapshot with sameAs, so even a partial change made
    // before the error counts against it.
    Value before = w.doc();
    Value r = w.run(c.script);
    // ok decides which field is compared: the reply body of a success, or the error of a failure.
    if (r["ok"].asBool()) {
      EXPECT_EQ(replyBody(r), c.reply);
      if (c.check) c.check(w.doc());
    } else {
      EXPECT_EQ(r["error"].asString(), c.reply);
      EXPECT_TRUE(w.doc().sameAs(before));
    }
  }
}

TEST(VariableFunctions, SetThemeShowsTheThemeOnlyWhenTheRunSucceeds) {
  ScriptWorld w(themed());
  // SetTheme returns the theme it set, so the first printed value comes from that return and the
  // second from GetTheme later in the same run; both read dark.
  Value r = w.run("Print(SetTheme({ mode: 'dark' }).active.mode, GetTheme().active.mode)");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(r["printed"][0].asString(), "dark dark");
  // The chosen theme is kept on the editor's active tab, not inside the document.
  EXPECT_EQ(w.editor->active().theme["mode"].asString(), "dark");
  // The document does not change for a theme, so there is nothing to undo.
  EXPECT_EQ(w.undoSteps(), 0u);

  // The run throws after setting light, so the whole run fails and the tab keeps the dark of the
  // earlier run.
  Value failed = w.run("SetTheme({ mode: 'light' }); throw new Error('later')");
  EXPECT_FALSE(failed["ok"].asBool());
  EXPECT_EQ(w.editor->active().theme["mode"].asString(), "dark");
}

TEST(VariableFunctions, TheGuideExamples) {
  // The examples run one after another on one world, so each sees what the earlier ones left,
  // including the dark theme set first.
  ScriptWorld w(themed());
  // The theme example of execute.md.
  Value r = w.run("SetTheme({ mode: \"dark\" })\nPrint(GetTheme())");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  // Only the active part is looked for, since the printed object also lists the axes.
  EXPECT_NE(r["printed"][0].asString().find("\"active\":{\"mode\":\"dark\"}"), std::string::npos);

  // schema.md: variables, then a screen bound to them.
  r = w.run(R"(SetVariables({
  "color.surface": { type: "color", value: [{ value: "#ffffff" }, { value: "#0b0f19", theme: { mode: "dark" } }] },
  "spacing.16": { type: "number", value: 16 }
})
Change("home", { fill: "$color.surface", padding: "$spacing.16" }))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  // A dotted name such as spacing.16 is one flat key of the variables map, not a nested path.
  EXPECT_EQ(w.doc()["variables"]["spacing.16"]["value"].asNumber(), 16);
  // The layer keeps the $ reference as written; the value is looked up from it, not copied in.
  EXPECT_EQ(w.doc()["children"][0]["fill"].asString(), "$color.surface");
  // The theme passed is still mode dark from the first example, so color.surface resolves to its
  // themed entry #0b0f19 and not to the plain #ffffff.
  Value table = variableTable(w.doc(), w.editor->active().theme, {});
  EXPECT_EQ(table["color.surface"]["value"].asString(), "#0b0f19");

  // code-to-design.md: tokens first, then the components page.
  r = w.run(R"(SetVariables({
  "color.primary": { type: "color", value: "#2563eb" },
  "radius.md": { type: "number", value: 8 }
})
const page = AddPage("Components")
Print(page))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  // AddPage returns the new page's id; for the name Components it is components.
  EXPECT_EQ(r["printed"][0].asString(), "components");
  EXPECT_EQ(w.doc()["variables"]["radius.md"]["value"].asNumber(), 8);
}

}  // namespace
}  // namespace vexa::script
