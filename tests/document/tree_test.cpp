/*
 * Tests the tree functions on a small fixed document. findNode must report a node's parent, index,
 * path and per-level positions, and locateNode must also search the separate components list.
 * updateNode, insertNode, removeNode and moveNode each return a new document that shares the
 * storage of untouched subtrees (checked with sameAs) and leaves the original as it was.
 * isContainer must accept only frames and groups. Every test builds its own sampleDocument, so no
 * test depends on another.
 */
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// Three screens; the middle one is deep enough to be indexed.
Value sampleDocument() {
  // "twin" appears twice, first under f1 and then under f2. f2 has four children for the index
  // tests, and the components list holds c1 with its child ci.
  return json(R"({"version":"3.0","children":[
    {"uid":"s1","type":"frame","children":[{"uid":"a","type":"text"}]},
    {"uid":"s2","type":"frame","children":[
      {"uid":"g1","type":"group","children":[
        {"uid":"f1","type":"frame","children":[
          {"uid":"deep","type":"rectangle"},
          {"uid":"twin","type":"rectangle","name":"first"}]},
        {"uid":"r1","type":"rectangle"}]},
      {"uid":"f2","type":"frame","children":[
        {"uid":"twin","type":"rectangle","name":"second"},
        {"uid":"t1","type":"text"},{"uid":"t2","type":"text"},{"uid":"t3","type":"text"}]}]},
    {"uid":"s3","type":"frame","children":[{"uid":"b","type":"text"}]}],
    "components":[{"uid":"c1","type":"frame","component":true,"children":[
      {"uid":"ci","type":"text"}]}]})");
}

TEST(FindNode, ReportsNodeParentIndexAndPath) {
  Value doc = sampleDocument();
  auto found = findNode(doc["children"], "deep");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->node["type"].asString(), "rectangle");
  EXPECT_EQ(found->parent["uid"].asString(), "f1");
  EXPECT_EQ(found->index, 0u);
  EXPECT_EQ(found->path, "s2/g1/f1/deep");
  // One index per level: s2 is second at the top, then g1, f1 and deep are each first.
  EXPECT_EQ(found->positions, (std::vector<std::size_t>{1, 0, 0, 0}));

  auto top = findNode(doc["children"], "s3");
  ASSERT_TRUE(top);
  // A top-level node has no parent value, and its index counts within the document's children.
  EXPECT_TRUE(top->parent.isUndefined());
  EXPECT_EQ(top->index, 2u);
  EXPECT_EQ(top->path, "s3");

  auto small = findNode(doc["children"], "a");  // a top-level node too small to index
  ASSERT_TRUE(small);
  EXPECT_EQ(small->path, "s1/a");

  EXPECT_FALSE(findNode(doc["children"], "nowhere"));
  // findNode only searches the list it is given; locateNode searches both lists and reports which
  // one held the node.
  EXPECT_FALSE(findNode(doc["children"], "c1"));  // components are another list
  EXPECT_TRUE(locateNode(doc, "ci"));
  EXPECT_EQ(locateNode(doc, "ci")->list, NodeList::Components);
}

TEST(FindNode, DepthFirstFindsTheFirstOfTwoEqualUids) {
  Value doc = sampleDocument();
  auto found = findNode(doc["children"], "twin");
  ASSERT_TRUE(found);
  // Depth-first order reaches f1, inside g1 as s2's first child, before f2, so the first twin
  // wins.
  EXPECT_EQ(found->node["name"].asString(), "first");
}

TEST(FindNode, CachedIndexFollowsEditsToTheTopLevelNode) {
  Value doc = sampleDocument();
  ASSERT_TRUE(findNode(doc["children"], "t3"));  // builds the index of s2
  // The edited document must not answer from an index built for the old s2.
  Value edited = removeNode(doc, "t3");
  EXPECT_FALSE(findNode(edited["children"], "t3"));
  EXPECT_TRUE(findNode(doc["children"], "t3"));  // the old value still answers for itself
  // The move starts from `doc`, where t3 still exists; f1 lies in the same top-level s2.
  Value moved = moveNode(doc, "t3", "f1", 0);
  auto found = findNode(moved["children"], "t3");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, "s2/g1/f1/t3");
}

TEST(UpdateNode, UntouchedSubtreesStayPointerEqual) {
  Value doc = sampleDocument();
  Value edited = updateNode(doc, "deep", Value::object({{"name", "Changed"}}));

  // The changed node and its ancestors are new records…
  EXPECT_FALSE(edited.sameAs(doc));
  // s2 and g1 are ancestors of deep, so both must be rebuilt.
  EXPECT_FALSE(edited["children"][1].sameAs(doc["children"][1]));
  EXPECT_FALSE(edited["children"][1]["children"][0].sameAs(doc["children"][1]["children"][0]));
  EXPECT_EQ(findNode(edited["children"], "deep")->node["name"].asString(), "Changed");
  // …everything else is the same storage.
  EXPECT_TRUE(edited["children"][0].sameAs(doc["children"][0]));
  EXPECT_TRUE(edited["children"][2].sameAs(doc["children"][2]));
  EXPECT_TRUE(edited["components"].sameAs(doc["components"]));
  const Value& s2 = edited["children"][1];
  const Value& oldS2 = doc["children"][1];
  EXPECT_TRUE(s2["children"][1].sameAs(oldS2["children"][1]));                                // f2
  EXPECT_TRUE(s2["children"][0]["children"][1].sameAs(oldS2["children"][0]["children"][1]));  // r1
  EXPECT_TRUE(s2["children"][0]["children"][0]["children"][1].sameAs(
      oldS2["children"][0]["children"][0]["children"][1]));  // the sibling of the edited node
  // The old document is untouched.
  EXPECT_TRUE(findNode(doc["children"], "deep")->node["name"].isUndefined());
}

TEST(UpdateNode, ReachesComponentsAndLeavesUnknownUidsAlone) {
  Value doc = sampleDocument();
  Value edited = updateNode(doc, "ci", Value::object({{"content", "Hi"}}));
  EXPECT_EQ(edited["components"][0]["children"][0]["content"].asString(), "Hi");
  EXPECT_TRUE(edited["children"].sameAs(doc["children"]));
  // An unknown uid gives back the very same document object.
  EXPECT_TRUE(updateNode(doc, "nowhere", Value::object({{"x", 1}})).sameAs(doc));
  // A change that gives back the same node is no edit.
  EXPECT_TRUE(updateNode(doc, "deep", [](const Value& n) { return n; }).sameAs(doc));
}

TEST(InsertNode, PlacesNodesAndRefusesNonContainers) {
  Value doc = sampleDocument();
  Value node = json(R"({"uid":"new","type":"rectangle"})");
  Value top = insertNode(doc, "", node, 0);
  EXPECT_EQ(top["children"][0]["uid"].asString(), "new");
  // With no index the node is appended; f1 already had two children, so it lands at index 2.
  Value end = insertNode(doc, "f1", node);
  EXPECT_EQ(findNode(end["children"], "new")->path, "s2/g1/f1/new");
  EXPECT_EQ(findNode(end["children"], "new")->index, 2u);
  // 99 is held to the end of s1's one-child list, giving index 1.
  Value clamped = insertNode(doc, "s1", node, 99);
  EXPECT_EQ(findNode(clamped["children"], "new")->index, 1u);
  // A container without a "children" list still takes the node as its first child.
  Value intoEmpty = insertNode(json(R"({"children":[{"uid":"f","type":"frame"}]})"), "f", node);
  EXPECT_EQ(intoEmpty["children"][0]["children"][0]["uid"].asString(), "new");

  // deep is a rectangle, so it cannot hold children; an unknown parent also throws.
  EXPECT_THROW(insertNode(doc, "deep", node), Error);
  EXPECT_THROW(insertNode(doc, "nowhere", node), Error);
}

TEST(RemoveNode, RemovesAtAnyDepth) {
  Value doc = sampleDocument();
  // Removing g1 takes f1, deep and r1 with it, leaving s2 with f2 alone.
  Value edited = removeNode(doc, "g1");
  EXPECT_FALSE(locateNode(edited, "g1"));
  EXPECT_FALSE(locateNode(edited, "deep"));
  EXPECT_EQ(edited["children"][1]["children"].size(), 1u);
  EXPECT_EQ(removeNode(doc, "s1")["children"].size(), 2u);
  // Removal also reaches the components list.
  EXPECT_EQ(removeNode(doc, "c1")["components"].size(), 0u);
  EXPECT_TRUE(removeNode(doc, "nowhere").sameAs(doc));
}

TEST(MoveNode, IndexCountsWithoutTheMovedNode) {
  Value doc = sampleDocument();
  Value moved = moveNode(doc, "t1", "f2", 2);  // f2: twin, t1, t2, t3 -> twin, t2, t1, t3
  Value f2 = findNode(moved["children"], "f2")->node;
  EXPECT_EQ(f2["children"][2]["uid"].asString(), "t1");
  EXPECT_EQ(f2["children"][1]["uid"].asString(), "t2");
  // With no index, deep is appended after s1, s2 and s3, at index 3.
  Value toTop = moveNode(doc, "deep", "");
  EXPECT_EQ(toTop["children"][3]["uid"].asString(), "deep");
  // The other two layers close up, so s1 lands at index 2.
  Value last = moveNode(doc, "s1", "", kAtEnd);
  EXPECT_EQ(last["children"][2]["uid"].asString(), "s1");
}

TEST(MoveNode, RefusesAMoveIntoItselfOrItsDescendant) {
  Value doc = sampleDocument();
  for (const char* target : {"s2", "g1", "f1"}) {
    try {
      // s2 into itself, into its child g1 and into its grandchild f1 must each throw the same
      // message.
      moveNode(doc, "s2", target);
      ADD_FAILURE() << "moved into " << target;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Cannot move a node into itself or its own descendant");
    }
  }
  EXPECT_THROW(moveNode(doc, "s2", "deep"), Error);  // not a container
  // f1 into s1 goes across branches, so it is allowed.
  EXPECT_NO_THROW(moveNode(doc, "f1", "s1"));
}

TEST(MoveNode, ATopLevelNodeMovedDownLeavesItsPageBehind) {
  Value doc = json(R"({"pages":[{"id":"page","name":"Page 1"}],"children":[
    {"uid":"s1","type":"frame","page":"page"},{"uid":"s2","type":"frame","page":"page"}]})");
  // s2 becomes a child of s1 and must lose its "page" key.
  Value moved = moveNode(doc, "s2", "s1");
  EXPECT_FALSE(findNode(moved["children"], "s2")->node.has("page"));
}

TEST(Kinds, ContainersAreFramesAndGroups) {
  EXPECT_TRUE(isContainer(json(R"({"type":"frame"})")));
  EXPECT_TRUE(isContainer(json(R"({"type":"group"})")));
  for (const char* type : {"rectangle", "text", "instance", "icon", "note", "script", ""})
    EXPECT_FALSE(isContainer(Value::object({{"type", type}}))) << type;
  // A new document holds only the version and an empty children list.
  EXPECT_EQ(toJson(newDocument()), R"({"version":"3.0","children":[]})");
}

}  // namespace
}  // namespace vexa
