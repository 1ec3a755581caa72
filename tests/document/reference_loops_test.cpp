/*
 * Tests breakReferenceLoops, which finds components whose instances lead back to themselves,
 * directly or through other components, in the main document and in libraries. The returned
 * LoopRepair carries the repaired document and libraries, each broken loop written as component
 * names joined by arrows, and whether the main document changed. A loop is broken by turning the
 * instance that closes it into a plain frame. referenceLoopNotice turns a repair into the message
 * shown to the user.
 */
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

TEST(ReferenceLoops, TwoComponentsThatContainEachOther) {
  Value doc = json(R"j({"children":[
    {"uid":"a","type":"frame","name":"A","component":true,"children":[{"uid":"ia","type":"instance","of":"b","name":"B use"}]},
    {"uid":"b","type":"frame","name":"B","component":true,"children":[{"uid":"ib","type":"instance","of":"a","x":5}]},
    {"uid":"s","type":"frame","children":[{"uid":"is","type":"instance","of":"a"}]}]})j");
  // Walking from A: A holds ia, an instance of B, and B holds ib, an instance of A; only one loop
  // is reported, not one per component on it.
  LoopRepair repair = breakReferenceLoops(doc, Libraries{});
  ASSERT_EQ(repair.broken.size(), 1u);
  EXPECT_EQ(repair.broken[0], "A → B → A");
  EXPECT_TRUE(repair.mainChanged);
  // The second instance met is the one that closes the loop.
  EXPECT_EQ(
      findNode(repair.document["children"], "ib")->node,
      json(
          R"j({"uid":"ib","type":"frame","x":5,"children":[],"name":"Instance (removed: reference loop)"})j"));
  // The closing instance becomes a frame: "of" is dropped, other fields such as x stay, children
  // becomes an empty array, and an unnamed instance is named "Instance (removed: reference loop)".
  EXPECT_EQ(findNode(repair.document["children"], "ia")->node["type"].asString(), "instance");
  // Top-level layers outside the loop keep their identity in the repaired document.
  EXPECT_TRUE(repair.document["children"][2].sameAs(doc["children"][2]));
  EXPECT_EQ(referenceLoopNotice(repair),
            "Removed a component that contained itself: A → B → A. Save to keep the fix.");
  // Repaired documents have nothing left to repair.
  LoopRepair again = breakReferenceLoops(repair.document, Libraries{});
  // A second pass over the repaired document finds nothing, returns the same value and produces an
  // empty notice.
  EXPECT_TRUE(again.broken.empty());
  EXPECT_FALSE(again.mainChanged);
  EXPECT_TRUE(again.document.sameAs(repair.document));
  EXPECT_EQ(referenceLoopNotice(again), "");
}

TEST(ReferenceLoops, AComponentInsideItselfAndSeveralCycles) {
  Value doc = json(R"j({"children":[
    {"uid":"s","type":"frame","children":[
      {"uid":"self","type":"frame","name":"Self","component":true,"children":[
        {"uid":"g","type":"group","children":[{"uid":"i1","type":"instance","of":"self","name":"Me"}]}]}]}],
    "components":[{"uid":"c","type":"frame","name":"C","component":true,"children":[{"uid":"i2","type":"instance","of":"c"}]}]})j");
  LoopRepair repair = breakReferenceLoops(doc, Libraries{});
  ASSERT_EQ(repair.broken.size(), 2u);
  // A component holding an instance of itself, even inside a group, gives "Self → Self"; loops in
  // the "components" array are found too and are listed after those in children.
  EXPECT_EQ(repair.broken[0], "Self → Self");
  EXPECT_EQ(repair.broken[1], "C → C");
  // An instance that already has a name keeps it, with " (removed: reference loop)" appended.
  EXPECT_EQ(findNode(repair.document["children"], "i1")->node["name"].asString(),
            "Me (removed: reference loop)");
  EXPECT_EQ(referenceLoopNotice(repair),
            "Removed a component that contained itself: Self → Self; C → C. Save to keep the fix.");
}

TEST(ReferenceLoops, ALoopInsideALibraryIsRepairedThereAndNamed) {
  Value library = json(R"j({"components":[
    {"uid":"x","type":"frame","name":"X","component":true,"children":[{"uid":"ix","type":"instance","of":"y"}]},
    {"uid":"y","type":"frame","name":"Y","component":true,"children":[{"uid":"iy","type":"instance","of":"x"}]}]})j");
  Value doc = json(
      R"j({"children":[{"uid":"s","type":"frame","children":[{"uid":"u","type":"instance","of":"ui:x"}]}]})j");
  // Instance u refers to "ui:x", an alias-prefixed uid, so the loop between X and Y is found in
  // library "ui".
  LoopRepair repair = breakReferenceLoops(doc, Libraries{{"ui", library}});
  ASSERT_EQ(repair.broken.size(), 1u);
  EXPECT_EQ(repair.broken[0], "X → Y → X (in library \"ui\")");
  // The loop is repaired in the returned library copy, while the main document comes back as the
  // same value; the notice then leaves out "Save to keep the fix."
  EXPECT_FALSE(repair.mainChanged);
  EXPECT_TRUE(repair.document.sameAs(doc));
  EXPECT_EQ(findNode((*repair.libraries.find("ui"))["components"], "iy")->node["type"].asString(),
            "frame");
  EXPECT_EQ(referenceLoopNotice(repair),
            "Removed a component that contained itself: X → Y → X (in library \"ui\").");
}

}  // namespace
}  // namespace vexa
