#include "checks_test_support.h"

namespace vexa::data_checks {
namespace {

using testing::errorOf;
using testing::joined;
using testing::json;

TEST(KnownProperties, AreThe117InOrder) {
  const auto& known = knownProperties();
  ASSERT_EQ(known.size(), 117u);
  EXPECT_EQ(known.front(), "uid");
  EXPECT_EQ(known[17], "width");
  EXPECT_EQ(known.back(), "hangingPunctuation");
  EXPECT_TRUE(isKnownProperty("cornerSmoothing"));
  EXPECT_FALSE(isKnownProperty("cornersmoothing"));
  EXPECT_EQ(creatableTypes().size(), 11u);
}

struct RepairCase {
  const char* name;
  const char* data;
  const char* repaired;
  std::vector<std::string> warnings;
};

TEST(PropertyRepair, RepairsDropsAndKeepsUnknownKeys) {
  const RepairCase cases[] = {
      {"an alias from CSS is dropped with its suggestion",
       R"({"type":"frame","name":"Card","backgroundColor":"#fff"})",
       R"({"type":"frame","name":"Card"})",
       {R"("Card": "backgroundColor" is not a Vexa property and was ignored; did you mean "fill"?)"}},
      {"a known property in another case moves to its name",
       R"({"type":"frame","name":"Card","Fill":"#fff"})",
       R"({"type":"frame","name":"Card","fill":"#fff"})",
       {R"("Card": "Fill" is not a property; used it as "fill".)"}},
      {"a case-insensitive match whose property is present is a near miss instead",
       R"({"type":"frame","fill":"#000","FILL":"#fff"})",
       R"({"type":"frame","fill":"#000"})",
       {R"("frame": "FILL" is not a Vexa property and was ignored; did you mean "fill"?)"}},
      {"margins are dropped",
       R"({"type":"text","marginTop":8,"margin":4})",
       R"({"type":"text"})",
       {R"("text": Vexa has no marginTop; it was ignored. Space layers with the parent's gap or padding.)",
        R"("text": Vexa has no margin; it was ignored. Space layers with the parent's gap or padding.)"}},
      {"two swapped letters are two edits",
       R"({"fotnSize":12})",
       R"({})",
       {R"("node": "fotnSize" is not a Vexa property and was ignored; did you mean "fontSize"?)"}},
      {"three edits away stays on the layer",
       R"({"type":"text","fontSizeXyz":12})",
       R"({"type":"text","fontSizeXyz":12})",
       {R"("text": "fontSizeXyz" is not a property this editor knows; it is saved but has no effect.)"}},
      {"keys of 3 characters are not compared; 4 are",
       R"({"gpa":1,"gapp":2})",
       R"({"gpa":1})",
       {R"("node": "gpa" is not a property this editor knows; it is saved but has no effect.)",
        R"("node": "gapp" is not a Vexa property and was ignored; did you mean "gap"?)"}},
      {"short aliases still count",
       R"({"name":"Row","bg":"red","align":"center","visible":false})",
       R"({"name":"Row"})",
       {R"("Row": "bg" is not a Vexa property and was ignored; did you mean "fill"?)",
        R"("Row": "align" is not a Vexa property and was ignored; did you mean "alignItems"?)",
        R"("Row": "visible" is not a Vexa property and was ignored; did you mean "enabled"?)"}},
      {"prototype keys are only unknown keys",
       R"({"name":"X","__proto__":{"polluted":true},"constructor":1})",
       R"({"name":"X","__proto__":{"polluted":true},"constructor":1})",
       {R"("X": "__proto__" is not a property this editor knows; it is saved but has no effect.)",
        R"("X": "constructor" is not a property this editor knows; it is saved but has no effect.)"}},
      {"a stroke record of another tool becomes the three fields",
       R"({"type":"rectangle","stroke":{"align":"Inside","thickness":2,"fill":"#000"}})",
       R"({"type":"rectangle","stroke":"#000","strokeWidth":2,"strokeAlignment":"inner"})",
       {R"("rectangle": stroke { align, thickness, fill } was stored as stroke, strokeWidth, strokeAlignment (the Vexa form).)"}},
      {"given stroke fields win and an unknown alignment is not mapped",
       R"({"stroke":{"align":"middle","thickness":2,"fill":"#000"},"strokeWidth":1})",
       R"({"stroke":"#000","strokeWidth":1})",
       {R"("node": stroke { align, thickness, fill } was stored as stroke, strokeWidth (the Vexa form).)"}},
      {"a typed stroke paint is left alone",
       R"({"stroke":{"type":"color","color":"#000","thickness":2}})",
       R"({"stroke":{"type":"color","color":"#000","thickness":2}})",
       {}},
      {"children are repaired with their position in the label",
       R"({"type":"frame","name":"Card","children":[{"type":"text","name":"Title"},{"type":"text","name":"Body","textColor":"#333"},"junk"]})",
       R"({"type":"frame","name":"Card","children":[{"type":"text","name":"Title"},{"type":"text","name":"Body"},"junk"]})",
       {R"("Card" > child 2 "Body": "textColor" is not a Vexa property and was ignored; did you mean "fill"?)"}},
      {"grandchildren carry both positions",
       R"({"name":"A","children":[{"children":[{"type":"icon","colour":"red"}]}]})",
       R"({"name":"A","children":[{"children":[{"type":"icon"}]}]})",
       {R"("A" > child 1 "node" > child 1 "icon": "colour" is not a Vexa property and was ignored; did you mean "fill"?)"}},
  };
  for (const RepairCase& c : cases) {
    Value data = json(c.data);
    Warnings warnings = repairProperties(data);
    EXPECT_EQ(data, json(c.repaired)) << c.name;
    EXPECT_EQ(warnings, c.warnings) << c.name << joined(warnings);
  }
}

TEST(PropertyRepair, RefusesOldNamesListingTheNewOnes) {
  struct Case {
    const char* data;
    const char* error;
  } cases[] = {
      {R"({"type":"ref","ref":"abc","name":"Btn"})",
       R"("Btn": old names are not accepted. Use the new names: type "ref" → "instance", "ref" → "of".)"},
      {R"j({"type":"frame","width":"fill_container","height":"fit_content(40)","justifyContent":"space_between"})j",
       R"("frame": old names are not accepted. Use the new names: "fill_container" → "fill", "fit_content" → "hug", "space_between" → "between".)"},
      {R"({"reusable":true,"layoutPosition":"absolute","textGrowth":"auto","descendants":{}})",
       R"("node": old names are not accepted. Use the new names: "reusable" → "component", "layoutPosition" → "absolute", "textGrowth" → "textResize", "descendants" → "overrides".)"},
      {R"({"type":"text","textResize":"fixed-width-height","alignContent":"space_evenly"})",
       R"("text": old names are not accepted. Use the new names: "fixed-width-height" → "fixed", "space_evenly" → "evenly".)"},
      {R"({"name":"Card","children":[{"name":"Row","children":[{"type":"frame","width":"fill_container"}]}]})",
       R"("Card" > child 1 "Row" > child 1 "frame": old names are not accepted. Use the new names: "fill_container" → "fill".)"},
      {R"({"type":"instance","name":"Card","of":"c","overrides":{"title":{"textGrowth":"auto"}}})",
       R"("Card" › "title": old names are not accepted. Use the new names: "textGrowth" → "textResize".)"},
      {R"({"type":"instance","of":"c","overrides":{"slot":{"children":[{"type":"ref"}]}}})",
       R"("instance" › "slot" > child 1 "ref": old names are not accepted. Use the new names: type "ref" → "instance".)"},
      // Values that only look like the old ones are not refused.
      {R"j({"type":"frame","width":"fill(200)","justifyContent":"between","name":"ref"})j", ""},
  };
  for (const auto& c : cases) {
    Value data = json(c.data);
    EXPECT_EQ(errorOf([&] { repairProperties(data); }), c.error) << c.data;
  }
}

TEST(PropertyRepair, RefusesNestingPastTheLimitInsteadOfExhaustingTheStack) {
  Value data = json(R"({"type":"frame"})");
  for (int i = 0; i < 300; ++i)
    data = Value::object({{"type", "frame"}, {"children", Value::array({data})}});
  std::string error = errorOf([&] { repairProperties(data); });
  EXPECT_NE(error.find("nested more than 256 levels deep"), std::string::npos) << error;

  Value shallow = json(R"({"type":"frame"})");
  for (int i = 0; i < 200; ++i)
    shallow = Value::object({{"type", "frame"}, {"children", Value::array({shallow})}});
  EXPECT_EQ(errorOf([&] { repairProperties(shallow); }), "");
}

}  // namespace
}  // namespace vexa::data_checks
