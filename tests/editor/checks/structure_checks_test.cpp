// The structure checks inside a screen and the screen-level suggestions, each
// with a case that fires and the edges where it stops.
#include <string>

#include "checks_test_support.h"

namespace vexa::checks {
namespace {

using namespace testing;

// A prototype-link fragment (a click that goes back), spliced into layer JSON by the cases below.
// A layer that carries it is the clickable layer in the choices, dead-space, primary, thumb,
// buttons and copy rows.
const std::string kClick =
    R"("metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}})";

// A table row: layers of a phone screen (free layout), the kind checked, and
// the keys and messages expected (in order).
struct Case {
  // Label streamed after each failed assertion, so a failure names the row it came from.
  const char* what;
  // A JSON array of layers, placed under the single screen that oneScreen builds.
  std::string layers;
  // Names the check that check() runs for this row.
  std::string kind;
  // Each pair is a layer key and its full message. Issues are compared by position, so the order
  // the check reports in is part of what is tested. An empty list means the check must report
  // nothing.
  std::vector<std::pair<std::string, std::string>> expected;
  // Extra fields for the screen object itself. The desktop rows pass "width":1440 here to replace
  // the default phone screen.
  std::string screenFields = "";
};

// Runs every row against its own fresh one-screen document. It passes "{}" as the file-level JSON,
// so no saved variables take part.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Value doc = oneScreen(c.layers, "{}", c.screenFields);
    auto issues = check(doc, c.kind);
    // ASSERT, not EXPECT: on a count mismatch the whole test stops, so later rows of the same
    // table do not run. It also keeps the loop below from indexing past either vector. The printed
    // issue list shows what the check did report.
    ASSERT_EQ(issues.size(), c.expected.size())
        << c.what << ": " << ::testing::PrintToString(issues);
    // Key and message are checked separately, so a failure shows which of the two differs.
    for (std::size_t i = 0; i < issues.size(); ++i) {
      EXPECT_EQ(issues[i].key, c.expected[i].first) << c.what;
      EXPECT_EQ(issues[i].message, c.expected[i].second) << c.what;
    }
  }
}

// A copy is matched by its child layer names, not by its own name. The frame called "Card copy" is
// flagged, but renaming one child from Body to Footer breaks the match. Children without names
// give nothing to match, even when their types agree.
TEST(DriftCheck, CopiesOfAComponentsLayers) {
  std::string component =
      R"({"uid":"comp","type":"frame","name":"Card","component":true,"children":[
      {"uid":"ct","type":"text","name":"Title"},{"uid":"cb","type":"text","name":"Body"}]})";
  // Builds a frame whose children get uids uid+"t" and uid+"b", named Title and the given second
  // name, so only that second name varies between rows.
  auto copy = [](const std::string& uid, const std::string& second) {
    return R"({"uid":")" + uid + R"(","type":"frame","name":"Card copy","children":[
      {"uid":")" +
           uid + R"(t","type":"text","name":"Title"},{"uid":")" + uid +
           R"(b","type":"text","name":")" + second + R"("}]})";
  };
  runCases({
      {"a copy",
       "[" + component + "," + copy("x", "Body") + "]",
       "drift",
       {{"x",
         "It has the same layers as the component \"Card\". Use an instance, so a change to "
         "the component reaches it."}}},
      {"different layers", "[" + component + "," + copy("x", "Footer") + "]", "drift", {}},
      {"unnamed layers do not make a signature",
       R"([{"uid":"comp","type":"frame","name":"Box","component":true,"children":[{"uid":"a","type":"text"},{"uid":"b","type":"text"}]},
          {"uid":"x","type":"frame","children":[{"uid":"c","type":"text"},{"uid":"d","type":"text"}]}])",
       "drift",
       {}},
  });
}

// The parent has radius 16 and padding 8, so the radius that follows it is 16 − 8 = 8. A child at
// 16 is flagged with "Use 8", a child at 9 is still accepted, and an ellipse is not checked at
// all.
TEST(NestedRadiusCheck, ChildCornersFollowTheParent) {
  // Wraps one child in a 200 × 200 vertical frame that carries the parent's radius and padding.
  auto card = [](const std::string& child) {
    return R"([{"uid":"p","type":"frame","cornerRadius":16,"padding":8,"layout":"vertical","width":200,"height":200,"children":[)" +
           child + "]}]";
  };
  runCases({
      {"too round",
       card(R"({"uid":"c","type":"frame","cornerRadius":16,"width":100,"height":100})"),
       "radius",
       {{"c",
         "Its radius 16 is too round inside a parent with radius 16 and padding 8: the "
         "corners do not follow each other. Use 8."}}},
      {"one over the fitting radius is fine",
       card(R"({"uid":"c","type":"frame","cornerRadius":9,"width":100,"height":100})"),
       "radius",
       {}},
      {"a circle is not a corner",
       card(R"({"uid":"c","type":"ellipse","cornerRadius":50,"width":100,"height":100})"),
       "radius",
       {}},
  });
  // The table cannot hold a fix, so the flagged case is built again to read its fix label.
  Value doc =
      oneScreen(card(R"({"uid":"c","type":"frame","cornerRadius":16,"width":100,"height":100})"));
  auto issues = check(doc, "radius");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].fix->label, "Set radius to 8");
}

// Three 100 × 40 frames stacked 60 px apart share the left edge x = 20. At x = 22, c is 2 px off
// and flagged; at 24 it counts as intended. At y = 70 it overlaps b (60 to 100) and is not
// checked. The fix moves c back onto the shared edge.
TEST(AlignmentCheck, EdgesOffTheSharedEdge) {
  auto frame = [](const std::string& uid, int x, int y) {
    return R"({"uid":")" + uid + R"(","type":"frame","x":)" + std::to_string(x) + R"(,"y":)" +
           std::to_string(y) + R"(,"width":100,"height":40})";
  };
  runCases({
      {"2 px off",
       "[" + frame("a", 20, 0) + "," + frame("b", 20, 60) + "," + frame("c", 22, 120) + "]",
       "alignment",
       {{"c", "Its edge is 2 px from the edge its siblings share. Align it."}}},
      {"4 px is a choice",
       "[" + frame("a", 20, 0) + "," + frame("b", 20, 60) + "," + frame("c", 24, 120) + "]",
       "alignment",
       {}},
      {"overlapping layers are left alone",
       "[" + frame("a", 20, 0) + "," + frame("b", 20, 60) + "," + frame("c", 22, 70) + "]",
       "alignment",
       {}},
  });
  Value doc = oneScreen("[" + frame("a", 20, 0) + "," + frame("b", 20, 60) + "," +
                        frame("c", 22, 120) + "]");
  // Indexing [0] relies on this same layout giving exactly one issue in the table above.
  EXPECT_EQ(toJson(check(doc, "alignment")[0].fix->patch), R"({"x":20})");
}

TEST(GroupingChecks, ProximityCardsDeadSpaceRowsAndChoices) {
  // Template for a 40 × 40 clickable frame. The '%' in its uid is the only one in the string, so
  // the replace below turns the uid into k0, k1 and so on.
  std::string clickable =
      "{\"uid\":\"k%\",\"type\":\"frame\",\"width\":40,\"height\":40," + kClick + "}";
  // Joins n uniquely named clickable frames with commas, ready to go inside a children array.
  auto many = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      std::string c = clickable;
      c.replace(c.find('%'), 1, std::to_string(i));
      out += (i ? "," : "") + c;
    }
    return out;
  };
  // Each flagged row is paired with the nearest input that passes. An inner gap of 16 inside an
  // outer 16 flags, but 15 does not. Heights 100 and 102 differ, while 100 and 101 count as equal.
  // Width 159 is not a card even with heights 40 apart. Gap 81 flags and 80 does not, and neither
  // does 120 when the last item is clickable. Eight choices flag and seven do not. A row 80 high
  // with three stacked lines flags, and one 81 high does not.
  runCases({
      {"inner gap as large as the outer",
       R"([{"uid":"p","type":"frame","layout":"vertical","gap":16,"children":[{"uid":"g","type":"frame","layout":"vertical","gap":16,"children":[{"uid":"a","type":"text"},{"uid":"b","type":"text"}]}]}])",
       "proximity",
       {{"g",
         "The space inside this group (16) is not smaller than the space around it (16), so "
         "it does not read as a group."}}},
      {"a tighter group reads",
       R"([{"uid":"p","type":"frame","layout":"vertical","gap":16,"children":[{"uid":"g","type":"frame","layout":"vertical","gap":15,"children":[{"uid":"a","type":"text"},{"uid":"b","type":"text"}]}]}])",
       "proximity",
       {}},
      {"cards of different heights",
       R"([{"uid":"r","type":"frame","layout":"horizontal","children":[{"uid":"a","type":"frame","width":160,"height":100},{"uid":"b","type":"frame","width":160,"height":102}]}])",
       "card-height",
       {{"r", "Cards side by side have different heights. The same height reads as one row."}}},
      {"one pixel is the same height",
       R"([{"uid":"r","type":"frame","layout":"horizontal","children":[{"uid":"a","type":"frame","width":160,"height":100},{"uid":"b","type":"frame","width":160,"height":101}]}])",
       "card-height",
       {}},
      {"narrow frames are not cards",
       R"([{"uid":"r","type":"frame","layout":"horizontal","children":[{"uid":"a","type":"frame","width":159,"height":100},{"uid":"b","type":"frame","width":159,"height":140}]}])",
       "card-height",
       {}},
      {"a gap of 81",
       R"([{"uid":"c","type":"frame","layout":"vertical","gap":81,"children":[{"uid":"a","type":"text"},{"uid":"b","type":"text"}]}])",
       "dead-space",
       {{"c",
         "A gap of 81 px leaves empty space between its items. Group them closer, or give "
         "the space a purpose."}}},
      {"a gap of 80",
       R"([{"uid":"c","type":"frame","layout":"vertical","gap":80,"children":[{"uid":"a","type":"text"},{"uid":"b","type":"text"}]}])",
       "dead-space",
       {}},
      {"the last item is a link",
       R"([{"uid":"c","type":"frame","layout":"vertical","gap":120,"children":[{"uid":"a","type":"text"},{"uid":"b","type":"frame",)" +
           kClick + "}]}]",
       "dead-space",
       {}},
      {"eight choices",
       R"([{"uid":"r","type":"frame","layout":"horizontal","children":[)" + many(8) + "]}]",
       "choices",
       {{"r", "8 choices in one row. More than 7 slows the choice; group them or show fewer."}}},
      {"seven choices",
       R"([{"uid":"r","type":"frame","layout":"horizontal","children":[)" + many(7) + "]}]",
       "choices",
       {}},
      {"three lines on one side of a short row",
       R"([{"uid":"r","type":"frame","layout":"horizontal","height":80,"children":[{"uid":"s","type":"frame","layout":"vertical","children":[{"uid":"a","type":"text"},{"uid":"b","type":"text"},{"uid":"c","type":"text"}]}]}])",
       "row",
       {{"s",
         "One side of this row stacks three lines or more. Two lines a side keep a list "
         "easy to scan."}}},
      {"a tall row is a card",
       R"([{"uid":"r","type":"frame","layout":"horizontal","height":81,"children":[{"uid":"s","type":"frame","layout":"vertical","children":[{"uid":"a","type":"text"},{"uid":"b","type":"text"},{"uid":"c","type":"text"}]}]}])",
       "row",
       {}},
  });
}

// Each button is a clickable frame at x = 0. y places it on the screen, width defaults to 100 and
// height to 44, and the fill decides whether it reads as primary (#4f46e5) or as the grey #e5e7eb.
TEST(ActionChecks, PrimaryThumbButtonsAndBrand) {
  auto button = [&](const std::string& uid, const std::string& fill, int y, int width = 100,
                    int height = 44) {
    return R"({"uid":")" + uid + R"(","type":"frame","x":0,"y":)" + std::to_string(y) +
           R"(,"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) +
           R"(,"fill":")" + fill + "\"," + kClick + "}";
  };
  // The second primary, b, carries the issue, not the first. Thumb reach depends on y (40 flags,
  // 600 does not) and on the screen being a phone; the desktop row widens the screen to 1440. In a
  // row, both the height mismatch and the main-action-first order are reported on a, the first
  // child. For brand, only t is flagged: the layer named Logo and the 19 px text in the same
  // colour are passed over.
  runCases({
      {"two primaries",
       "[" + button("a", "#4f46e5", 600) + "," + button("b", "#4f46e5", 700) + "]",
       "primary",
       {{"b",
         "A second primary action on this screen. With one, people see at once what to do "
         "next."}}},
      {"a grey button is not primary",
       "[" + button("a", "#4f46e5", 600) + "," + button("b", "#e5e7eb", 700) + "]",
       "primary",
       {}},
      {"a wide primary at the top of a phone",
       "[" + button("a", "#4f46e5", 40, 300) + "]",
       "thumb",
       {{"a",
         "The main action is in the top of a phone screen, out of thumb reach. The lower "
         "part is easier to tap."}}},
      {"lower down it is in reach", "[" + button("a", "#4f46e5", 600, 300) + "]", "thumb", {}},
      {"on a desktop screen it is fine",
       "[" + button("a", "#4f46e5", 40, 800) + "]",
       "thumb",
       {},
       R"("width":1440)"},
      {"two buttons of different heights",
       R"([{"uid":"r","type":"frame","layout":"horizontal","children":[)" +
           button("a", "#e5e7eb", 0, 100, 40) + "," + button("b", "#4f46e5", 0, 100, 44) + "]}]",
       "buttons",
       {{"a", "Two buttons side by side should share a height."}}},
      {"the main action first",
       R"([{"uid":"r","type":"frame","layout":"horizontal","children":[)" +
           button("a", "#4f46e5", 0) + "," + button("b", "#e5e7eb", 0) + "]}]",
       "buttons",
       {{"a",
         "The main action comes first here. Put it last (on the right), where people look "
         "for it."}}},
      {"large text in the button colour",
       "[" + button("a", "#4f46e5", 600) +
           R"(,{"uid":"t","type":"text","content":"Big","fontSize":20,"fill":"#4f46e5"},
              {"uid":"l","type":"text","name":"Logo","content":"Big","fontSize":20,"fill":"#4f46e5"},
              {"uid":"s","type":"text","content":"Small","fontSize":19,"fill":"#4f46e5"}])",
       "brand",
       {{"t",
         "This large text uses the colour of your buttons, so it looks clickable. Keep that "
         "colour for actions."}}},
  });
}

// Six body lines at 16 px set the baseline size that the heading rows are measured against.
TEST(TextChecks, HierarchyPicturesFiguresCopyAndCapitals) {
  std::string texts;
  for (int i = 0; i < 6; ++i)
    texts += std::string(i ? "," : "") + R"({"uid":"t)" + std::to_string(i) +
             R"(","type":"text","content":"Line","fontSize":16})";
  // Twenty capitals are flagged and nineteen are not, which puts the length limit between them.
  std::string caps(20, 'A'), capsShort(19, 'A');
  // Screen-wide rows report on "s", the screen's own uid. A size of 19.2 is exactly 1.2 × 16 and
  // still counts as no heading. A gradient rectangle placed before the text clears the image-text
  // issue. "-1,204" has a sign and passes. "Year 2024" is not a long number, but "$1250" is, and
  // both long-number messages are identical. The long label is cut to 30 characters plus an
  // ellipsis (the UTF-8 bytes) and reported on the button frame; the 24-character label passes. A
  // repeated "12" is not flagged.
  runCases({
      {"no heading",
       "[" + texts + "]",
       "hierarchy",
       {{"s",
         "No text on this screen is clearly larger than the rest, so nothing says what it "
         "is about. Give it a heading."}}},
      {"a heading 1.2 × larger is not enough",
       "[" + texts + R"(,{"uid":"h","type":"text","content":"Title","fontSize":19.2}])",
       "hierarchy",
       {{"s",
         "No text on this screen is clearly larger than the rest, so nothing says what it "
         "is about. Give it a heading."}}},
      {"a later heading larger than the first",
       "[" + texts +
           R"(,{"uid":"h1","type":"text","content":"A","fontSize":24},{"uid":"h2","type":"text","content":"B","fontSize":32}])",
       "hierarchy",
       {{"h2",
         "This heading (32) is larger than the first heading (24). Make the first heading "
         "the largest, so the order reads top to bottom."}}},
      {"text on a photo",
       R"([{"uid":"p","type":"frame","fill":{"type":"image","url":"x.png"},"children":[{"uid":"t","type":"text","content":"Hi"}]}])",
       "image-text",
       {{"t",
         "Text sits straight on an image. A dark gradient behind it keeps it readable on "
         "any photo."}}},
      {"with a scrim",
       R"([{"uid":"p","type":"frame","fill":{"type":"image","url":"x.png"},"children":[{"uid":"g","type":"rectangle","fill":{"type":"gradient","colors":[]}},{"uid":"t","type":"text","content":"Hi"}]}])",
       "image-text",
       {}},
      {"a red figure",
       R"([{"uid":"t","type":"text","content":"1,204.50","fill":"#dc2626"},{"uid":"u","type":"text","content":"-1,204","fill":"#dc2626"},{"uid":"v","type":"text","content":"12","fill":"#6b7280"}])",
       "color-only",
       {{"t",
         "This figure says up or down by its colour alone. Add a sign or an arrow, for "
         "people who cannot tell red from green."}}},
      {"placeholder and long numbers",
       R"([{"uid":"a","type":"text","content":"Lorem ipsum dolor"},{"uid":"b","type":"text","content":"Total 1250000"},{"uid":"c","type":"text","content":"Year 2024"},{"uid":"d","type":"text","content":"$1250"}])",
       "copy",
       {{"a", "Placeholder text is still here. Real words show if the layout holds."},
        {"b", "A long number without separators is hard to read: group its digits (1,250,000)."},
        {"d", "A long number without separators is hard to read: group its digits (1,250,000)."}}},
      {"a long phone button label",
       R"([{"uid":"b","type":"frame",)" + kClick +
           R"(,"children":[{"uid":"t","type":"text","content":"Continue to the payment details now"}]},{"uid":"c","type":"frame",)" +
           kClick +
           R"(,"children":[{"uid":"u","type":"text","content":"Twenty four characters!!"}]}])",
       "copy",
       {{"b",
         "The label \"Continue to the payment detail\xE2\x80\xA6\" is long for a phone "
         "button. A short verb is clearer and does not wrap."}}},
      {"capitals",
       R"([{"uid":"a","type":"text","content":")" + caps +
           R"("},{"uid":"b","type":"text","content":")" + capsShort + R"("}])",
       "text-style",
       {{"a",
         "Long text in capitals is slower to read. Use sentence case, or keep capitals for "
         "short labels."}}},
      {"the same figure twice",
       R"([{"uid":"a","type":"text","content":"$1,250"},{"uid":"b","type":"text","content":"$1,250"},{"uid":"c","type":"text","content":"12"},{"uid":"d","type":"text","content":"12"}])",
       "repeated",
       {{"b", "\"$1,250\" is already on this screen. Show each figure once."}}},
  });
}

TEST(DecorationChecks, BordersFloatingCardsOverlaysBoxesAndLoops) {
  // Seven bordered frames, each with a text child, for the boxes row, which reports a count of 7
  // on the screen.
  std::string boxes;
  for (int i = 0; i < 7; ++i)
    boxes += std::string(i ? "," : "") + R"({"uid":"b)" + std::to_string(i) +
             R"(","type":"frame","stroke":"#e5e7eb","children":[{"uid":"c)" + std::to_string(i) +
             R"(","type":"text"}]})";
  // Three frames with a looping pulse preset, for the motion-budget row.
  std::string loops;
  for (int i = 0; i < 3; ++i)
    loops += std::string(i ? "," : "") + R"({"uid":"m)" + std::to_string(i) +
             R"(","type":"frame","metadata":{"motion":{"preset":"pulse","loop":true}}})";
  // Only the 2 px dark border is flagged; the same colour at 1 px and a lighter one at 3 px both
  // pass. Of the two shadowless absolute cards, only the 200 px one is flagged and the 119 px one
  // is passed over. Of the two overlay backdrops, only o's is reported.
  runCases({
      {"a heavy dark border",
       R"([{"uid":"a","type":"frame","stroke":"#111111","strokeWidth":2},{"uid":"b","type":"frame","stroke":"#111111","strokeWidth":1},{"uid":"c","type":"frame","stroke":"#d4d4d8","strokeWidth":3}])",
       "border",
       {{"a", "A 2 px dark border is heavy. A 1 px light line, or none, separates more quietly."}}},
      {"a flat floating card",
       R"([{"uid":"f","type":"frame","absolute":true,"fill":"#fff","cornerRadius":12,"width":200,"children":[{"uid":"a","type":"text"},{"uid":"b","type":"text"}]},
          {"uid":"g","type":"frame","absolute":true,"fill":"#fff","cornerRadius":12,"width":119,"children":[{"uid":"c","type":"text"},{"uid":"d","type":"text"}]}])",
       "floating",
       {{"f",
         "This card floats over the screen but has no shadow, so it looks flat against what "
         "is under it."}}},
      {"a faint overlay backdrop",
       R"([{"uid":"o","type":"frame","metadata":{"prototype":{"links":[{"trigger":"click","action":"open-overlay","target":"x","overlay":{"backgroundColor":"#00000033"}}]}}},
          {"uid":"p","type":"frame","metadata":{"prototype":{"links":[{"trigger":"click","action":"open-overlay","target":"x","overlay":{"backgroundColor":"#00000066"}}]}}}])",
       "overlay",
       {{"o",
         "The backdrop behind an overlay reads best at 40–60%: lighter and it does not set "
         "the overlay apart, darker and the page disappears."}}},
      {"seven boxes",
       "[" + boxes + "]",
       "boxes",
       {{"s",
         "7 boxes with borders on one screen. Space and a background tone group things more "
         "quietly than borders."}}},
      {"three loops",
       "[" + loops + "]",
       "motion-budget",
       {{"s", "3 animations loop on this screen. One or two draw the eye; more compete for it."}}},
  });
}

TEST(FormChecks, CodeFieldsWideFieldsAndHeights) {
  // A frame of the given size whose prototype metadata marks it as a code input. Width and height
  // are all the rows vary.
  auto field = [](const std::string& uid, int w, int h) {
    return R"({"uid":")" + uid + R"(","type":"frame","width":)" + std::to_string(w) +
           R"(,"height":)" + std::to_string(h) + R"(,"metadata":{"prototype":{"input":"code"}}})";
  };
  // The code-field advice goes on the row r, not on a field, and 56 × 56 fields with gap 8 make it
  // stop. Among fields of 44, 44 and 40, the odd one out, c, is named along with the others'
  // height. On a 1440 screen, 481 px is flagged and 480 is not.
  runCases({
      {"small code fields",
       R"([{"uid":"r","type":"frame","layout":"horizontal","gap":8,"children":[)" +
           field("a", 40, 40) + "," + field("b", 40, 40) + "," + field("c", 40, 40) + "," +
           field("d", 40, 40) + "]}]",
       "form",
       {{"r",
         "Code fields read best at about 56 × 56 with 8 px between them, so each digit is "
         "easy to see and tap."}}},
      {"56 × 56 with 8 between",
       R"([{"uid":"r","type":"frame","layout":"horizontal","gap":8,"children":[)" +
           field("a", 56, 56) + "," + field("b", 56, 56) + "," + field("c", 56, 56) + "," +
           field("d", 56, 56) + "]}]",
       "form",
       {}},
      {"fields of two heights",
       "[" + field("a", 200, 44) + "," + field("b", 200, 44) + "," + field("c", 200, 40) + "]",
       "form",
       {{"c", "This field is 40 px high; the others are 44. One height makes a form calm."}}},
      {"a wide field on a large screen",
       "[" + field("a", 481, 44) + "," + field("b", 480, 44) + "]",
       "form",
       {{"a", "This field is 481 px wide. On a large screen a form reads best at 350–480 px."}},
       R"("width":1440)"},
  });
}

TEST(NumberChecks, FiguresInAColumn) {
  std::string column = R"([{"uid":"c","type":"frame","layout":"vertical","children":[
    {"uid":"a","type":"text","content":"1,204"},{"uid":"b","type":"text","content":"98"},
    {"uid":"d","type":"text","content":"12.5","fontFeatures":{"tnum":1}}]}])";
  // Of the three figures, only d already sets tnum, and two issues are expected. The first one's
  // fix sets fontFeatures.tnum to 1.
  auto issues = check(oneScreen(column), "numbers");
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].message,
            "Figures in a column compare best with equal-width digits (tabular figures).");
  EXPECT_EQ(toJson(issues[0].fix->patch), R"({"fontFeatures":{"tnum":1}})");
  // Here only "1" and "2" are figures and "Total" is not; the trailing comment gives that as the
  // reason nothing is reported.
  std::string fixed = R"([{"uid":"c","type":"frame","layout":"vertical","children":[
    {"uid":"a","type":"text","content":"1","textResize":"fixed-width","width":80,"fontFeatures":{"tnum":1}},
    {"uid":"b","type":"text","content":"2"},{"uid":"d","type":"text","content":"Total"}]}])";
  EXPECT_TRUE(check(oneScreen(fixed), "numbers").empty());  // two figures only
}

// A hugging frame whose only child fills its width is flagged on the parent, and a minWidth is
// enough to clear it. A layer at x 16 that also fills its parent's width is flagged on itself.
TEST(LayoutChecks, ContradictionsOfSizes) {
  runCases({
      {"hugging a filling child",
       R"([{"uid":"p","type":"frame","layout":"vertical","children":[{"uid":"a","type":"frame","width":"fill"}]}])",
       "layout",
       {{"p",
         "It hugs its width, and every child fills that width: nothing sets the size. Give "
         "it a number width or a minimum."}}},
      {"a minimum sets it",
       R"([{"uid":"p","type":"frame","layout":"vertical","minWidth":100,"children":[{"uid":"a","type":"frame","width":"fill"}]}])",
       "layout",
       {}},
      {"a filling child pushed off",
       R"([{"uid":"a","type":"frame","x":16,"width":"fill","height":40}])",
       "layout",
       {{"a",
         "X is 16, but the layer fills its parent's width, so it would overflow. Use a "
         "number width with pin \"Both\" to inset it."}}},
  });
  // Built with document() rather than oneScreen(), so s is a top-level layer with no parent. Its
  // fix turns "fill" into "hug".
  Value top = document(R"([{"uid":"s","type":"frame","width":"fill","height":100}])");
  auto issues = check(top, "layout");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message,
            "Its width is \"fill\", but a top-level layer has no parent to fill.");
  EXPECT_EQ(toJson(issues[0].fix->patch), R"({"width":"hug"})");
}

}  // namespace
}  // namespace vexa::checks
