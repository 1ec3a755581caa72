/*
 * Tests the step that repairs a layer's property keys before any other check: the fixed table of
 * known property names, and repairProperties, which rewrites a parsed layer in place and returns
 * warnings. Each case parses JSON with json, runs the repair, and compares both the rewritten
 * value and the warning list. A second group expects a thrown error instead of warnings when old
 * names appear, read through errorOf, which yields an empty string when nothing is thrown. The
 * last test pins the nesting depth at which the repair refuses to recurse.
 */
#include "checks_test_support.h"

namespace vexa::data_checks {
namespace {

using testing::errorOf;
using testing::joined;
using testing::json;

// Pins the table's size, its first, eighteenth and last entries, so any insertion or reordering of
// known properties fails here.
TEST(KnownProperties, AreThe117InOrder) {
  const auto& known = knownProperties();
  ASSERT_EQ(known.size(), 117u);
  EXPECT_EQ(known.front(), "uid");
  EXPECT_EQ(known[17], "width");
  EXPECT_EQ(known.back(), "hangingPunctuation");
  // Lookup is case-sensitive: only the exact camel-case spelling counts as known.
  EXPECT_TRUE(isKnownProperty("cornerSmoothing"));
  EXPECT_FALSE(isKnownProperty("cornersmoothing"));
  EXPECT_EQ(creatableTypes().size(), 11u);
}

// One repair scenario: the label printed on failure, the input layer as JSON, the layer expected
// after repair, and the exact warnings in order.
struct RepairCase {
  const char* name;
  const char* data;
  const char* repaired;
  std::vector<std::string> warnings;
};

// Three outcomes are covered: a key is renamed, dropped with a suggestion, or kept as an unknown
// key. A key is only suggested when it has at least 4 characters and is within two edits of a
// known name, for example "fotnSize" to "fontSize" by two substitutions, while "fontSizeXyz" is
// three insertions away and is kept. Labels use the layer's name, else its type, else "node".
TEST(PropertyRepair, RepairsDropsAndKeepsUnknownKeys) {
  // A stroke record becomes separate fields only when it has no "type"; a strokeWidth already on
  // the layer (1) wins over the record's thickness (2), and an alignment other than "Inside"
  // writes no strokeAlignment, so the warning names only the fields written.
  const RepairCase cases[] = {
      {"an alias from CSS is dropped with its suggestion",
       R"j({"type":"frame","name":"Card","backgroundColor":"#fff"})j",
       R"j({"type":"frame","name":"Card"})j",
       {R"j("Card": "backgroundColor" is not a Vexa property and was ignored; did you mean "fill"?)j"}},
      {"a known property in another case moves to its name",
       R"j({"type":"frame","name":"Card","Fill":"#fff"})j",
       R"j({"type":"frame","name":"Card","fill":"#fff"})j",
       {R"j("Card": "Fill" is not a property; used it as "fill".)j"}},
      {"a case-insensitive match whose property is present is a near miss instead",
       R"j({"type":"frame","fill":"#000","FILL":"#fff"})j",
       R"j({"type":"frame","fill":"#000"})j",
       {R"j("frame": "FILL" is not a Vexa property and was ignored; did you mean "fill"?)j"}},
      {"margins are dropped",
       R"j({"type":"text","marginTop":8,"margin":4})j",
       R"j({"type":"text"})j",
       {R"j("text": Vexa has no marginTop; it was ignored. Space layers with the parent's gap or padding.)j",
        R"j("text": Vexa has no margin; it was ignored. Space layers with the parent's gap or padding.)j"}},
      {"two swapped letters are two edits",
       R"j({"fotnSize":12})j",
       R"j({})j",
       {R"j("node": "fotnSize" is not a Vexa property and was ignored; did you mean "fontSize"?)j"}},
      {"three edits away stays on the layer",
       R"j({"type":"text","fontSizeXyz":12})j",
       R"j({"type":"text","fontSizeXyz":12})j",
       {R"j("text": "fontSizeXyz" is not a property this editor knows; it is saved but has no effect.)j"}},
      {"keys of 3 characters are not compared; 4 are",
       R"j({"gpa":1,"gapp":2})j",
       R"j({"gpa":1})j",
       {R"j("node": "gpa" is not a property this editor knows; it is saved but has no effect.)j",
        R"j("node": "gapp" is not a Vexa property and was ignored; did you mean "gap"?)j"}},
      {"short aliases still count",
       R"j({"name":"Row","bg":"red","align":"center","visible":false})j",
       R"j({"name":"Row"})j",
       {R"j("Row": "bg" is not a Vexa property and was ignored; did you mean "fill"?)j",
        R"j("Row": "align" is not a Vexa property and was ignored; did you mean "alignItems"?)j",
        R"j("Row": "visible" is not a Vexa property and was ignored; did you mean "enabled"?)j"}},
      {"prototype keys are only unknown keys",
       R"j({"name":"X","__proto__":{"polluted":true},"constructor":1})j",
       R"j({"name":"X","__proto__":{"polluted":true},"constructor":1})j",
       {R"j("X": "__proto__" is not a property this editor knows; it is saved but has no effect.)j",
        R"j("X": "constructor" is not a property this editor knows; it is saved but has no effect.)j"}},
      {"a stroke record of another tool becomes the three fields",
       R"j({"type":"rectangle","stroke":{"align":"Inside","thickness":2,"fill":"#000"}})j",
       R"j({"type":"rectangle","stroke":"#000","strokeWidth":2,"strokeAlignment":"inner"})j",
       {R"j("rectangle": stroke { align, thickness, fill } was stored as stroke, strokeWidth, strokeAlignment (the Vexa form).)j"}},
      {"given stroke fields win and an unknown alignment is not mapped",
       R"j({"stroke":{"align":"middle","thickness":2,"fill":"#000"},"strokeWidth":1})j",
       R"j({"stroke":"#000","strokeWidth":1})j",
       {R"j("node": stroke { align, thickness, fill } was stored as stroke, strokeWidth (the Vexa form).)j"}},
      {"a typed stroke paint is left alone",
       R"j({"stroke":{"type":"color","color":"#000","thickness":2}})j",
       R"j({"stroke":{"type":"color","color":"#000","thickness":2}})j",
       {}},
      {"children are repaired with their position in the label",
       R"j({"type":"frame","name":"Card","children":[{"type":"text","name":"Title"},{"type":"text","name":"Body","textColor":"#333"},"junk"]})j",
       R"j({"type":"frame","name":"Card","children":[{"type":"text","name":"Title"},{"type":"text","name":"Body"},"junk"]})j",
       {R"j("Card" > child 2 "Body": "textColor" is not a Vexa property and was ignored; did you mean "fill"?)j"}},
      {"grandchildren carry both positions",
       R"j({"name":"A","children":[{"children":[{"type":"icon","colour":"red"}]}]})j",
       R"j({"name":"A","children":[{"children":[{"type":"icon"}]}]})j",
       {R"j("A" > child 1 "node" > child 1 "icon": "colour" is not a Vexa property and was ignored; did you mean "fill"?)j"}},
  };
  // repairProperties mutates data in place, so the comparison is against the repaired JSON rather
  // than the input; the joined warnings are printed beside the case name to show the full list on
  // failure.
  for (const RepairCase& c : cases) {
    Value data = json(c.data);
    Warnings warnings = repairProperties(data);
    EXPECT_EQ(data, json(c.repaired)) << c.name;
    EXPECT_EQ(warnings, c.warnings) << c.name << joined(warnings);
  }
}

// Old names are an error rather than a warning, and one message lists every old name found on the
// layer, including ones found in a child or inside an override value.
TEST(PropertyRepair, RefusesOldNamesListingTheNewOnes) {
  // error is the exact expected message, or an empty string when the layer must pass.
  struct Case {
    const char* data;
    const char* error;
  } cases[] = {
      {R"j({"type":"ref","ref":"abc","name":"Btn"})j",
       R"j("Btn": old names are not accepted. Use the new names: type "ref" → "instance", "ref" → "of".)j"},
      {R"j({"type":"frame","width":"fill_container","height":"fit_content(40)","justifyContent":"space_between"})j",
       R"j("frame": old names are not accepted. Use the new names: "fill_container" → "fill", "fit_content" → "hug", "space_between" → "between".)j"},
      {R"j({"reusable":true,"layoutPosition":"absolute","textGrowth":"auto","descendants":{}})j",
       R"j("node": old names are not accepted. Use the new names: "reusable" → "component", "layoutPosition" → "absolute", "textGrowth" → "textResize", "descendants" → "overrides".)j"},
      {R"j({"type":"text","textResize":"fixed-width-height","alignContent":"space_evenly"})j",
       R"j("text": old names are not accepted. Use the new names: "fixed-width-height" → "fixed", "space_evenly" → "evenly".)j"},
      {R"j({"name":"Card","children":[{"name":"Row","children":[{"type":"frame","width":"fill_container"}]}]})j",
       R"j("Card" > child 1 "Row" > child 1 "frame": old names are not accepted. Use the new names: "fill_container" → "fill".)j"},
      {R"j({"type":"instance","name":"Card","of":"c","overrides":{"title":{"textGrowth":"auto"}}})j",
       R"j("Card" › "title": old names are not accepted. Use the new names: "textGrowth" → "textResize".)j"},
      {R"j({"type":"instance","of":"c","overrides":{"slot":{"children":[{"type":"ref"}]}}})j",
       R"j("instance" › "slot" > child 1 "ref": old names are not accepted. Use the new names: type "ref" → "instance".)j"},
      // Values that only look like the old ones are not refused.
      {R"j({"type":"frame","width":"fill(200)","justifyContent":"between","name":"ref"})j", ""},
  };
  // The lambda throws on refusal; errorOf turns that into its message so a passing layer compares
  // equal to "".
  for (const auto& c : cases) {
    Value data = json(c.data);
    // The label forms show how paths are written: "›" steps into an override key and "> child n"
    // steps into the 1-based child at that position.
    EXPECT_EQ(errorOf([&] { repairProperties(data); }), c.error) << c.data;
  }
}

// Wrapping the seed frame 300 times gives 301 levels, past the limit of 256 named in the message;
// 200 wrappers give 201 levels and must repair with no error.
TEST(PropertyRepair, RefusesNestingPastTheLimitInsteadOfExhaustingTheStack) {
  Value data = json(R"j({"type":"frame"})j");
  for (int i = 0; i < 300; ++i)
    data = Value::object({{"type", "frame"}, {"children", Value::array({data})}});
  std::string error = errorOf([&] { repairProperties(data); });
  EXPECT_NE(error.find("nested more than 256 levels deep"), std::string::npos) << error;

  Value shallow = json(R"j({"type":"frame"})j");
  for (int i = 0; i < 200; ++i)
    shallow = Value::object({{"type", "frame"}, {"children", Value::array({shallow})}});
  EXPECT_EQ(errorOf([&] { repairProperties(shallow); }), "");
}

}  // namespace
}  // namespace vexa::data_checks
