// The design-system sheet from scripts: where a new sheet goes, and an
// existing one rebuilt in place.
#include <gtest/gtest.h>

#include "document/document.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::replyBody;
using test::ScriptWorld;

Value screenWithColours() {
  return parse(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","x":0,"y":0,
     "width":390,"height":844,"fill":"#ffffff","layout":"vertical","children":[
      {"uid":"bbbbbbbbbbbbbbbb","id":"title","type":"text","name":"Title","content":"Hi",
       "fill":"#111111","fontSize":24,"fontFamily":"Inter"}]}]})");
}

const Value* topLevel(const Value& doc, const std::string& uid) {
  for (const Value& node : doc["children"].asArray())
    if (node["uid"].asString() == uid) return &node;
  return nullptr;
}

TEST(SystemFunctions, ANewSheetGoesOnItsOwnPage) {
  ScriptWorld w(screenWithColours());
  Value r = w.run("Print(ShowDesignSystem())");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  std::string uid = r["printed"][0].asString();
  const Value* sheet = topLevel(w.doc(), uid);
  ASSERT_TRUE(sheet);
  EXPECT_EQ((*sheet)["name"].asString(), "Design system");
  EXPECT_TRUE((*sheet)["section"].asBool());
  EXPECT_EQ((*sheet)["page"].asString(), "design-system");
  EXPECT_EQ((*sheet)["x"].asNumber(), 0);
  EXPECT_EQ((*sheet)["y"].asNumber(), 0);
  EXPECT_EQ(replyBody(r).rfind("Created 1 node:\n  design-system (uid " + uid +
                                   ") = Design system (frame)\nAdded page \"Design system\" "
                                   "(design-system)\n",
                               0),
            0u)
      << replyBody(r);
  // The screen stays where it was, on the first page, which stays on show.
  EXPECT_EQ(w.doc()["children"][0]["page"].asString(), "page");
  EXPECT_EQ(w.editor->currentPage(), "page");

  // Moved and asked for again: rebuilt in place, same uid and position.
  ASSERT_TRUE(w.run("Change('design-system', { x: 700, y: 40 })")["ok"].asBool());
  Value again = w.run("Print(ShowDesignSystem())");
  ASSERT_TRUE(again["ok"].asBool()) << again["message"].asString();
  EXPECT_EQ(again["printed"][0].asString(), uid);
  EXPECT_EQ(replyBody(again),
            "Updated design-system \"Design system\" (" + uid + ")\nPrinted:\n" + uid);
  sheet = topLevel(w.doc(), uid);
  ASSERT_TRUE(sheet);
  EXPECT_EQ((*sheet)["x"].asNumber(), 700);
  EXPECT_EQ((*sheet)["y"].asNumber(), 40);
  EXPECT_EQ((*sheet)["page"].asString(), "design-system");
  EXPECT_EQ(w.doc()["children"].size(), 2u);
}

TEST(SystemFunctions, ASheetGoesBelowTheLayersOfTheDesignSystemPage) {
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
  EXPECT_EQ((*sheet)["x"].asNumber(), 100);
  EXPECT_EQ((*sheet)["y"].asNumber(), 510);  // 50 + 300 + 160
  EXPECT_EQ(w.doc()["pages"].size(), 2u);
}

TEST(SystemFunctions, TheSheetOfAnEmptyDocumentIsShown) {
  ScriptWorld w(parse(R"({"version":"3.0","children":[]})"));
  Value r = w.run("ShowDesignSystem()");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(w.editor->currentPage(), "design-system");
  EXPECT_EQ(w.undoSteps(), 1u);
}

}  // namespace
}  // namespace vexa::script
