// The document's rules through scripts: adding them in words or by kind,
// listing, turning them on and off, and removing them.
#include <gtest/gtest.h>

#include <functional>

#include "document/document.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::replyBody;
using test::ScriptWorld;

// Two seeded rules that differ in every listed field: rule-a is on, has a date and no source file,
// and rule-b is off and has one. The listing case shows that "checked" mirrors "on", a missing
// "from" lists as null, and "at" is left out of the list.
Value withRules() {
  return parse(R"({"version":"3.0","children":[],"rules":[
    {"id":"rule-a","text":"Buttons are pills","on":true,"kind":"radius.buttons",
     "params":{"value":"pill"},"source":"you","at":"2026-01-02"},
    {"id":"rule-b","text":"Keep it calm","on":false,"kind":"note","params":{},
     "source":"agent","from":"brief.md"}]})");
}

TEST(RuleFunctions, Cases) {
  struct Case {
    const char* name;
    std::string script;
    // A successful run compares this with the reply body, and a failed run compares it with the
    // error text.
    std::string reply;  // after the label, or the error of a failed run
    // Runs only when the script succeeds, on the document after the run; cases without a check
    // leave it null and skip it.
    std::function<void(const Value&)> check = nullptr;
  } cases[] = {
      {"listing", "Print(GetRules())",
       "Printed:\n[{\"id\":\"rule-a\",\"text\":\"Buttons are pills\",\"on\":true,\"checked\":true,"
       "\"kind\":\"radius.buttons\",\"params\":{\"value\":\"pill\"},\"source\":\"you\","
       "\"from\":null},{\"id\":\"rule-b\",\"text\":\"Keep it calm\",\"on\":false,\"checked\":"
       "false,\"kind\":\"note\",\"params\":{},\"source\":\"agent\",\"from\":\"brief.md\"}]"},
      {"a rule in words is read for its kind", "AddRule({ text: '  Text is never pure black ' })",
       "",
       [](const Value& doc) {
         // Index 2 because withRules seeds two rules and a new rule is appended after them.
         const Value& rule = doc["rules"][2];
         // Surrounding spaces are trimmed before the text is stored and read for its kind.
         EXPECT_EQ(rule["text"].asString(), "Text is never pure black");
         // No kind was passed, so the kind and its params come from reading the words.
         EXPECT_EQ(rule["kind"].asString(), "color.forbid");
         EXPECT_EQ(toJson(rule["params"]), R"({"colors":["#000000"],"where":"text"})");
         EXPECT_TRUE(rule["on"].asBool());
         // A rule added through a script has the source "agent", whatever the seeded rules say.
         EXPECT_EQ(rule["source"].asString(), "agent");
         EXPECT_EQ(rule["at"].asString(), ruleDate());
         // "rule-", the time in base 36, and the two rules before it.
         const std::string& id = rule["id"].asString();
         EXPECT_EQ(id.rfind("rule-", 0), 0u);
         // The document already held two rules, so the id ends in that count.
         EXPECT_EQ(id.back(), '2');
       }},
      {"a rule of a given kind keeps its params and source file",
       "AddRule({ text: 'At most 2 weights', kind: 'weights.max', params: { max: 2 }, from: "
       "'DESIGN.md' })",
       "",
       [](const Value& doc) {
         // With an explicit kind the words are not read, so the params stay exactly as the script
         // passed them.
         const Value& rule = doc["rules"][2];
         EXPECT_EQ(rule["kind"].asString(), "weights.max");
         EXPECT_EQ(toJson(rule["params"]), R"({"max":2})");
         // "from" is copied from the call, unlike "at", which the function fills in itself.
         EXPECT_EQ(rule["from"].asString(), "DESIGN.md");
       }},
      {"words that match nothing are a note", "AddRule({ text: 'Be kind to the eyes' })", "",
       [](const Value& doc) { EXPECT_EQ(doc["rules"][2]["kind"].asString(), "note"); }},
      {"the returned id names the rule",
       "const id = AddRule({ text: 'Only use Inter and Roboto Mono fonts' }); "
       "Print(GetRules().find(r => r.id === id).params)",
       "Printed:\n{\"families\":[\"Inter\",\"Roboto Mono\"]}"},
      {"no words", "AddRule({ kind: 'note' })",
       "AddRule: give the rule in plain words, e.g. { text: \"Text is never pure black\" }."},
      {"words that are only space", "AddRule({ text: '   ' })",
       "AddRule: give the rule in plain words, e.g. { text: \"Text is never pure black\" }."},
      {"a bare text instead of an object", "AddRule('Never black')",
       "AddRule: give the rule in plain words, e.g. { text: \"Text is never pure black\" }."},
      {"an unknown kind", "AddRule({ text: 'x', kind: 'colour' })",
       "AddRule: kind must be one of color.forbid, radius.buttons, weights.max, fonts.only, "
       "text.min, note."},
      {"turning on and off", "Print(SetRule('rule-b', true)); Print(SetRule('rule-a', false))",
       "Printed:\nTurned on: Keep it calm\nTurned off: Buttons are pills",
       [](const Value& doc) {
         // Toggling keeps the list order, so rule-b stays at index 1 and rule-a at index 0.
         EXPECT_TRUE(doc["rules"][1]["on"].asBool());
         EXPECT_FALSE(doc["rules"][0]["on"].asBool());
       }},
      {"turning on a rule that does not exist", "SetRule('rule-x', true)",
       "SetRule: no rule rule-x. GetRules() lists them."},
      {"removing", "Print(RemoveRule('rule-a'))", "Printed:\nRemoved: Buttons are pills",
       [](const Value& doc) { EXPECT_EQ(doc["rules"].size(), 1u); }},
      {"the list goes with its last rule", "RemoveRule('rule-a'); RemoveRule('rule-b')", "",
       [](const Value& doc) { EXPECT_FALSE(doc.has("rules")); }},
      {"removing a rule that does not exist", "RemoveRule()",
       "RemoveRule: no rule undefined. GetRules() lists them."},
  };
  // Every case runs against a fresh world built from withRules, so an edit made by one case never
  // reaches the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptWorld w(withRules());
    // Snapshot taken before the run so a failed run can be checked against it.
    Value before = w.doc();
    Value r = w.run(c.script);
    // An empty reply means the script printed and reported nothing, as when AddRule's return value
    // is not printed.
    if (r["ok"].asBool()) {
      EXPECT_EQ(replyBody(r), c.reply);
      if (c.check) c.check(w.doc());
    } else {
      EXPECT_EQ(r["error"].asString(), c.reply);
      // A failed run must leave no partial edit, for example no half-added rule from AddRule.
      EXPECT_TRUE(w.doc().sameAs(before));
    }
  }
}

}  // namespace
}  // namespace vexa::script
