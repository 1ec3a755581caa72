// The design checks from scripts: findings with their fixes, tidying through
// Change, keeping a value on purpose, the design system, and code marks.
#include <gtest/gtest.h>

#include <functional>

#include "document/document.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::replyBody;
using test::ScriptWorld;

// A saved spacing scale (8, 12, 16, 32) and a card whose gap of 14 is off it.
Value spaced() {
  // space.1 to space.4 hold 8, 12, 16 and 32. Card on Home has gap 14 and List on Other has gap
  // 10, so both gaps are off the scale.
  return parse(R"({"version":"3.0",
    "variables":{"space.1":{"type":"number","value":8},"space.2":{"type":"number","value":12},
      "space.3":{"type":"number","value":16},"space.4":{"type":"number","value":32}},
    "children":[
      {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","x":0,"y":0,
       "width":390,"height":844,"layout":"vertical","children":[
        {"uid":"bbbbbbbbbbbbbbbb","id":"card","type":"frame","name":"Card","layout":"vertical",
         "gap":14,"width":200,"height":100}]},
      {"uid":"cccccccccccccccc","id":"other","type":"frame","name":"Other","x":500,"y":0,
       "width":390,"height":844,"layout":"vertical","children":[
        {"uid":"dddddddddddddddd","id":"list","type":"frame","name":"List","layout":"vertical",
         "gap":10,"width":200,"height":100}]}]})");
}

// This is the exact JSON of the Card finding, keys in this order. The message proposes 12, and the
// fix binds gap to $space.2, the variable that holds 12.
const char* kCardIssue =
    "{\"id\":\"bbbbbbbbbbbbbbbb\",\"name\":\"Card\",\"kind\":\"spacing\",\"message\":\"Gap 14 "
    "(use 12): not on the spacing scale (8, 12, 16, 32).\",\"suggestion\":false,\"fix\":"
    "{\"gap\":\"$space.2\"}}";

// Each case runs on a fresh world built from spaced(). On success, the reply body after the label
// must equal reply, and the optional check inspects the resulting document. On failure, reply is
// the error text and the document must be unchanged.
TEST(CheckFunctions, Cases) {
  struct Case {
    const char* name;
    std::string script;
    std::string reply;  // after the label, or the error of a failed run
    // This defaults to nullptr, so only cases that need to inspect the document pass a lambda.
    std::function<void(const Value&)> check = nullptr;
  } cases[] = {
      {"the findings of one screen", "Print(GetIssues('home').filter(i => i.kind === 'spacing'))",
       std::string("Printed:\n[") + kCardIssue + "]"},
      {"a layer names its screen", "Print(GetIssues('home/card').map(i => i.id).join())",
       "Printed:\nbbbbbbbbbbbbbbbb"},
      {"every screen", "Print(GetIssues().filter(i => i.kind === 'spacing').map(i => i.id).join())",
       "Printed:\nbbbbbbbbbbbbbbbb,dddddddddddddddd"},
      {"a screen that does not exist", "GetIssues('nowhere')",
       "GetIssues: no screen nowhere. Pass a screen's id, or nothing for every screen."},
      {"tidying one screen goes through Change", "Print(Tidy('home'))",
       "Updated home/card \"Card\": gap\nPrinted:\n1",
       [](const Value& doc) {
         // Tidy on home rewrites only Card's gap to the variable reference and prints 1. List on
         // the other screen keeps its literal 10; Tidy() with no screen updates both and prints 2.
         EXPECT_EQ(findNode(doc["children"], "bbbbbbbbbbbbbbbb")->node["gap"].asString(),
                   "$space.2");
         EXPECT_EQ(findNode(doc["children"], "dddddddddddddddd")->node["gap"].asNumber(), 10);
       }},
      {"tidying everything", "Print(Tidy())",
       "Updated home/card \"Card\": gap\nUpdated other/list \"List\": gap\nPrinted:\n2"},
      {"a kept kind is no longer reported",
       "Print(Keep('home/card', 'spacing', 'wider on purpose')); "
       "Print(GetIssues('home').filter(i => i.kind === 'spacing').length)",
       "Printed:\nKept spacing on home/card\n0",
       [](const Value& doc) {
         // Keep stores the reason under metadata.lens.deliberate, keyed by check kind, and sets
         // the metadata type to vexa.lens.
         EXPECT_EQ(toJson(findNode(doc["children"], "bbbbbbbbbbbbbbbb")->node["metadata"]),
                   R"({"lens":{"deliberate":{"spacing":"wider on purpose"}},"type":"vexa.lens"})");
       }},
      {"keeping everything, with the default reason", "Keep('home/card', '*')", "",
       [](const Value& doc) {
         // Keep with '*' and no reason stores "On purpose" under "*".
         EXPECT_EQ(toJson(findNode(doc["children"], "bbbbbbbbbbbbbbbb")
                              ->node["metadata"]["lens"]["deliberate"]),
                   R"({"*":"On purpose"})");
       }},
      {"keeping on a layer that does not exist", "Keep('home/nothing', '*')",
       "Keep: no layer home/nothing. Pass a layer id from GetIssues (id), not a path into an "
       "instance."},
      {"keeping without a check", "Keep('home/card')",
       "Keep: name the check to keep, a kind from GetIssues or \"*\" for every check."},
      {"the design system", "const s = GetSystem(); Print(s.spacing.source, s.spacing.value)",
       "Printed:\nsaved [8,12,16,32]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptWorld w(spaced());
    // The copy is taken before the run, so a failed run can be compared against it with sameAs.
    Value before = w.doc();
    Value r = w.run(c.script);
    if (r["ok"].asBool()) {
      EXPECT_EQ(replyBody(r), c.reply);
      if (c.check) c.check(w.doc());
    } else {
      EXPECT_EQ(r["error"].asString(), c.reply);
      // A failed run must leave the document exactly as it was.
      EXPECT_TRUE(w.doc().sameAs(before));
    }
  }
}

// A text layer whose record, without x, y, metadata and ids and with its keys
// in order, is kPrinted.
Value badge() {
  // The name holds an accented letter and an emoji as JSON escapes. x and y are present so that a
  // later Change of x can show that position is outside the print.
  return parse(R"({"version":"3.0","children":[
    {"uid":"eeeeeeeeeeeeeeee","id":"badge","type":"text","name":"Caf\u00e9 \ud83c\udf89",
     "content":"Hi","fill":"#111111","x":5,"y":6}]})");
}

TEST(CheckFunctions, CodeMarksFollowTheLayersPrint) {
  ScriptWorld w(badge());
  // With one argument, CodeStatus reads the mark, here none. With 'ready' it sets one, which the
  // reply lists as a metadata update on the layer.
  Value r = w.run("Print(CodeStatus('badge')); Print(CodeStatus('badge', 'ready'))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(replyBody(r),
            "Updated badge \"Café 🎉\": metadata\nPrinted:\nnone\nMarked badge ready for code");
  Value metadata = w.doc()["children"][0]["metadata"];
  EXPECT_EQ(metadata["type"].asString(), "vexa.code");
  // The print hashes this text by its UTF-16 units (the emoji by its first).
  Value layer = w.doc()["children"][0];
  // This pins the exact record the print covers, with x, y, metadata and id removed and the keys
  // in this order. If it differs, the stored print below no longer matches.
  ASSERT_EQ(
      toJson(layer.without("x").without("y").without("metadata").without("id")),
      R"({"uid":"eeeeeeeeeeeeeeee","type":"text","name":"Café 🎉","content":"Hi","fill":"#111111"})");
  // Any change to the hashed fields, their order or their text changes this value.
  EXPECT_EQ(metadata["codeReady"]["print"].asString(), "fi5lfg");

  // The steps share one world, so each starts from the marks the previous one left. A content edit
  // turns ready into ready-changed. An in-code mark with a commit reports changed after a later
  // edit. A new ready mark sits alongside the commit, and clearing ready leaves the in-code state
  // showing.
  struct Step {
    std::string script;
    std::string printed;
  } steps[] = {
      // Moving is not a change of the print; the content is.
      {"Change('badge', { x: 40 }); Print(CodeStatus('badge'))", "ready"},
      {"Change('badge', { content: 'Hello' }); Print(CodeStatus('badge'))", "ready-changed"},
      {"Print(CodeStatus('badge', 'in-code', 'd45224c'), CodeStatus('badge'))",
       "Marked badge in code at d45224c in-code d45224c"},
      {"Change('badge', { content: 'Hey' }); Print(CodeStatus('badge'))", "changed d45224c"},
      {"CodeStatus('badge', 'ready'); Print(CodeStatus('badge'))", "ready"},
      {"Change('badge', { content: 'Yo' }); Print(CodeStatus('badge'))", "ready-changed d45224c"},
      {"Print(CodeStatus('badge', null), CodeStatus('badge'))",
       "Cleared the ready mark on badge changed d45224c"},
  };
  for (const Step& s : steps) {
    Value out = w.run(s.script);
    ASSERT_TRUE(out["ok"].asBool()) << s.script << ": " << out["message"].asString();
    // Only the first printed line is compared; a Print of two values joins them with a space.
    EXPECT_EQ(out["printed"][0].asString(), s.printed) << s.script;
  }
  // The last mark gone, its type and the empty metadata go too.
  Value cleared = w.run(
      "const n = Get('badge'); Change('badge', { metadata: { type: 'vexa.code', codeReady: "
      "n.metadata.inCode } }); CodeStatus('badge', null); Print(Get('badge').metadata)");
  // The script first replaces metadata with only a codeReady mark copied from the in-code record,
  // then clears it. With no mark left, the layer has no metadata at all, and Print shows
  // undefined.
  EXPECT_EQ(cleared["printed"][0].asString(), "undefined");
}

// Each failure runs on a fresh badge world: an unknown layer, an unknown set value, and in-code
// without a commit.
TEST(CheckFunctions, CodeStatusFailures) {
  struct Case {
    std::string script;
    std::string error;
  } cases[] = {
      {"CodeStatus('ghost')", "CodeStatus: no layer ghost."},
      {"CodeStatus('badge', 'done')", "CodeStatus: set is \"ready\", \"in-code\" or null."},
      {"CodeStatus('badge', 'in-code')",
       "CodeStatus: \"in-code\" needs the commit, e.g. CodeStatus(id, \"in-code\", \"d45224c\")."},
  };
  for (const Case& c : cases) {
    ScriptWorld w(badge());
    EXPECT_EQ(w.run(c.script)["error"].asString(), c.error);
  }
}

// Two unmarked layers, a screen and a component, both read as none. An in-code mark stores its
// commit under metadata.inCode.commit and reads back as "in-code" followed by the commit.
TEST(CheckFunctions, TheGuideExamples) {
  Value doc = parse(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","width":390,"height":844},
    {"uid":"bbbbbbbbbbbbbbbb","id":"button","type":"frame","name":"Button","component":true,
     "x":500,"width":120,"height":44}]})");
  ScriptWorld w(doc);
  // design-to-code.md: the marks read, then one set after a commit.
  Value r = w.run("for (const id of [\"home\", \"button\"]) Print(id, CodeStatus(id))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  // printed holds one string per Print call, in call order.
  EXPECT_EQ(toJson(r["printed"]), R"(["home none","button none"])");
  r = w.run("CodeStatus(\"home\", \"in-code\", \"3f2a9c1\")");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(w.doc()["children"][0]["metadata"]["inCode"]["commit"].asString(), "3f2a9c1");
  EXPECT_EQ(w.run("Print(CodeStatus('home'))")["printed"][0].asString(), "in-code 3f2a9c1");
}

}  // namespace
}  // namespace vexa::script
