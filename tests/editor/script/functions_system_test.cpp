// The design-system sheet from scripts: where a new sheet goes, and an
// existing one rebuilt in place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/document.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::replyBody;
using test::ScriptWorld;

// A single screen with no page list, so a new sheet needs a page of its own.
Value screenWithColours() {
  return parse(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","x":0,"y":0,
     "width":390,"height":844,"fill":"#ffffff","layout":"vertical","children":[
      {"uid":"bbbbbbbbbbbbbbbb","id":"title","type":"text","name":"Title","content":"Hi",
       "fill":"#111111","fontSize":24,"fontFamily":"Inter"}]}]})");
}

// Searches only the top-level layers; the pointer refers into `doc`, so the caller looks it up
// again after each run.
const Value* topLevel(const Value& doc, const std::string& uid) {
  for (const Value& node : doc["children"].asArray())
    if (node["uid"].asString() == uid) return &node;
  return nullptr;
}

TEST(SystemFunctions, ANewSheetGoesOnItsOwnPage) {
  ScriptWorld w(screenWithColours());
  // ShowDesignSystem returns the uid of the sheet.
  Value r = w.run("Print(ShowDesignSystem())");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  std::string uid = r["printed"][0].asString();
  const Value* sheet = topLevel(w.doc(), uid);
  ASSERT_TRUE(sheet);
  EXPECT_EQ((*sheet)["name"].asString(), "Design system");
  EXPECT_TRUE((*sheet)["section"].asBool());
  // A new sheet gets its own page, "design-system", and sits at the origin because that page
  // starts empty.
  EXPECT_EQ((*sheet)["page"].asString(), "design-system");
  EXPECT_EQ((*sheet)["x"].asNumber(), 0);
  EXPECT_EQ((*sheet)["y"].asNumber(), 0);
  // Checks only the start of the reply: the node created, then the page added.
  EXPECT_EQ(replyBody(r).rfind("Created 1 node:\n  design-system (uid " + uid +
                                   ") = Design system (frame)\nAdded page \"Design system\" "
                                   "(design-system)\n",
                               0),
            0u)
      << replyBody(r);
  // The screen stays where it was, on the first page, which stays on show.
  EXPECT_EQ(w.doc()["children"][0]["page"].asString(), "page");
  // Creating the sheet does not switch the page on show, because the document already had content.
  EXPECT_EQ(w.editor->currentPage(), "page");

  // Moved and asked for again: rebuilt in place, same uid and position.
  ASSERT_TRUE(w.run("Change('design-system', { x: 700, y: 40 })")["ok"].asBool());
  Value again = w.run("Print(ShowDesignSystem())");
  ASSERT_TRUE(again["ok"].asBool()) << again["message"].asString();
  // The second call finds the sheet already there and rebuilds it under the same uid, reporting
  // "Updated" instead of "Created".
  EXPECT_EQ(again["printed"][0].asString(), uid);
  EXPECT_EQ(replyBody(again),
            "Updated design-system \"Design system\" (" + uid + ")\nPrinted:\n" + uid);
  sheet = topLevel(w.doc(), uid);
  ASSERT_TRUE(sheet);
  // Rebuilding keeps the position the sheet was moved to.
  EXPECT_EQ((*sheet)["x"].asNumber(), 700);
  EXPECT_EQ((*sheet)["y"].asNumber(), 40);
  EXPECT_EQ((*sheet)["page"].asString(), "design-system");
  // Still one screen and one sheet, so nothing was added the second time.
  EXPECT_EQ(w.doc()["children"].size(), 2u);
}

TEST(SystemFunctions, ASheetGoesBelowTheLayersOfTheDesignSystemPage) {
  // The page named "  DESIGN System " is taken as the design-system page despite its spacing and
  // case, so no new page is made.
  Value doc = parse(R"({"version":"3.0","pages":[{"id":"p1","name":"Screens"},
    {"id":"tokens","name":"  DESIGN System "}],"children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","page":"p1",
     "x":0,"y":0,"width":390,"height":844,"fill":"#ffffff"},
    {"uid":"cccccccccccccccc","id":"notes","type":"frame","name":"Notes","page":"tokens",
     "x":100,"y":50,"width":200,"height":300},
    {"uid":"dddddddddddddddd","id":"more","type":"frame","name":"More","page":"tokens",
     "x":400,"y":20,"width":100,"height":100}]})");
  ScriptWorld w(doc);
  Value r = w.run("Print(ShowDesignSystem())");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  const Value* sheet = topLevel(w.doc(), r["printed"][0].asString());
  ASSERT_TRUE(sheet);
  EXPECT_EQ((*sheet)["page"].asString(), "tokens");
  // x is the leftmost edge among the page's layers: 100 from Notes, not 400 from More.
  EXPECT_EQ((*sheet)["x"].asNumber(), 100);
  EXPECT_EQ((*sheet)["y"].asNumber(), 510);  // 50 + 300 + 160
  // Still two pages, because the existing design-system page was reused.
  EXPECT_EQ(w.doc()["pages"].size(), 2u);
}

TEST(SystemFunctions, TheSheetOfAnEmptyDocumentIsShown) {
  ScriptWorld w(parse(R"({"version":"3.0","children":[]})"));
  Value r = w.run("ShowDesignSystem()");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  // With nothing else to show, the editor switches to the new sheet's page.
  EXPECT_EQ(w.editor->currentPage(), "design-system");
  // Adding the page and the sheet together counts as one undo step.
  EXPECT_EQ(w.undoSteps(), 1u);
}

// A screen whose gaps (8, 16), radii (4, 8) and two fill colours are each used
// often enough to be inferred as the file's system.
Value screenWithASystem() {
  std::string layers;
  int n = 0;
  auto add = [&](const std::string& fields) {
    char uid[17];
    // Gives 16-character uids, "k" plus a zero-padded counter, which fill the 17-byte buffer with
    // its terminator.
    std::snprintf(uid, sizeof uid, "k%015d", n++);
    // Joins the layers with commas into a JSON array body.
    layers += std::string(layers.empty() ? "" : ",") + R"({"uid":")" + uid + R"(",)" + fields + "}";
  };
  // Each gap appears twice, and each radius and fill pair below also appears twice.
  for (int gap : {8, 8, 16, 16})
    add(R"("type":"frame","name":"Row","layout":"horizontal","gap":)" + std::to_string(gap));
  for (const char* rect :
       {R"("cornerRadius":4,"fill":"#3b82f6")", R"("cornerRadius":4,"fill":"#3b82f6")",
        R"("cornerRadius":8,"fill":"#ef4444")", R"("cornerRadius":8,"fill":"#ef4444")"})
    add(std::string(R"("type":"rectangle","name":"Swatch","width":40,"height":40,)") + rect);
  return parse((R"({"version":"3.0","children":[{"uid":"aaaaaaaaaaaaaaaa","id":"home",
    "type":"frame","name":"Home","x":0,"y":0,"width":390,"height":844,"layout":"vertical",
    "children":[)" +
                layers + "]}]}")
                   .c_str());
}

std::vector<std::string> printedNames(const Value& record) {
  std::vector<std::string> names;
  // The first printed line is the JSON array that SaveSystem returned.
  JsonParse list = parseJson(record["printed"][0].asString());
  for (const Value& name : list.value.asArray()) names.push_back(name.asString());
  return names;
}

TEST(SystemFunctions, SaveSystemWritesTheChosenScalesAndDrawsTheSheet) {
  struct Case {
    const char* call;
    std::vector<std::string> names;
  } cases[] = {
      {"SaveSystem()",
       {"space.1", "space.2", "radius.1", "radius.2", "color.blue-400", "color.red-400"}},
      {"SaveSystem('radius')", {"radius.1", "radius.2"}},
      {"SaveSystem(['palette', 'spacing'])",
       {"space.1", "space.2", "color.blue-400", "color.red-400"}},
      {"SaveSystem([])", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ScriptWorld w(screenWithASystem());
    Value r = w.run(std::string("Print(") + c.call + ")");
    ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
    EXPECT_EQ(printedNames(r), c.names);
    std::vector<std::string> saved;
    for (const auto& [name, v] : w.doc()["variables"].asObject()) saved.push_back(name);
    // The returned names must match the document's variables exactly, in the same order.
    EXPECT_EQ(saved, c.names) << "the names returned are the variables added";
    // The sheet is drawn whatever was saved, on its own page.
    const Value& last = w.doc()["children"][w.doc()["children"].size() - 1];
    EXPECT_EQ(last["name"].asString(), "Design system");
    EXPECT_EQ(last["page"].asString(), "design-system");
    // Saving the variables and drawing the sheet form one undo step.
    EXPECT_EQ(w.undoSteps(), 1u);
  }
}

TEST(SystemFunctions, SaveSystemOverwritesNothingWhenCalledAgain) {
  ScriptWorld w(screenWithASystem());
  ASSERT_TRUE(w.run("SaveSystem()")["ok"].asBool());
  Value variables = w.doc()["variables"];
  // Index 1 is the sheet, since Home is the only other top-level layer.
  std::string sheet = w.doc()["children"][1]["uid"].asString();
  Value again = w.run("Print(SaveSystem())");
  ASSERT_TRUE(again["ok"].asBool()) << again["message"].asString();
  // Every name is already a variable, so nothing new is saved and the list is empty.
  EXPECT_EQ(again["printed"][0].asString(), "[]");
  EXPECT_EQ(toJson(w.doc()["variables"]), toJson(variables));
  // The sheet is rebuilt in place, not drawn a second time.
  EXPECT_EQ(w.doc()["children"].size(), 2u);
  EXPECT_EQ(w.doc()["children"][1]["uid"].asString(), sheet);
  // The second call updates the existing sheet and does not create another.
  EXPECT_NE(replyBody(again).find("Updated design-system"), std::string::npos) << replyBody(again);
}

TEST(SystemFunctions, SaveSystemRefusesScalesItDoesNotKnow) {
  const std::string usage =
      "SaveSystem takes the scales to save as GetSystem names them (spacing, type, radius, icons, "
      "fonts, shadows, palette), e.g. SaveSystem([\"spacing\", \"radius\"]), or nothing for all "
      "of them.";
  // A name it does not know, a list entry that is not a string, and an object all get the same
  // usage message.
  for (const char* call :
       {"SaveSystem('colours')", "SaveSystem([1])", "SaveSystem({spacing: 1})"}) {
    ScriptWorld w(screenWithASystem());
    EXPECT_EQ(w.failure(call), usage) << call;
  }
}

}  // namespace
}  // namespace vexa::script
