// The checks across a document: overlapping screens, flows, states,
// consistency between screens, the document's rules, repeated groups and
// the components made from them; and documents no check may fail on.
#include <string>

#include "checks_test_support.h"

namespace vexa::checks {
namespace {

using namespace testing;

// Builds a top-level frame named after its uid with layout none; fields is spliced in raw as JSON
// members without a leading comma, and children must be JSON array text.
std::string screenJson(const std::string& uid, const std::string& fields,
                       const std::string& children = "[]") {
  return R"({"uid":")" + uid + R"(","type":"frame","name":")" + uid + R"(","layout":"none")" +
         (fields.empty() ? "" : "," + fields) + R"(,"children":)" + children + "}";
}

// Builds a 50 × 50 frame with one click link of the given action and target; extra is spliced
// inside the link object after target, so it must begin with a comma.
std::string link(const std::string& uid, const std::string& action, const std::string& target,
                 const std::string& extra = "") {
  return R"({"uid":")" + uid +
         R"(","type":"frame","width":50,"height":50,"metadata":{"prototype":{"links":[{"trigger":"click","action":")" +
         action + R"(","target":")" + target + "\"" + extra + "}]}}}";
}

// Boxes come from options.bounds: a spans x 0 to 100 and b starts at 91, so b lies 9 px inside a,
// above the 8 px allowed; the issue is keyed on b and names a.
TEST(OverlapCheck, ScreensOverEachOtherByMoreThan8) {
  Value doc = document("[" + screenJson("a", R"("width":100,"height":100)") + "," +
                       screenJson("b", R"("width":100,"height":100)") + "," +
                       screenJson("c", R"("width":100,"height":100)") + "]");
  CheckOptions options;
  options.bounds = bounds({{"a", Box{0, 0, 100, 100}},
                           {"b", Box{91, 0, 100, 100}},     // 9 px inside a
                           {"c", Box{192, 0, 100, 100}}});  // 8 px inside b: not counted
  auto issues = check(doc, "overlap", options);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].key, "b");
  EXPECT_EQ(issues[0].message, "Overlaps \"a\" on the canvas.");
  EXPECT_TRUE(check(doc, "overlap").empty());  // needs boxes
}

// s1 starts the flow and links through s2, s3 and s4 to s5, which has no link of its own; s1 also
// opens ov with closeOnOutside false, and del, labelled "Delete account", just goes back.
TEST(FlowCheck, DestructiveActionsOverlaysDistanceAndDeadEnds) {
  std::string deleteButton =
      R"({"uid":"del","type":"frame","metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}},"children":[{"uid":"dt","type":"text","content":"Delete account"}]})";
  Value doc = document(
      "[" +
      screenJson("s1", R"("metadata":{"prototype":{"flow":"Start"}})",
                 "[" + link("l1", "navigate", "s2") + "," +
                     link("o1", "open-overlay", "ov", R"(,"overlay":{"closeOnOutside":false})") +
                     "]") +
      "," + screenJson("s2", "", "[" + link("l2", "navigate", "s3") + "," + deleteButton + "]") +
      "," + screenJson("s3", "", "[" + link("l3", "navigate", "s4") + "]") + "," +
      screenJson("s4", "", "[" + link("l4", "navigate", "s5") + "]") + "," + screenJson("s5", "") +
      "," + screenJson("ov", "") + "]");
  auto issues = check(doc, "flow");
  // Pairing key and message lets one comparison check both the order of the issues and their text.
  std::vector<std::pair<std::string, std::string>> got;
  for (const Issue& i : issues) got.push_back({i.key, i.message});
  // s5 gets two issues: one for being four steps from s1, one for having no way out.
  std::vector<std::pair<std::string, std::string>> expected{
      {"del",
       "\"Delete account\" acts at once. Ask first (an overlay with Cancel), or offer Undo "
       "after it."},
      {"ov",
       "This overlay has no close action and a click outside does not close it. Add a "
       "close button."},
      {"s5",
       "This screen is 4 steps from the start. Things people need often should be one or "
       "two steps away."},
      {"s5",
       "You can reach this screen but not leave it: no link goes back or on. Add a back or "
       "close action."},
  };
  EXPECT_EQ(got, expected);
}

// Two members of set List differ only in state and height: loading without an error member is one
// issue, and loading's 120 px against the default's 200 is the other, fixed by setting height 200.
TEST(StatesCheck, LoadingWithoutErrorAndJumpingHeights) {
  // Builds a component frame named List whose variant props give its state.
  auto member = [](const std::string& uid, const std::string& state, int height) {
    return R"({"uid":")" + uid + R"(","type":"frame","component":true,"name":"List","height":)" +
           std::to_string(height) + R"(,"metadata":{"variant":{"set":"List","props":{"state":")" +
           state + R"("}}}})";
  };
  Value doc = document("[]", R"({"components":[)" + member("m1", "default", 200) + "," +
                                 member("m2", "loading", 120) + "]}");
  auto issues = check(doc, "states");
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].message,
            "\"List\" has a loading state but no error state. Show what happens when loading "
            "fails.");
  EXPECT_EQ(issues[1].key, "m2");
  EXPECT_EQ(issues[1].message,
            "Its loading state is 120 px high and the loaded one 200: the screen jumps when "
            "content arrives.");
  EXPECT_EQ(toJson(issues[1].fix->patch), R"({"height":200})");
  // Default, loading and error at one height leave nothing to report.
  Value complete =
      document("[]", R"({"components":[)" + member("m1", "default", 200) + "," +
                         member("m2", "loading", 200) + "," + member("m3", "error", 200) + "]}");
  EXPECT_TRUE(check(complete, "states").empty());
}

// Layers fill with $error, $success and $on-error; only $error is reported, its value not being
// read as red, and danger is used by no layer.
TEST(ConsistencyChecks, ColoursWordsSizesMarginsAndBackButtons) {
  Value colours = document(
      "[" +
          screenJson(
              "s", R"("width":390,"height":844)",
              R"([{"uid":"a","type":"frame","fill":"$error"},{"uid":"b","type":"frame","fill":"$success"},{"uid":"c","type":"frame","fill":"$on-error"}])") +
          "]",
      R"({"variables":{"error":{"type":"color","value":"#2563eb"},"success":{"type":"color","value":"#16a34a"},"on-error":{"type":"color","value":"#ffffff"},"danger":{"type":"color","value":"#0000ff"}}})");
  auto issues = check(colours, "color-only");
  ASSERT_EQ(issues.size(), 1u);  // danger is not used; on-error is skipped
  EXPECT_EQ(issues[0].message, "$error is not red, the colour people read for it.");

  // Builds a frame with a click back link and one text child whose uid adds "t".
  auto button = [](const std::string& uid, const std::string& label) {
    return R"({"uid":")" + uid +
           R"(","type":"frame","metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}},"children":[{"uid":")" +
           uid + R"(t","type":"text","content":")" + label + R"("}]})";
  };
  // s1 labels two back buttons "Delete" and s2 labels one "Remove item"; the issue falls on c and
  // compares first words, "Remove" against "Delete".
  Value words = document(
      "[" +
      screenJson("s1", R"("width":390,"height":844)",
                 "[" + button("a", "Delete") + "," + button("b", "Delete") + "]") +
      "," +
      screenJson("s2", R"("width":390,"height":844)", "[" + button("c", "Remove item") + "]") +
      "]");
  issues = check(words, "copy");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].key, "c");
  EXPECT_EQ(issues[0].message,
            "\"Remove\" here, \"Delete\" elsewhere for the same action. One word for one action "
            "is easier to learn.");

  // Builds a phone screen of the given size and padding with one 44 × 44 back button at x 16; on
  // screen d the button sits at y 60 instead of 48.
  auto phone = [&](const std::string& uid, int width, int height, int padding) {
    return screenJson(
        uid,
        R"("width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) +
            R"(,"padding":)" + std::to_string(padding),
        R"([{"uid":")" + uid + R"(b","type":"frame","x":16,"y":)" +
            std::string(uid == "d" ? "60" : "48") +
            R"(,"width":44,"height":44,"metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}}}])");
  };
  // a and b agree at 390 × 844 with padding 16; c is 375 × 639 and d pads by 20, so each stands
  // out from the rest.
  Value phones = document("[" + phone("a", 390, 844, 16) + "," + phone("b", 390, 844, 16) + "," +
                          phone("c", 375, 639, 16) + "," + phone("d", 390, 844, 20) + "]");
  // checkDocument runs the checks over the whole document, and ofKind keeps those of one kind.
  issues = checkDocument(phones, Libraries{});
  auto sizes = ofKind(issues, "screen-size");
  ASSERT_EQ(sizes.size(), 2u);
  // c gets both size issues: 639 is under the 640 minimum, and 375 differs from the 390 the others
  // share, fixed by setting width 390.
  EXPECT_EQ(sizes[0].message,
            "This phone screen is 639 px high, shorter than a phone. Make it at least 640 (a "
            "common phone is 844).");
  EXPECT_EQ(sizes[1].message,
            "This phone screen is 375 wide; the others are 390. One size keeps them comparable.");
  EXPECT_EQ(toJson(sizes[1].fix->patch), R"({"width":390})");
  auto gutters = ofKind(issues, "gutter");
  ASSERT_EQ(gutters.size(), 1u);
  EXPECT_EQ(gutters[0].key, "d");
  EXPECT_EQ(gutters[0].message,
            "Its side margin is 20; the other screens use 16. Content then jumps between screens.");
  // The nav issue lands on db, the back button placed lower than on the other screens.
  auto nav = ofKind(issues, "nav");
  ASSERT_EQ(nav.size(), 1u);
  EXPECT_EQ(nav[0].key, "db");
}

// Each row runs one rule over its layers and lists the expected issue keys and fix labels in
// order; rules given only as text are read from their wording.
TEST(RuleChecks, EachKindOfRule) {
  struct Case {
    std::string rule;
    std::string layers;
    std::vector<std::pair<std::string, std::string>> expected;  // key, fix label
  };
  // text.min flags 11 and 10 but not 12; pure black is fixed to #111111, the colour b and c use;
  // pills want radius 20 on a 40 px height; font names match without case, so lora passes; with
  // 400 twice and 700 and 600 once each, d is moved to 700; a rule with on false and a note report
  // nothing.
  const Case cases[] = {
      {R"({"text":"Text is at least 12","kind":"text.min","params":{"size":12}})",
       R"([{"uid":"a","type":"text","content":"x","fontSize":11},{"uid":"b","type":"text","content":"x","fontSize":12},{"uid":"c","type":"text","content":"x","fontSize":10}])",
       {{"a", "Set 12"}, {"c", "Set 12"}}},
      {R"({"text":"Never pure black text"})",
       R"([{"uid":"a","type":"text","content":"x","fill":"#000000"},{"uid":"b","type":"text","content":"x","fill":"#111111"},{"uid":"c","type":"text","content":"x","fill":"#111111"}])",
       {{"a", "Use #111111"}}},
      {R"({"text":"Buttons are pills"})",
       R"([{"uid":"a","type":"frame","height":40,"cornerRadius":8,"metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}}},{"uid":"b","type":"frame","height":40,"cornerRadius":20,"metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}}}])",
       {{"a", "Set radius 20"}}},
      {R"({"text":"Only Inter and Lora fonts"})",
       R"([{"uid":"a","type":"text","content":"x","fontFamily":"roboto"},{"uid":"b","type":"text","content":"x","fontFamily":"lora"}])",
       {{"a", "Use Inter"}}},
      {R"({"text":"At most 2 font weights"})",
       R"([{"uid":"a","type":"text","content":"x","fontWeight":"400"},{"uid":"b","type":"text","content":"x","fontWeight":"400"},{"uid":"c","type":"text","content":"x","fontWeight":"700"},{"uid":"d","type":"text","content":"x","fontWeight":"600"}])",
       {{"d", "Use weight 700"}}},
      {R"({"text":"Text is at least 12","kind":"text.min","params":{"size":12},"on":false})",
       R"([{"uid":"a","type":"text","content":"x","fontSize":11}])",
       {}},
      {R"({"text":"Be friendly","kind":"note","params":{}})",
       R"([{"uid":"a","type":"text","content":"x","fontSize":11}])",
       {}},
  };
  for (const auto& c : cases) {
    Value doc = oneScreen(c.layers, R"({"rules":[)" + c.rule + "]}");
    auto issues = check(doc, "rule");
    // PrintToString(issues) prints the whole list when the count is off.
    ASSERT_EQ(issues.size(), c.expected.size()) << c.rule << ::testing::PrintToString(issues);
    for (std::size_t i = 0; i < issues.size(); ++i) {
      EXPECT_EQ(issues[i].key, c.expected[i].first) << c.rule;
      ASSERT_TRUE(issues[i].fix) << c.rule;
      EXPECT_EQ(issues[i].fix->label, c.expected[i].second) << c.rule;
      // rfind from position 0 is a starts-with test: every rule message begins by quoting the
      // rule.
      EXPECT_EQ(issues[i].message.rfind("Breaks your rule: \"", 0), 0u);
    }
  }
  // A layer marked "rule" is left out.
  Value kept = markDeliberate(
      oneScreen(R"([{"uid":"a","type":"text","content":"x","fontSize":11}])",
                R"({"rules":[{"text":"t","kind":"text.min","params":{"size":12}}]})"),
      "a", "rule", "legal small print");
  EXPECT_TRUE(check(kept, "rule").empty());
}

// Builds a vertical frame named Card with a Title and a Body text, uids suffixed t and b; copies
// differ only in title content.
std::string card(const std::string& uid, const std::string& title) {
  return R"({"uid":")" + uid +
         R"(","type":"frame","name":"Card","layout":"vertical","gap":8,"fill":"#ffffff","children":[
    {"uid":")" +
         uid + R"(t","type":"text","name":"Title","content":")" + title + R"("},
    {"uid":")" +
         uid + R"(b","type":"text","name":"Body","content":"Body"}]})";
}

// Three same-layered cards on one screen give one issue keyed on the first copy and listing all
// three; two on one screen give none, while one on each of two screens is enough.
TEST(RepeatedGroups, ThreeCopiesOrTwoOnDifferentScreens) {
  Value three =
      oneScreen("[" + card("a", "One") + "," + card("b", "Two") + "," + card("c", "Three") + "]");
  auto issues = check(three, "repeat");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].key, "a");
  EXPECT_EQ(issues[0].message,
            "3 copies of \"Card\" repeat the same layers on this screen. Make one component of "
            "them, so a change reaches every copy.");
  EXPECT_EQ(issues[0].repeat, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(
      check(oneScreen("[" + card("a", "One") + "," + card("b", "Two") + "]"), "repeat").empty());
  Value twoScreens = document("[" + screenJson("s1", "", "[" + card("a", "One") + "]") + "," +
                              screenJson("s2", "", "[" + card("b", "Two") + "]") + "]");
  issues = check(twoScreens, "repeat");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message,
            "2 copies of \"Card\" repeat the same layers on 2 screens. Make one component of "
            "them, so a change reaches every copy.");
  // repeatedGroups exposes the same grouping with the screens its copies sit on.
  auto groups = repeatedGroups(twoScreens);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].screens, (std::vector<std::string>{"s1", "s2"}));
  // Marked copies do not count.
  EXPECT_TRUE(check(markDeliberate(three, "c", "repeat", "on purpose"), "repeat").empty());
}

// a becomes the component and b, with the same layers, an instance; text t and the unknown uid
// gone are skipped with their reasons in input order.
TEST(MakeComponent, TurnsCopiesIntoInstancesWithOverrides) {
  Value doc =
      oneScreen("[" + card("a", "One") + "," + card("b", "Two") + R"(,{"uid":"t","type":"text"}])");
  auto made = makeComponentFrom(doc, {"a", "b", "t", "gone"});
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->component, "a");
  EXPECT_EQ(made->instances, (std::vector<std::string>{"b"}));
  ASSERT_EQ(made->skipped.size(), 2u);
  EXPECT_EQ(made->skipped[0].reason, "its layers are not the same as the first copy's");
  EXPECT_EQ(made->skipped[1].reason, "not found");
  // The instance keeps uid and name, points at a, and stores only what differs: the content of the
  // component's child at, keyed by that child's uid.
  Value instance = findNode(made->doc["children"], "b")->node;
  EXPECT_EQ(
      toJson(instance),
      R"({"uid":"b","type":"instance","of":"a","name":"Card","overrides":{"at":{"content":"Two"}}})");
  EXPECT_TRUE(findNode(made->doc["children"], "a")->node["component"].asBool());
  auto notFrame = makeComponentFrom(doc, {"t", "a"});
  ASSERT_FALSE(notFrame.ok());
  EXPECT_EQ(notFrame.error(), "the first layer is a text, not a frame");
  // A link into a copy keeps it as it is.
  Value linked = doc.with(
      "children",
      Value::array({doc["children"][0].with(
          "children",
          doc["children"][0]["children"].pushed(json(
              R"({"uid":"l","type":"frame","metadata":{"prototype":{"links":[{"trigger":"click","action":"scroll-to","target":"bt"}]}}})")))}));
  auto skipped = makeComponentFrom(linked, {"a", "b"});
  ASSERT_TRUE(skipped.ok());
  ASSERT_EQ(skipped->skipped.size(), 1u);
  EXPECT_EQ(skipped->skipped[0].reason, "a prototype link points at a layer inside it");
}

// Each refusal is checked by its exact message: a blank name, no variants, a blank prop key, props
// equal once trimmed, no members, and one layer in two variants.
TEST(MakeComponentSet, RefusalsAndVariants) {
  Value doc =
      oneScreen("[" + card("a", "One") + "," + card("b", "Two") + "," + card("c", "Three") + "]");
  struct Refusal {
    std::string name, variants, message;
  };
  const Refusal refusals[] = {
      {" ", "[]", "give the set a name, e.g. \"Button\""},
      {"Card", "[]",
       "give at least one variant: [{ props: { icon: \"start\" }, members: [id, …] }]"},
      {"Card", R"([{"props":{" ":"x"},"members":["a"]}])",
       "variant 1 has no props, e.g. { icon: \"start\" }"},
      {"Card",
       R"([{"props":{"size":"s"},"members":["a"]},{"props":{"size":" s "},"members":["b"]}])",
       "two variants have the same props {\"size\":\"s\"}"},
      {"Card", R"([{"props":{"size":"s"},"members":[]}])", "variant 1 has no members"},
      {"Card", R"([{"props":{"size":"s"},"members":["a"]},{"props":{"size":"l"},"members":["a"]}])",
       "layer a is in two variants"},
  };
  for (const auto& r : refusals) {
    auto result = makeComponentSet(doc, r.name, json(r.variants));
    ASSERT_FALSE(result.ok()) << r.variants;
    EXPECT_EQ(result.error(), r.message);
  }
  // The name " Card " is stored trimmed; in the first variant a becomes the component and b its
  // instance, and c alone makes the second.
  auto made = makeComponentSet(
      doc, " Card ",
      json(
          R"([{"props":{"size":"s"},"members":["a","b"]},{"props":{"size":"l"},"members":["c"]}])"));
  ASSERT_TRUE(made.ok()) << made.error();
  ASSERT_EQ(made->variants.size(), 2u);
  EXPECT_EQ(made->variants[0].instances, (std::vector<std::string>{"b"}));
  // Each member carries the set name and its variant's props in metadata.variant.
  EXPECT_EQ(toJson(findNode(made->doc["children"], "c")->node["metadata"]["variant"]),
            R"({"set":"Card","props":{"size":"l"}})");
}

// Each malformed document must pass through the checks, the fix applier, the design-system sheet
// and the report without throwing, and any issue must have a kind and a message.
TEST(BadDocuments, EveryCheckReturnsIssuesOrNothing) {
  std::string many = "[";
  // 3000 screens test volume rather than shape.
  for (int i = 0; i < 3000; ++i)
    many += std::string(i ? "," : "") + R"({"uid":"s)" + std::to_string(i) +
            R"(","type":"frame","width":390,"height":844})";
  many += "]";
  // Cases cover no layers, an empty object, children as a string, unreadable colours and mistyped
  // fields, zero sizes, components a and b that instance each other, and malformed padding,
  // effects, links, rules, variables and themes.
  const std::string documents[] = {
      R"({"children":[]})",
      R"({})",
      R"({"children":"nope"})",
      many,
      R"({"children":[{"uid":"s","type":"frame","fill":"#zzzzzz","stroke":"rgb(nope, 1","children":[{"uid":"t","type":"text","content":"x","fill":"$missing","fontFamily":12,"fontSize":"big"}]}]
})",
      R"({"children":[{"uid":"s","type":"frame","width":0,"height":0,"children":[{"uid":"z","type":"frame","width":0,"height":0,"cornerRadius":5,"metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}}}]}]})",
      R"({"children":[{"uid":"s","type":"frame","children":[{"uid":"i","type":"instance","of":"a"}]}],
          "components":[{"uid":"a","type":"frame","component":true,"children":[{"uid":"ib","type":"instance","of":"b"}]},
                        {"uid":"b","type":"frame","component":true,"children":[{"uid":"ia","type":"instance","of":"a"}]}]})",
      R"({"children":[{"uid":"s","type":"frame","padding":[1,2,3],"cornerRadius":[1,2],"effect":[{"type":"shadow","offset":"x"}],"metadata":{"motion":{"preset":"nope"},"prototype":{"links":"x"},"lens":{"deliberate":"x"}}}],
          "rules":[{"text":""},{"kind":"color.forbid","params":{"colors":"red"}},7],"variables":{"x":{"type":"color","value":"$x"}},"themes":{"mode":[]}})",
  };
  for (const auto& text : documents) {
    // Texts beginning with '[' are layer lists that document() wraps; the rest are whole documents
    // parsed as they are.
    Value doc = text[0] == '[' ? document(text) : json(text);
    std::vector<Issue> issues;
    EXPECT_NO_THROW(issues = checkDocument(doc, Libraries{}));
    for (const Issue& issue : issues) {
      EXPECT_FALSE(issue.kind.empty());
      EXPECT_FALSE(issue.message.empty());
    }
    EXPECT_NO_THROW((void)applyFixes(doc, issues));
    EXPECT_NO_THROW((void)designSystemSheet(doc, Libraries{}));
    EXPECT_NO_THROW((void)designReport(doc, Libraries{}, issues, "<bad>", "2026-01-01"));
  }
}

}  // namespace
}  // namespace vexa::checks
