/*
 * Tests the data checks on design variables: checks of each value against its declared type,
 * detection of reference loops between variables, and reading plain-language rules into a kind
 * with parameters. Each table test parses a JSON string, runs one check and compares the exact
 * list of warnings. On failure it prints the input and the joined warnings. A ring of 100000
 * variables checks that loop detection survives a very long chain without exhausting the stack.
 */
#include "checks_test_support.h"

namespace vexa::data_checks {
namespace {

using testing::joined;
using testing::json;

// Each case pairs a variable's JSON with the exact warnings expected, and an empty list means the
// value is accepted. A reference such as "$brand" passes as a color. A right value of the wrong
// JSON kind ("12" for a number) is flagged. An unknown or absent type gets its own message. In an
// array of themed values, each element, bare or wrapped as {"value":...}, is checked on its own,
// so one array can give several warnings in element order.
TEST(VariableChecks, ValuesByType) {
  struct Case {
    const char* variable;
    std::vector<std::string> warnings;
  } cases[] = {
      {R"j({"type":"color","value":"#abc"})j", {}},
      {R"j({"type":"color","value":"rgba(0,0,0,.5)"})j", {}},
      {R"j({"type":"color","value":"hsl(120, 40%, 40%)"})j", {}},
      {R"j({"type":"color","value":"$brand"})j", {}},
      {R"j({"type":"color","value":"red"})j",
       {R"j(variable "v" is a color but has value "red"; use #rrggbb, rgb(...) or hsl(...).)j"}},
      {R"j({"type":"color","value":"hsl(1)"})j",
       {R"j(variable "v" is a color but has value "hsl(1)"; use #rrggbb, rgb(...) or hsl(...).)j"}},
      {R"j({"type":"number","value":12})j", {}},
      {R"j({"type":"number","value":"12"})j",
       {R"j(variable "v" is a number but has value "12"; use a number (12, not "12").)j"}},
      {R"j({"type":"boolean","value":false})j", {}},
      {R"j({"type":"boolean","value":"true"})j",
       {R"j(variable "v" is a boolean but has value "true"; use true or false.)j"}},
      {R"j({"type":"string","value":""})j", {}},
      {R"j({"type":"string","value":3})j", {R"j(variable "v" is a string but has value 3.)j"}},
      {R"j({"type":"image","value":"./assets/bg.jpg"})j", {}},
      {R"j({"type":"image","value":""})j",
       {R"j(variable "v" is an image but has value ""; use a path beside the file ("./assets/bg.jpg"), an https URL or an assets/… name.)j"}},
      {R"j({"type":"timing","value":300})j", {}},
      {R"j({"type":"easing","value":"ease-in"})j", {}},
      {R"j({"type":"colour","value":"#fff"})j",
       {R"j(variable "v" has type "colour"; use color, number, boolean, string, image, timing or easing.)j"}},
      {R"j({"value":"#fff"})j",
       {R"j(variable "v" has type undefined; use color, number, boolean, string, image, timing or easing.)j"}},
      // Themed values are tested one by one; a bare element counts as a value.
      {R"j({"type":"color","value":[{"value":"#fff"},{"value":"nope","theme":{"mode":"dark"}},"#000",7]})j",
       {R"j(variable "v" is a color but has value "nope"; use #rrggbb, rgb(...) or hsl(...).)j",
        R"j(variable "v" is a color but has value 7; use #rrggbb, rgb(...) or hsl(...).)j"}},
  };
  for (const auto& c : cases) {
    // The variable is always checked under the name "v", which is why every expected message says
    // variable "v".
    Warnings warnings = checkVariable("v", json(c.variable));
    EXPECT_EQ(warnings, c.warnings) << c.variable << joined(warnings);
  }
}

// Each case is a whole variables object, and each cycle gives one warning whose path starts and
// ends at the same variable. In the third case x leads into the a → b → c loop through a's
// dark-theme value, yet x is not named. In the fourth, a reaches both b and c and each points
// back, so two warnings follow the order of a's values.
TEST(VariableChecks, EachLoopOnce) {
  struct Case {
    const char* variables;
    std::vector<std::string> warnings;
  } cases[] = {
      {R"j({"a":{"type":"color","value":"$b"},"b":{"type":"color","value":"$a"}})j",
       {"variables $a → $b → $a refer to each other in a loop; they resolve to nothing. Give one "
        "of them a real value."}},
      {R"j({"a":{"type":"number","value":"$a"}})j",
       {"variables $a → $a refer to each other in a loop; they resolve to nothing. Give one of "
        "them a real value."}},
      // Through themed values; a chain into a loop reports only the loop.
      {R"({"x":{"type":"color","value":"$a"},
           "a":{"type":"color","value":[{"value":"#fff"},{"value":"$b","theme":{"mode":"dark"}}]},
           "b":{"type":"color","value":"$c"},"c":{"type":"color","value":"$a"}})",
       {"variables $a → $b → $c → $a refer to each other in a loop; they resolve to nothing. Give "
        "one of them a real value."}},
      // Two loops sharing a variable are two loops.
      {R"j({"a":{"type":"color","value":["$b","$c"]},"b":{"type":"color","value":"$a"},"c":{"type":"color","value":"$a"}})j",
       {"variables $a → $b → $a refer to each other in a loop; they resolve to nothing. Give one "
        "of them a real value.",
        "variables $a → $c → $a refer to each other in a loop; they resolve to nothing. Give one "
        "of them a real value."}},
      // Library references and missing names are not followed.
      {R"j({"a":{"type":"color","value":"$ds:a"},"b":{"type":"color","value":"$gone"}})j", {}},
  };
  for (const auto& c : cases) {
    Warnings warnings = checkVariableLoops(json(c.variables));
    EXPECT_EQ(warnings, c.warnings) << c.variables << joined(warnings);
  }
}

// (i + 1) % n makes v99999 point back to v0, so the variables form exactly one loop, 100000 links
// long.
TEST(VariableChecks, ALongChainDoesNotExhaustTheStack) {
  Object variables;
  const int n = 100000;
  for (int i = 0; i < n; ++i)
    variables.set(
        "v" + std::to_string(i),
        Value::object({{"type", "number"}, {"value", Value("$v" + std::to_string((i + 1) % n))}}));
  Warnings warnings = checkVariableLoops(Value(std::move(variables)));
  ASSERT_EQ(warnings.size(), 1u);
  // rfind at position 0 is a prefix test: the warning must start at v0 and follow the chain in
  // order, and the rest of the very long message is not compared.
  EXPECT_EQ(warnings[0].rfind("variables $v0 → $v1 → $v2 → ", 0), 0u);
}

// A sentence matching none of the known forms becomes a "note" with empty params rather than an
// error. "pure black" is read as the color #000000, and "text" is read as where the rule applies.
TEST(RuleReading, ReadsTheDocumentsRuleKinds) {
  EXPECT_EQ(readRule("Text is never pure black"),
            json(R"j({"kind":"color.forbid","params":{"colors":["#000000"],"where":"text"}})j"));
  EXPECT_EQ(readRule("Only use Inter and Roboto Mono fonts"),
            json(R"j({"kind":"fonts.only","params":{"families":["Inter","Roboto Mono"]}})j"));
  EXPECT_EQ(readRule("Keep it calm"), json(R"j({"kind":"note","params":{}})j"));
}

}  // namespace
}  // namespace vexa::data_checks
