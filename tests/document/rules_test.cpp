/*
 * Tests classifyRule, which reads a free-text design rule and returns an object with a kind
 * (color.forbid, radius.buttons, weights.max, fonts.only, text.min, or note for anything it cannot
 * read) and its params. It also checks the shape of new rule ids and rule dates.
 */
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// Cases show hex colours lowercased with duplicates dropped, "black" and "white" read as #000000
// and #ffffff, and "where" set to text for text or copy, fill for backgrounds or fills, and any
// otherwise. They fall back to note when nothing forbids the colour, on malformed hex such as
// "#12345", "#abcd" or "#abcdef0", on font kinds without names, and on text spread over two lines.
TEST(ClassifyRule, KindsAndParams) {
  struct Case {
    const char* text;
    const char* rule;
  } cases[] = {
      {"Never use #FF0000 or #00f in text",
       R"({"kind":"color.forbid","params":{"colors":["#ff0000","#00f"],"where":"text"}})"},
      {"Avoid #123456 backgrounds, avoid #123456",
       R"({"kind":"color.forbid","params":{"colors":["#123456"],"where":"fill"}})"},
      {"Don't use pure black",
       R"({"kind":"color.forbid","params":{"colors":["#000000"],"where":"any"}})"},
      {"No white fills",
       R"({"kind":"color.forbid","params":{"colors":["#ffffff"],"where":"fill"}})"},
      {"Never black or white copy",
       R"({"kind":"color.forbid","params":{"colors":["#000000"],"where":"text"}})"},
      {"Use #ff0000 for errors", R"({"kind":"note","params":{}})"},
      {"Never use #12345 colours", R"({"kind":"note","params":{}})"},
      {"Buttons are pills", R"({"kind":"radius.buttons","params":{"value":"pill"}})"},
      {"Make every button fully round", R"({"kind":"radius.buttons","params":{"value":"pill"}})"},
      {"Button radius of 8", R"({"kind":"radius.buttons","params":{"value":8}})"},
      {"buttons use 12px corners", R"({"kind":"radius.buttons","params":{"value":12}})"},
      {"Use at most 2 font weights", R"({"kind":"weights.max","params":{"max":2}})"},
      {"Only 3 weights", R"({"kind":"weights.max","params":{"max":3}})"},
      {"Only use Inter and Roboto Mono fonts.",
       R"({"kind":"fonts.only","params":{"families":["Inter","Roboto Mono"]}})"},
      {"only Inter, Lora", R"({"kind":"fonts.only","params":{"families":["Inter","Lora"]}})"},
      {"Only use serif fonts", R"({"kind":"note","params":{}})"},
      {"Text is at least 12", R"({"kind":"text.min","params":{"size":12}})"},
      {"text never smaller than 14.5 px", R"({"kind":"text.min","params":{"size":14.5}})"},
      {"  Keep it friendly  ", R"({"kind":"note","params":{}})"},
      {"Text is never pure black",
       R"({"kind":"color.forbid","params":{"colors":["#000000"],"where":"text"}})"},
      {"Never use #FFF on buttons",
       R"({"kind":"color.forbid","params":{"colors":["#fff"],"where":"any"}})"},
      {"Avoid #abcd and #abcdef0 and notwhite", R"({"kind":"note","params":{}})"},
      {"No more than 2 weights", R"({"kind":"weights.max","params":{"max":2}})"},
      {"maximum 3 font weights", R"({"kind":"weights.max","params":{"max":3}})"},
      {"Buttons use a radius of 6", R"({"kind":"radius.buttons","params":{"value":6}})"},
      {"Buttons: radius large", R"({"kind":"note","params":{}})"},
      {"Text never below 12px", R"({"kind":"text.min","params":{"size":12}})"},
      {"text is min 11", R"({"kind":"text.min","params":{"size":11}})"},
      {"Only use Inter\nfor headings", R"({"kind":"note","params":{}})"},
      {"\u00a0Only Inter, and Lora.\u2003",
       R"({"kind":"fonts.only","params":{"families":["Inter","Lora"]}})"},
  };
  // Each case runs independently; a failure prints the rule text and the rule actually returned,
  // as JSON.
  for (const auto& c : cases) {
    Value rule = classifyRule(c.text);
    EXPECT_EQ(rule, json(c.rule)) << c.text << " -> " << toJson(rule);
  }
}

TEST(ClassifyRule, LongTextsAreReadWithoutExhaustingTheStack) {
  std::string words;
  // 100000 repetitions make about two million characters; they must still give a note without
  // exhausting the stack.
  for (int i = 0; i < 100000; ++i) words += "only text #12 radius ";
  EXPECT_EQ(classifyRule(words), json(R"({"kind":"note","params":{}})"));
  // A family name one million characters long is kept whole in "families".
  EXPECT_EQ(classifyRule("only use " + std::string(1000000, 'A')),
            json(("{\"kind\":\"fonts.only\",\"params\":{\"families\":[\"" +
                  std::string(1000000, 'A') + "\"]}}")
                     .c_str()));
}

TEST(Rules, IdsAndDates) {
  std::string id = newRuleId();
  // A new rule id starts with "rule-" and is longer than ten characters.
  EXPECT_EQ(id.rfind("rule-", 0), 0u);
  EXPECT_GT(id.size(), 10u);
  // Passing 4 yields an id whose last character is '4'.
  EXPECT_EQ(newRuleId(4).back(), '4');
  // The date has ten characters, with dashes at positions 4 and 7.
  std::string date = ruleDate();
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[4], '-');
  EXPECT_EQ(date[7], '-');
}

}  // namespace
}  // namespace vexa
