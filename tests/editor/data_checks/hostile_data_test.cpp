// Layer data as a hostile script hands it over: huge objects, strings and
// lists, and numbers that are not finite. Each gets its warning or refusal,
// and none may crash or take unbounded time (the test's timeout is the bound;
// nothing here measures time).
#include <cmath>
#include <limits>

#include "checks_test_support.h"

namespace vexa::data_checks {
namespace {

using testing::json;

// Builds the JSON document once, in a function-local static, and hands out a Context over it with
// a null library pointer. The document has a version and no children, so no uid or id in the data
// under test can clash with it.
Context emptyContext() {
  static const Value document = json(R"({"version":"3.0","children":[]})");
  return Context{document, nullptr};
}

TEST(HostileData, AHundredThousandUnknownKeys) {
  Object data;
  data.set("type", Value("frame"));
  for (int i = 0; i < 100000; ++i) data.set("unknown" + std::to_string(i), Value(i));
  // marginLeft goes in after the hundred thousand unknown keys. It is the one key here that intake
  // removes rather than keeps, so the final has() check can tell it apart from the warned-about
  // unknown keys.
  data.set("marginLeft", Value(1));
  Intake intake = takeInLayer(Value(std::move(data)), emptyContext());
  EXPECT_EQ(intake.warnings.size(), 100000u + 2);  // the keys, the margin, the missing name
  EXPECT_EQ(intake.layer.size(), 100000u + 2);     // the unknown keys stay, with type and uid
  EXPECT_FALSE(intake.layer.has("marginLeft"));
}

// Each of four routes takes a 10 MB string: geometry, fontFamily, fill, and a property name. A
// fifth route reads it as a rule, and a sixth as an easing argument. Each must come back with a
// bounded result.
TEST(HostileData, TenMegabyteStrings) {
  std::string big(10 * 1024 * 1024, 'x');
  Value layer = json(R"({"type":"path","name":"P"})")
                    .with("geometry", Value("M" + big))
                    .with("fontFamily", Value(std::string(10 * 1024 * 1024, '7')))
                    .with("fill", Value("#" + big))
                    .with(big, Value(1));
  Intake intake = takeInLayer(layer, emptyContext());
  ASSERT_EQ(intake.warnings.size(), 4u);
  // rfind(…, 0) == 0 is a starts-with test: the fontFamily warning, second in order, opens by
  // quoting the value's first characters.
  EXPECT_EQ(intake.warnings[1].rfind("\"P\" fontFamily: \"777", 0), 0u);
  EXPECT_NE(intake.warnings[2].find("geometry is not SVG path data"), std::string::npos);
  // One 10 MB word between "never" and a colour still yields a two-entry rule.
  EXPECT_EQ(readRule("never " + big + " #000").size(), 2u);
  EXPECT_TRUE(easingProblem(Value("cubic-bezier(" + big + ")")).has_value());
}

TEST(HostileData, AHundredThousandChildrenAndLinks) {
  // One invalid fill per child gives exactly one warning per child, and all 100000 children
  // survive intake.
  Array children(100000, json(R"({"type":"rectangle","fill":"nope"})"));
  Value frame = json(R"({"type":"frame","name":"F"})").with("children", Value(children));
  Intake intake = takeInLayer(frame, emptyContext());
  EXPECT_EQ(intake.layer["children"].size(), 100000u);
  EXPECT_EQ(intake.warnings.size(), 100000u);

  Array links(100000, json(R"({"trigger":"click","action":"back"})"));
  // The after document is the before document with its only frame given prototype metadata that
  // holds all the identical links. checkCommit compares the two documents.
  Value before = json(R"({"version":"3.0","children":[{"uid":"a0000000","type":"frame"}]})");
  Value after = updateNode(before, "a0000000", [&](const Value& node) {
    return node.with("metadata", Value::object({{"type", "vexa.prototype"},
                                                {"prototype", Value::object({{"links", links}})}}));
  });
  Warnings warnings = checkCommit(before, after, Libraries());
  EXPECT_EQ(warnings.size(), 99999u) << "every link after the first repeats it";
}

TEST(HostileData, NumbersThatAreNotFiniteInEveryNumericProperty) {
  // -0.0 is included as the finite control among NaN and both infinities.
  const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), -0.0};
  for (double v : values) {
    Object data;
    data.set("type", Value("icon"));
    data.set("name", Value("I"));
    // Twelve numeric layer properties plus a blur radius below, all set to the same value.
    for (const char* key : {"fontSize", "opacity", "gap", "rotation", "letterSpacing", "lineHeight",
                            "width", "height", "polygonCount", "weight", "x", "y"})
      data.set(key, Value(v));
    data.set("effect", Value::object({{"type", "blur"}, {"radius", Value(v)}}));
    Intake intake = takeInLayer(Value(std::move(data)), emptyContext());
    // std::isfinite(-0.0) is true, so -0 takes the first branch.
    bool finite = std::isfinite(v);
    // Every non-finite number is named as written; -0 is an ordinary 0.
    for (const std::string& w : intake.warnings) EXPECT_EQ(w.find("null"), std::string::npos) << w;
    if (finite) {
      // Worked case v = -0.0: polygonCount 0 is under 3, so it draws 3 sides. weight 0 is under
      // 100, so it draws as 100. The other ten keys and the blur radius accept 0 with no warning,
      // and -0 prints as "0".
      EXPECT_EQ(
          intake.warnings,
          (Warnings{
              R"j("I" polygonCount: 0 is not a whole number of 3 or more; it draws 3 sides.)j",
              R"j("I" weight: 0 is outside 100..700 (the icon fonts' range); it draws as 100.)j"}));
    } else {
      // Non-finite values must produce at least nine warnings. Their exact text is not pinned
      // here, only that none says "null".
      EXPECT_GE(intake.warnings.size(), 9u);
    }
  }
}

TEST(HostileData, PrototypeKeysAreOrdinaryKeys) {
  // "__proto__" and "constructor" arrive as object-valued keys, and a child carries "__proto__":
  // null. The fill inside "__proto__" must not end up on the layer.
  Value data =
      json(R"({"type":"frame","name":"F","__proto__":{"fill":"#f00"},"constructor":{"prototype":{}},
                         "children":[{"type":"text","__proto__":null,"fill":"#000"}]})");
  Intake intake = takeInLayer(data, emptyContext());
  EXPECT_FALSE(intake.layer.has("fill"));
  EXPECT_EQ(intake.warnings.size(), 3u);
  // A variable named __proto__ that refers to itself is reported as a one-variable loop, like any
  // other name.
  EXPECT_EQ(checkVariableLoops(json(R"({"__proto__":{"type":"color","value":"$__proto__"}})")),
            (Warnings{"variables $__proto__ → $__proto__ refer to each other in a loop; they "
                      "resolve to nothing. Give one of them a real value."}));
}

}  // namespace
}  // namespace vexa::data_checks
