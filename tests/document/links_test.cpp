/*
 * Checks the prototype-link rules. normalizeLinks cleans a prototype's "links" list under two
 * policies for incomplete links. validateLink names the first rule a link breaks. linkApplies and
 * linksToRun decide which links fire for a given variables object, and evaluateExpression is
 * checked for its grammar, coercions, error texts and nesting limit. The last tests cover drag
 * directions, key matching, normalizePrototype and the scroll-effect math. Every input is a JSON
 * literal parsed by testing::json, and results are compared as whole Values.
 */
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// One row of the normalisation table: the link is put into a prototype's "links" array and
// normalised once under each IncompleteLinks mode.
struct LinkCase {
  const char* what;
  const char* link;
  const char* dropMode;  // the normalised link, or "" when dropped
  const char* keepMode;  // with incomplete links kept; nullptr when the same as dropMode
};

// The rows pin down several rules. An unknown trigger or action drops the link in both modes.
// Extra fields are stripped, so "back" loses target and junk. Booleans such as preserveScroll and
// else survive only when true. Defaults are filled in: a delay of 1000, a seek time of 0 and a
// centred overlay. Only rows with a keepMode differ between modes, such as navigate or
// toggle-overlay without a target. The scroll-to row gives "" for both, so an empty target drops
// it even in Keep mode.
const LinkCase kLinkCases[] = {
    {"unknown trigger", R"j({"trigger":"tap","action":"back"})j", "", nullptr},
    {"unknown action", R"j({"trigger":"click","action":"explode"})j", "", nullptr},
    {"back", R"j({"trigger":"click","action":"back","target":"x","junk":1})j",
     R"j({"trigger":"click","action":"back"})j", nullptr},
    {"navigate without target", R"j({"trigger":"click","action":"navigate"})j", "",
     R"j({"trigger":"click","action":"navigate"})j"},
    {"navigate keeps scroll only when true",
     R"j({"trigger":"click","action":"navigate","target":"s2","preserveScroll":true})j",
     R"j({"trigger":"click","action":"navigate","target":"s2","preserveScroll":true})j", nullptr},
    {"navigate drops a false preserveScroll",
     R"j({"trigger":"click","action":"navigate","target":"s2","preserveScroll":false})j",
     R"j({"trigger":"click","action":"navigate","target":"s2"})j", nullptr},
    {"scroll-to without target", R"j({"trigger":"click","action":"scroll-to","target":""})j", "",
     ""},
    {"overlay without target", R"j({"trigger":"click","action":"toggle-overlay"})j", "",
     R"j({"trigger":"click","action":"toggle-overlay","overlay":{"position":"center","closeOnOutside":true,"background":true}})j"},
    {"overlay defaults",
     R"j({"trigger":"click","action":"open-overlay","target":"o","overlay":{"position":"middle","backgroundColor":"#12345"}})j",
     R"j({"trigger":"click","action":"open-overlay","target":"o","overlay":{"position":"center","closeOnOutside":true,"background":true}})j",
     nullptr},
    {"manual overlay",
     R"j({"trigger":"click","action":"swap-overlay","target":"o","overlay":{"position":"manual","closeOnOutside":false,"backgroundColor":"#11223344"}})j",
     R"j({"trigger":"click","action":"swap-overlay","target":"o","overlay":{"position":"manual","closeOnOutside":false,"background":true,"backgroundColor":"#11223344","offset":{"x":0,"y":0}}})j",
     nullptr},
    {"open-url without url", R"j({"trigger":"click","action":"open-url"})j", "", nullptr},
    {"open-url", R"j({"trigger":"click","action":"open-url","url":"https://x.dev"})j",
     R"j({"trigger":"click","action":"open-url","url":"https://x.dev"})j", nullptr},
    {"set-variable prefers toggle",
     R"j({"trigger":"click","action":"set-variable","variable":"on","toggle":true,"expression":"1","value":2})j",
     R"j({"trigger":"click","action":"set-variable","variable":"on","toggle":true})j", nullptr},
    {"set-variable then expression",
     R"j({"trigger":"click","action":"set-variable","variable":"n","toggle":false,"expression":"{n} + 1","value":2})j",
     R"j({"trigger":"click","action":"set-variable","variable":"n","expression":"{n} + 1"})j",
     nullptr},
    {"set-variable then value",
     R"j({"trigger":"click","action":"set-variable","variable":"n","expression":"","value":false})j",
     R"j({"trigger":"click","action":"set-variable","variable":"n","value":false})j", nullptr},
    {"set-variable without a value",
     R"j({"trigger":"click","action":"set-variable","variable":"n","value":{"a":1}})j", "",
     nullptr},
    {"set-variable without variable", R"j({"trigger":"click","action":"set-variable","value":1})j",
     "", nullptr},
    {"set-theme",
     R"j({"trigger":"click","action":"set-theme","theme":{"mode":"dark","brand":"","size":3}})j",
     R"j({"trigger":"click","action":"set-theme","theme":{"mode":"dark"}})j", nullptr},
    {"set-theme with nothing", R"j({"trigger":"click","action":"set-theme","theme":{"mode":""}})j",
     "", nullptr},
    {"seek-video time", R"j({"trigger":"click","action":"seek-video","target":"v","time":-3})j",
     R"j({"trigger":"click","action":"seek-video","target":"v","time":0})j", nullptr},
    {"seek-video default time", R"j({"trigger":"click","action":"seek-video","target":"v"})j",
     R"j({"trigger":"click","action":"seek-video","target":"v","time":0})j", nullptr},
    {"delay trigger", R"j({"trigger":"delay","action":"back"})j",
     R"j({"trigger":"delay","action":"back","delay":1000})j", nullptr},
    {"negative delay", R"j({"trigger":"delay","action":"back","delay":-5})j",
     R"j({"trigger":"delay","action":"back","delay":0})j", nullptr},
    {"key trigger", R"j({"trigger":"key","action":"back","key":"ArrowRight"})j",
     R"j({"trigger":"key","action":"back","key":"ArrowRight"})j", nullptr},
    {"key trigger without key", R"j({"trigger":"key","action":"back"})j", "", nullptr},
    {"variable-change", R"j({"trigger":"variable-change","action":"back","watch":"n"})j",
     R"j({"trigger":"variable-change","action":"back","watch":"n"})j", nullptr},
    {"variable-change without watch", R"j({"trigger":"variable-change","action":"back"})j", "",
     nullptr},
    {"drag swipe", R"j({"trigger":"drag","action":"back","swipe":"left"})j",
     R"j({"trigger":"drag","action":"back","swipe":"left"})j", nullptr},
    {"drag bad swipe", R"j({"trigger":"drag","action":"back","swipe":"sideways"})j",
     R"j({"trigger":"drag","action":"back"})j", nullptr},
    {"swipe only on drag", R"j({"trigger":"click","action":"back","swipe":"left"})j",
     R"j({"trigger":"click","action":"back"})j", nullptr},
    {"condition defaults to eq",
     R"j({"trigger":"click","action":"back","condition":{"variable":"n","op":"about","value":3}})j",
     R"j({"trigger":"click","action":"back","condition":{"variable":"n","op":"eq","value":3}})j",
     nullptr},
    {"condition without value",
     R"j({"trigger":"click","action":"back","condition":{"variable":"n","op":"gt"}})j",
     R"j({"trigger":"click","action":"back"})j", nullptr},
    {"else only when true", R"j({"trigger":"click","action":"back","else":false})j",
     R"j({"trigger":"click","action":"back"})j", nullptr},
    {"else", R"j({"trigger":"click","action":"back","else":true})j",
     R"j({"trigger":"click","action":"back","else":true})j", nullptr},
    {"instant transition",
     R"j({"trigger":"click","action":"navigate","target":"s","transition":{"type":"instant","duration":100}})j",
     R"j({"trigger":"click","action":"navigate","target":"s"})j", nullptr},
    {"push slides from the left",
     R"j({"trigger":"click","action":"navigate","target":"s","transition":{"type":"push"}})j",
     R"j({"trigger":"click","action":"navigate","target":"s","transition":{"type":"push","direction":"left","duration":300,"easing":"cubic-bezier(0.22, 1, 0.36, 1)"}})j",
     nullptr},
    {"transition clamps",
     R"j({"trigger":"click","action":"change-to","target":"v","transition":{"type":"smart","direction":"up","duration":-4,"easing":"spring","bounce":0.4}})j",
     R"j({"trigger":"click","action":"change-to","target":"v","transition":{"type":"smart","direction":"up","duration":0,"easing":"spring","bounce":0.4}})j",
     nullptr},
    {"no transition for back",
     R"j({"trigger":"click","action":"back","transition":{"type":"push"}})j",
     R"j({"trigger":"click","action":"back"})j", nullptr},
};

TEST(NormalizeLinks, Table) {
  for (const LinkCase& c : kLinkCases) {
    Value prototype = Value::object({{"links", Value(Array{json(c.link)})}});
    for (IncompleteLinks mode : {IncompleteLinks::Drop, IncompleteLinks::Keep}) {
      // Keep mode uses keepMode only when the row has one. For "navigate without target" this
      // gives "" under Drop and the bare navigate link under Keep.
      const char* expected = mode == IncompleteLinks::Keep && c.keepMode ? c.keepMode : c.dropMode;
      Value links = normalizeLinks(prototype, mode);
      // An empty expectation means the link was dropped, so only the size of the result is
      // checked.
      if (*expected == '\0') {
        EXPECT_EQ(links.size(), 0u) << c.what << ": " << toJson(links);
      } else {
        // ASSERT ends the test on a size mismatch, so links[0] is never read from an empty result.
        ASSERT_EQ(links.size(), 1u) << c.what;
        EXPECT_EQ(links[0], json(expected)) << c.what << "\n  got " << toJson(links[0]);
      }
    }
  }
  // A non-object entry such as 1 is skipped while the valid link after it is kept. A prototype
  // with no "links" key normalises to an empty list. Both calls pass no mode.
  EXPECT_EQ(normalizeLinks(json(R"j({"links":[1,{"trigger":"click","action":"back"}]})j")).size(),
            1u);
  EXPECT_EQ(normalizeLinks(json(R"j({})j")).size(), 0u);
}

// A link with no transition gets an instant one that still carries the push defaults: left, 300
// and the default cubic-bezier. A transition that is present comes back exactly as given.
TEST(NormalizeLinks, TransitionsDefaultToInstant) {
  EXPECT_EQ(
      linkTransition(json(R"j({"trigger":"click","action":"back"})j")),
      json(
          R"j({"type":"instant","direction":"left","duration":300,"easing":"cubic-bezier(0.22, 1, 0.36, 1)"})j"));
  Value push = json(R"j({"type":"push","direction":"up","duration":200,"easing":"linear"})j");
  EXPECT_EQ(linkTransition(Value::object({{"transition", push}})), push);
}

// validateLink returns an optional message for the first rule that fails. The checks run in this
// order: the value is an object, trigger, action, the action's own fields, then the trigger's own
// fields. The expected texts show that a missing trigger prints as "missing", a non-string action
// prints its JSON (7), and string values print quoted.
TEST(ValidateLink, FirstFailureInOrder) {
  // Both lists are joined with ", " in the exact order the messages use, so reordering the allowed
  // names changes every message.
  const std::string triggers =
      "click, double-click, drag, hover, mouse-leave, while-hovering, mouse-down, mouse-up, "
      "while-pressing, key, "
      "long-press, delay, variable-change";
  const std::string actions =
      "navigate, back, scroll-to, open-overlay, swap-overlay, close-overlay, toggle-overlay, "
      "open-url, set-variable, "
      "set-theme, change-to, seek-video";
  struct Case {
    const char* link;
    std::string error;  // "" when valid
  } cases[] = {
      {R"j(3)j", "is not an object"},
      {R"j({"action":"back"})j", "trigger missing is not one of " + triggers},
      {R"j({"trigger":"tap","action":"back"})j", "trigger \"tap\" is not one of " + triggers},
      {R"j({"trigger":"click","action":7})j", "action 7 is not one of " + actions},
      {R"j({"trigger":"click","action":"navigate"})j", "navigate needs \"target\" (a layer id)"},
      {R"j({"trigger":"click","action":"seek-video","target":""})j",
       "seek-video needs \"target\" (a layer id)"},
      {R"j({"trigger":"click","action":"seek-video","target":"v","time":-1})j",
       "seek-video \"time\" must be seconds, 0 or more"},
      {R"j({"trigger":"click","action":"seek-video","target":"v","time":"2"})j",
       "seek-video \"time\" must be seconds, 0 or more"},
      {R"j({"trigger":"click","action":"open-url"})j", "open-url needs \"url\""},
      {R"j({"trigger":"click","action":"set-variable","value":1})j",
       "set-variable needs \"variable\""},
      {R"j({"trigger":"click","action":"set-variable","variable":"n"})j",
       "set-variable needs \"value\", \"expression\" or \"toggle: true\""},
      {R"j({"trigger":"click","action":"set-theme","theme":{}})j",
       "set-theme needs \"theme\" ({ axis: value })"},
      {R"j({"trigger":"key","action":"back"})j",
       "trigger \"key\" needs \"key\" (for example \"ArrowRight\")"},
      {R"j({"trigger":"variable-change","action":"back"})j",
       "trigger \"variable-change\" needs \"watch\" (a variable name)"},
      {R"j({"trigger":"click","action":"seek-video","target":"v","time":2.5})j", ""},
      {R"j({"trigger":"click","action":"set-variable","variable":"n","toggle":true})j", ""},
      {R"j({"trigger":"delay","action":"close-overlay"})j", ""},
  };
  // value_or("") maps a valid link, which has no error, onto the "" rows. The last three rows show
  // that a fractional seek time is accepted and that a delay trigger needs no extra field.
  for (const auto& c : cases) {
    auto error = validateLink(json(c.link));
    EXPECT_EQ(error.value_or(""), c.error) << c.link;
  }
}

// eq and neq compare as strings, so 3 equals "3", true equals "true", and a missing variable reads
// as "undefined". The ordering operators convert both sides to numbers, so "12" > 9 holds. When
// either side is not a number the condition fails, even for two strings.
TEST(Conditions, StringsForEqualityNumbersForOrder) {
  Value variables = json(R"j({"count":3,"name":"Ada","flag":true,"text":"12"})j");
  struct Case {
    const char* condition;
    bool applies;
  } cases[] = {
      {R"j({"variable":"count","op":"eq","value":"3"})j", true},
      {R"j({"variable":"count","op":"eq","value":3})j", true},
      {R"j({"variable":"count","op":"neq","value":3})j", false},
      {R"j({"variable":"flag","op":"eq","value":"true"})j", true},
      {R"j({"variable":"missing","op":"eq","value":"undefined"})j", true},
      {R"j({"variable":"text","op":"gt","value":9})j", true},
      {R"j({"variable":"count","op":"gte","value":3})j", true},
      {R"j({"variable":"count","op":"lt","value":3})j", false},
      {R"j({"variable":"count","op":"lte","value":"3"})j", true},
      {R"j({"variable":"name","op":"gt","value":1})j", false},  // not a number: the condition fails
      {R"j({"variable":"missing","op":"lt","value":1})j", false},
      {R"j({"variable":"name","op":"lt","value":"x"})j", false},
  };
  for (const auto& c : cases) {
    Value link =
        Value::object({{"trigger", "click"}, {"action", "back"}, {"condition", json(c.condition)}});
    EXPECT_EQ(linkApplies(link, variables), c.applies) << c.condition;
  }
  // A link with no condition applies whatever the variables hold.
  EXPECT_TRUE(linkApplies(json(R"j({"trigger":"click"})j"), variables));
  // conditionLabel gives display text per operator and "" for an unknown one such as "about",
  // which normalizeLinks rewrites to eq.
  EXPECT_EQ(conditionLabel("gte"), "At least");
  EXPECT_EQ(conditionLabel("neq"), "Not equal to");
  EXPECT_EQ(conditionLabel("about"), "");
}

// A link with "else":true continues the chain of the links before it and runs only when no earlier
// link in that chain ran. A link without else starts a new chain.
TEST(Conditions, IfElseChains) {
  std::vector<Value> links = {
      json(
          R"j({"trigger":"click","action":"navigate","target":"a","condition":{"variable":"count","op":"eq","value":3}})j"),
      json(R"j({"trigger":"click","action":"navigate","target":"b","else":true})j"),
  };
  // Joins the targets of the links chosen to run, in order, so "ad" means a ran and then d.
  auto targets = [&](const std::vector<Value>& chain, const char* variables) {
    std::string out;
    for (const Value& link : linksToRun(chain, json(variables))) out += link["target"].asString();
    return out;
  };
  // With count 3, the condition on a holds and the else link b is skipped. With count 4 it fails,
  // so b runs.
  EXPECT_EQ(targets(links, R"j({"count":3})j"), "a");
  EXPECT_EQ(targets(links, R"j({"count":4})j"), "b");

  std::vector<Value> longer = {
      json(R"j({"target":"a","condition":{"variable":"n","op":"gt","value":10}})j"),
      json(R"j({"target":"b","else":true,"condition":{"variable":"n","op":"gt","value":5}})j"),
      json(R"j({"target":"c","else":true})j"),
      json(R"j({"target":"d"})j"),  // a new chain
      json(R"j({"target":"e","else":true})j"),
  };
  // Tracing n=7: a needs n > 10 and fails. b is an else with its own n > 5 test, which passes, so
  // b runs and c is skipped. d has no else, so it starts a new chain and runs, and e is skipped.
  // The result is "bd". These links carry no trigger or action and are still chosen.
  EXPECT_EQ(targets(longer, R"j({"n":20})j"), "ad");
  EXPECT_EQ(targets(longer, R"j({"n":7})j"), "bd");
  EXPECT_EQ(targets(longer, R"j({"n":1})j"), "cd");
  std::vector<Value> leadingElse = {json(R"j({"target":"x","else":true})j"),
                                    json(R"j({"target":"y"})j")};
  EXPECT_EQ(targets(leadingElse, R"j({})j"), "y");  // an else with no chain before it never runs
}

// Variables can be bare names or wrapped in braces, and names may contain dots and colons. "+"
// concatenates once a string is involved and works left to right, so "a"+1+2 gives "a12" but
// 1+2+"a" gives "3a". "-", "*", "%" and "<" turn numeric strings into numbers. "==" compares the
// way conditions do. "&&", "||" and "!" yield booleans and treat the string "false" as false.
TEST(Expressions, GrammarAndValues) {
  Value variables = json(
      R"j({"count":2,"countText":"2","name":"Ada","on":true,"off":"false","zero":0,"a.b":5,"lib:x":1})j");
  struct Case {
    const char* expression;
    const char* value;
  } cases[] = {
      {"{count} + 1", "3"},
      {"{countText} + 1", R"j("21")j"},
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 4 - 3", "3"},
      {"7 % 4", "3"},
      {"-{count} * 2", "-4"},
      {"2.5 * 2", "5"},
      {"'Hi ' + name", R"j("Hi Ada")j"},
      {"\"a\" + 1 + 2", R"j("a12")j"},
      {"1 + 2 + \"a\"", R"j("3a")j"},
      {"{countText} - 1", "1"},
      {"count == '2'", "true"},
      {"count != 2", "false"},
      {"{countText} < 10", "true"},
      {"'b' > 'a'", "false"},  // compared as numbers
      {"count >= 2 && name == 'Ada'", "true"},
      {"zero || off", "false"},
      {"!on", "false"},
      {"!zero", "true"},
      {"!{off}", "true"},
      {"'true' && 1", "true"},
      {"true", "true"},
      {"a.b + lib:x", "6"},
  };
  // ASSERT stops before an error result is dereferenced.
  for (const auto& c : cases) {
    Result<Value> result = evaluateExpression(c.expression, variables);
    ASSERT_TRUE(result.ok()) << c.expression << ": " << result.error();
    EXPECT_EQ(*result, json(c.value)) << c.expression;
  }
}

// Division by zero, 0/0 and arithmetic on a non-numeric string all report "Not a number". An
// unknown name is reported without its braces. An unclosed quote or brace reports that opening
// character. A complete expression followed by more input reports the first extra token, as with
// "1 2".
TEST(Expressions, Errors) {
  Value variables = json(R"j({"count":2})j");
  struct Case {
    const char* expression;
    const char* error;
  } cases[] = {
      {"1 / 0", "Not a number"},
      {"foo + 1", "Unknown variable foo"},
      {"{missing}", "Unknown variable missing"},
      {"(1 + 2", "Expected )"},
      {"1 +", "Unexpected end"},
      {"", "Unexpected end"},
      {"1 2", "Unexpected 2"},
      {"* 3", "Unexpected *"},
      {"1 + )", "Unexpected )"},
      {"3 # 4", "Unexpected #"},
      {"'open", "Unexpected '"},
      {"{count", "Unexpected {"},
      {"count +", "Unexpected end"},
      {"'a' * 2", "Not a number"},
      {"0 / 0", "Not a number"},
  };
  for (const auto& c : cases) {
    Result<Value> result = evaluateExpression(c.expression, variables);
    ASSERT_FALSE(result.ok()) << c.expression << " gave " << toJson(result.value());
    EXPECT_EQ(result.error(), c.error) << c.expression;
  }
}

// Both parentheses and repeated "!" count toward the 256-level limit, so 200000 levels fail with
// this message instead of exhausting the stack. 250 levels around -1 still evaluate to -1.
TEST(Expressions, DeepNestingFailsInsteadOfExhaustingTheStack) {
  Value none = json("{}");
  std::string deep = std::string(200000, '(') + "1" + std::string(200000, ')');
  EXPECT_EQ(evaluateExpression(deep, none).error(), "Nested more than 256 levels deep");
  EXPECT_EQ(evaluateExpression(std::string(200000, '!') + "1", none).error(),
            "Nested more than 256 levels deep");
  std::string fine = std::string(250, '(') + "-1" + std::string(250, ')');
  ASSERT_TRUE(evaluateExpression(fine, none).ok());
  EXPECT_EQ(*evaluateExpression(fine, none), Value(-1));
}

// The axis with the larger absolute movement wins. A negative x means left and a negative y means
// up. For keys, case is ignored for the letter "a" but not for "ArrowRight".
TEST(Triggers, DragDirectionsAndKeys) {
  EXPECT_EQ(dragDirection(-10, 5), "left");
  EXPECT_EQ(dragDirection(10, -10), "right");  // equal movement counts as horizontal
  EXPECT_EQ(dragDirection(3, -10), "up");
  EXPECT_EQ(dragDirection(0, 4), "down");
  EXPECT_TRUE(keyMatches("a", "A"));
  EXPECT_TRUE(keyMatches("ArrowRight", "ArrowRight"));
  EXPECT_FALSE(keyMatches("ArrowRight", "arrowright"));
  EXPECT_FALSE(keyMatches("a", "b"));
}

// Only recognised values survive. Empty strings, an empty links list, false booleans, unknown
// words such as "diagonal", "hand" and "watch", and a colour that is not hex are all removed.
// scrollSpeed is clamped to the range -1 to 3, and a speed of 1 is dropped. scrollEffect is filled
// with defaults (distance 200, scale 1, opacity 0). Its distance is raised to at least 1, scale to
// at least 0 and opacity capped at 1. A numeric rotateX is kept, while the non-numeric translateZ
// and a negative start are removed.
TEST(NormalizePrototype, ValidValuesOnly) {
  struct Case {
    const char* input;
    const char* output;
  } cases[] = {
      {R"j({"flow":"Onboarding","flowDescription":"","match":"hero","input":"email","links":[]})j",
       R"j({"flow":"Onboarding","match":"hero","input":"email"})j"},
      {R"j({"scroll":"vertical","fixed":true,"sticky":false,"snap":"yes","cursor":"grab"})j",
       R"j({"scroll":"vertical","fixed":true,"cursor":"grab"})j"},
      {R"j({"scroll":"diagonal","cursor":"hand","device":"watch","playBackground":"red"})j",
       R"j({})j"},
      {R"j({"scrollSpeed":1,"device":"tablet","playBackground":"#112233"})j",
       R"j({"device":"tablet","playBackground":"#112233"})j"},
      {R"j({"scrollSpeed":5})j", R"j({"scrollSpeed":3})j"},
      {R"j({"scrollSpeed":-2})j", R"j({"scrollSpeed":-1})j"},
      {R"j({"scrollSpeed":0.5})j", R"j({"scrollSpeed":0.5})j"},
      {R"j({"scrollEffect":{}})j",
       R"j({"scrollEffect":{"distance":200,"x":0,"y":0,"scale":1,"rotate":0,"opacity":0}})j"},
      {R"j({"scrollEffect":{"distance":0,"scale":-1,"opacity":2,"rotateX":30,"translateZ":"far","start":-5}})j",
       R"j({"scrollEffect":{"distance":1,"x":0,"y":0,"scale":0,"rotate":0,"opacity":1,"rotateX":30}})j"},
      {R"j({"scrollEffect":{"y":-40,"start":100}})j",
       R"j({"scrollEffect":{"distance":200,"x":0,"y":-40,"scale":1,"rotate":0,"opacity":0,"start":100}})j"},
  };
  // Each input is compared with the complete expected object, so any extra or missing key fails
  // the case.
  for (const auto& c : cases)
    EXPECT_EQ(normalizePrototype(json(c.input)), json(c.output)) << c.input;
}

// Progress is (scroll - start) / distance clamped to the range 0 to 1: with start 100 and distance
// 200, scroll 200 gives 0.5 and 50 gives 0. A zero distance acts as a step at start. At progress
// 0.5 each value moves halfway from its resting value: x 10 gives dx 5, y -40 gives -20, scale
// goes from 1 toward 0.5 to reach 0.75, and opacity goes from 1 toward 0 to reach 0.5.
TEST(ScrollEffects, ProgressAndTransform) {
  Value effect = json(
      R"j({"distance":200,"x":10,"y":-40,"scale":0.5,"rotate":90,"opacity":0,"rotateX":30,"start":100})j");
  EXPECT_EQ(scrollProgress(effect, 50), 0);
  EXPECT_EQ(scrollProgress(effect, 200), 0.5);
  EXPECT_EQ(scrollProgress(effect, 900), 1);
  EXPECT_EQ(scrollProgress(json(R"j({"distance":0,"start":10})j"), 9), 0);
  EXPECT_EQ(scrollProgress(json(R"j({"distance":0,"start":10})j"), 10), 1);
  // The third argument is the layer's own rotateX of 10, which moves halfway toward the effect's
  // 30 and gives 20. rotateY stays unset because neither the layer nor the effect names it.
  ScrollEffectTransform t = scrollEffectAt(effect, 0.5, json(R"j({"rotateX":10})j"));
  EXPECT_EQ(t.dx, 5);
  EXPECT_EQ(t.dy, -20);
  EXPECT_EQ(t.scale, 0.75);
  EXPECT_EQ(t.rotate, 45);
  EXPECT_EQ(t.opacityFactor, 0.5);
  ASSERT_TRUE(t.rotateX);
  EXPECT_EQ(*t.rotateX, 20);
  EXPECT_FALSE(t.rotateY);
}

}  // namespace
}  // namespace vexa
