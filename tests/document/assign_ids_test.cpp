/*
 * Tests assignIds, which gives each layer an id taken from its name or, without one, from its
 * type. Each id is unique within its scope, and an IdMemory remembers across calls which node last
 * held each id. The top-level scope holds the root children and every component wherever it sits.
 * Each such root's scope holds the nodes beneath it, leaving out nested components and their
 * subtrees, plus the typed swaps and slot children in instance overrides. The random test builds
 * documents from a fixed seed, walks scopes with collectScope and collectTop by the same rules,
 * and checks for distinct non-empty ids and an unchanged second pass.
 */
#include <random>
#include <set>

#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// The id of the node with that uid, or <missing> when no node has it, so a failed lookup shows in
// the message instead of dereferencing an empty result.
std::string idAt(const Value& doc, std::string_view uid) {
  auto at = locateNode(doc, uid);
  return at ? at->found.node["id"].asString() : std::string("<missing>");
}

TEST(AssignIds, NamesGiveIdsUniqueInEachScope) {
  IdMemory memory;
  Value doc = json(R"({"documentId":"doc00001","children":[
    {"uid":"s1","type":"frame","name":"Card","children":[
      {"uid":"a","type":"text","name":"Title"},
      {"uid":"b","type":"text","name":"Title"},
      {"uid":"c","type":"frame","name":"Card"},
      {"uid":"d","type":"rectangle"},
      {"uid":"e","type":"rectangle"}]},
    {"uid":"s2","type":"frame","name":"Card","children":[
      {"uid":"f","type":"text","name":"Title"}]}]})");
  // s1 and s2 share the top-level scope, so the second Card becomes card-2. Inside s1, c is also
  // named Card, but card is s1's own id, so c takes card-2. f sits in s2's scope and starts fresh
  // at title.
  Value out = assignIds(doc, memory);
  struct Case {
    const char* uid;
    const char* id;
  } cases[] = {
      {"s1", "card"}, {"s2", "card-2"},  // top-level ids are unique across the document
      {"a", "title"}, {"b", "title-2"}, {"c", "card-2"},  // never the scope's own id
      {"d", "rect"},  {"e", "rect-2"},  {"f", "title"},   // another scope
  };
  for (const auto& c : cases) EXPECT_EQ(idAt(out, c.uid), c.id) << c.uid;
}

TEST(AssignIds, ANodeKeepsTheIdItHeldLastEvenWhenACopyComesFirst) {
  IdMemory memory;
  Value before = json(R"({"documentId":"doc00002","children":[
    {"uid":"orig","type":"frame","id":"hero"}]})");
  assignIds(before, memory);
  // A copy carrying the same id is placed before the original.
  Value after = json(R"({"documentId":"doc00002","children":[
    {"uid":"copy","type":"frame","id":"hero"},
    {"uid":"orig","type":"frame","id":"hero"}]})");
  // The memory holds orig as the last holder of hero, so orig keeps it although copy comes first,
  // and copy gets hero-2.
  Value out = assignIds(after, memory);
  EXPECT_EQ(idAt(out, "orig"), "hero");
  EXPECT_EQ(idAt(out, "copy"), "hero-2");

  // Without the memory, document order decides.
  IdMemory fresh;
  Value plain = assignIds(after, fresh);
  EXPECT_EQ(idAt(plain, "copy"), "hero");
  EXPECT_EQ(idAt(plain, "orig"), "hero-2");
}

TEST(AssignIds, AnIdNeverHeldBeatsANameDerivedIdOfAnEarlierNode) {
  IdMemory memory;
  Value doc = json(R"({"children":[
    {"uid":"p","type":"frame","name":"Hero"},
    {"uid":"q","type":"frame","id":"hero"}]})");
  // q's explicit hero outranks p's name-derived claim even though p comes earlier, so p gets
  // hero-2.
  Value out = assignIds(doc, memory);
  EXPECT_EQ(idAt(out, "q"), "hero");
  EXPECT_EQ(idAt(out, "p"), "hero-2");
}

TEST(AssignIds, AnIdLastHeldByAnotherNodeWaitsForTheThirdPass) {
  IdMemory memory;
  assignIds(json(R"({"children":[{"uid":"gone","type":"frame","id":"menu"}]})"), memory);
  // "menu" was last held by a node that is gone, so its new claimant no longer
  // outranks a name-derived id that comes earlier in the document.
  Value doc = json(R"({"children":[
    {"uid":"p","type":"frame","name":"Menu"},
    {"uid":"x","type":"frame","id":"menu"}]})");
  Value out = assignIds(doc, memory);
  EXPECT_EQ(idAt(out, "p"), "menu");
  EXPECT_EQ(idAt(out, "x"), "menu-2");
  // Alone, it keeps the id all the same.
  IdMemory other;
  assignIds(json(R"({"children":[{"uid":"gone","type":"frame","id":"menu"}]})"), other);
  Value alone = assignIds(json(R"({"children":[{"uid":"x","type":"frame","id":"menu"}]})"), other);
  EXPECT_EQ(idAt(alone, "x"), "menu");
}

TEST(AssignIds, ComponentsAnywhereAreTopLevelAndScopesOfTheirOwn) {
  IdMemory memory;
  Value doc = json(R"({"children":[
    {"uid":"s1","type":"frame","name":"Home","children":[
      {"uid":"c1","type":"frame","name":"Button","component":true,"children":[
        {"uid":"l1","type":"text","name":"Label"}]},
      {"uid":"t1","type":"text","name":"Label"},
      {"uid":"t2","type":"text","name":"Button"}]},
    {"uid":"s2","type":"frame","name":"Button"}],
    "components":[{"uid":"c2","type":"frame","name":"Home","component":true,"children":[
      {"uid":"l2","type":"text","name":"Home 2"}]}]})");
  // c2, named Home, meets s1's home in the top-level scope and becomes home-2. l2's name would
  // give home-2, its own scope's id, so it moves on to home-2-2.
  Value out = assignIds(doc, memory);
  EXPECT_EQ(idAt(out, "s1"), "home");
  EXPECT_EQ(idAt(out, "c1"), "button");  // top-level scope, visited inside s1
  EXPECT_EQ(idAt(out, "s2"), "button-2");
  EXPECT_EQ(idAt(out, "c2"), "home-2");
  EXPECT_EQ(idAt(out, "l1"), "label");     // c1's own scope
  EXPECT_EQ(idAt(out, "t1"), "label");     // s1's scope does not include c1's children
  EXPECT_EQ(idAt(out, "t2"), "button");    // nor c1 itself
  EXPECT_EQ(idAt(out, "l2"), "home-2-2");  // never the scope's own id
}

TEST(AssignIds, OverrideSwapsAndSlotChildrenBelongToTheInstanceScope) {
  IdMemory memory;
  Value doc = json(R"({"children":[
    {"uid":"s1","type":"frame","name":"Screen","children":[
      {"uid":"i1","type":"instance","of":"c1","overrides":{
        "icon":{"type":"rectangle","name":"Badge"},
        "slot":{"children":[{"uid":"k1","type":"text","name":"Badge"}]},
        "label":{"content":"Hi"}}},
      {"uid":"b1","type":"text","name":"Badge"}]}]})");
  // Inside s1's scope, the swap icon gets badge and the slot child k1 gets badge-2, both before
  // the later sibling b1, which gets badge-3.
  Value out = assignIds(doc, memory);
  const Value& overrides = out["children"][0]["children"][0]["overrides"];
  EXPECT_EQ(overrides["icon"]["id"].asString(), "badge");
  EXPECT_EQ(overrides["slot"]["children"][0]["id"].asString(), "badge-2");
  EXPECT_FALSE(overrides["label"].has("id"));  // a partial change is not a node
  EXPECT_EQ(idAt(out, "b1"), "badge-3");
  EXPECT_EQ(idAt(out, "i1"), "use");
}

TEST(AssignIds, AssigningAgainChangesNothingAndKeepsIdentity) {
  IdMemory memory;
  Value doc = json(R"({"children":[
    {"uid":"s1","type":"frame","name":"A","children":[{"uid":"x","type":"text"}]},
    {"uid":"s2","type":"frame","name":"B","children":[{"uid":"y","type":"text"}]}]})");
  Value once = assignIds(doc, memory);
  Value twice = assignIds(once, memory);
  // The second pass must return the very same record, not just an equal one.
  EXPECT_TRUE(twice.sameAs(once));
  // Renaming one id elsewhere leaves the other screen's record shared.
  Value renamed = updateNode(once, "y", [](const Value& n) { return n.without("id"); });
  Value again = assignIds(renamed, memory);
  // The first screen is untouched by that edit, so its record is shared with the earlier result.
  EXPECT_TRUE(again["children"][0].sameAs(once["children"][0]));
  EXPECT_EQ(idAt(again, "y"), "text");
}

TEST(AssignIds, EntriesThatAreNotLayersAreLeftAlone) {
  IdMemory memory;
  Value doc = json(
      R"({"children":[3,{"uid":"s","type":"frame","children":[null,{"uid":"t","type":"text"}]}]})");
  Value out = assignIds(doc, memory);
  // A number or null in a children list stays as it is, and the layers next to it are still
  // assigned.
  EXPECT_EQ(out["children"][0], Value(3));
  EXPECT_TRUE(out["children"][1]["children"][0].isNull());
  EXPECT_EQ(idAt(out, "t"), "text");
}

// Random documents with nested components, instances with swaps and slots,
// and many repeated names: every scope ends with distinct, non-empty ids that
// differ from the scope's own, and assigning again changes nothing.
class RandomIds {
 public:
  // The fixed seed makes every run build the same documents.
  std::mt19937 random{99};
  // One counter serves both nodes and slot children, so every uid is distinct.
  int next = 0;

  // Instances get a text swap named Card and a slot holding one text named Title. Other layers
  // that are not text get zero to five children until depth 4.
  Value node(int depth) {
    static const char* const kNames[] = {"Card", "Title", "",           "Card",
                                         "Icon", "2024",  "Caf\xC3\xA9"};
    static const char* const kTypes[] = {"frame", "text", "group", "instance", "frame"};
    const char* type = kTypes[random() % 5];
    Object o{{"uid", Value("n" + std::to_string(next++))}, {"type", Value(type)}};
    // An empty entry leaves the node without a name.
    if (const char* name = kNames[random() % 7]; *name) o.set("name", Value(name));
    // One node in four asks for the id card, so explicit claims collide often.
    if (random() % 4 == 0) o.set("id", Value("card"));
    if (std::string(type) == "frame" && random() % 5 == 0) o.set("component", Value(true));
    if (std::string(type) == "instance") {
      o.set("of", Value("n0"));
      o.set("overrides",
            Value::object(
                {{"a", Value::object({{"type", "text"}, {"name", "Card"}})},
                 {"b", Value::object({{"children", Value::array({Value::object(
                                                       {{"uid", "k" + std::to_string(next++)},
                                                        {"type", "text"},
                                                        {"name", "Title"}})})}})}}));
    } else if (depth < 4 && std::string(type) != "text") {
      Array children;
      for (int i = 0, n = static_cast<int>(random() % 6); i < n; ++i)
        children.push_back(node(depth + 1));
      o.set("children", Value(std::move(children)));
    }
    return Value(std::move(o));
  }
};

// Collects each scope's ids the way scopes are defined.
void collectScope(const Value& list, std::vector<std::string>& ids) {
  // Components are skipped together with their subtrees because they form scopes of their own. An
  // override counts as a node only if it has a type, and its children are walked like ordinary
  // ones.
  for (const Value& n : list.asArray()) {
    if (n["component"].asBool()) continue;
    ids.push_back(n["id"].asString());
    for (const auto& [key, change] : n["overrides"].asObject()) {
      (void)key;
      if (change.has("type")) ids.push_back(change["id"].asString());
      collectScope(change["children"], ids);
    }
    collectScope(n["children"], ids);
  }
}

// Every component at any depth is gathered as a root, including components nested inside other
// components.
void collectTop(const Value& list, std::vector<Value>& roots) {
  for (const Value& n : list.asArray()) {
    if (n["component"].asBool()) roots.push_back(n);
    collectTop(n["children"], roots);
  }
}

TEST(AssignIds, RandomDocumentsEndWithDistinctIdsPerScope) {
  RandomIds make;
  for (int round = 0; round < 20; ++round) {
    Array children;
    for (int i = 0; i < 8; ++i) children.push_back(make.node(0));
    IdMemory memory;
    // Each round starts with an empty memory.
    Value doc = assignIds(newDocument().with("children", Value(std::move(children))), memory);

    std::vector<Value> roots;
    // The roots are the document's top-level children plus every component below them.
    for (const Value& root : doc["children"].asArray()) {
      roots.push_back(root);
      collectTop(root["children"], roots);
    }
    std::set<std::string> topIds;
    for (const Value& root : roots) {
      std::string id = root["id"].asString();
      ASSERT_FALSE(id.empty());
      EXPECT_TRUE(topIds.insert(id).second) << "top-level id " << id << " twice";
      std::vector<std::string> ids;
      // A root that is an instance has its override swaps and slot children counted in its own
      // scope.
      if (root["type"].asString() == "instance") {
        for (const auto& [key, change] : root["overrides"].asObject()) {
          (void)key;
          if (change.has("type")) ids.push_back(change["id"].asString());
          collectScope(change["children"], ids);
        }
      }
      collectScope(root["children"], ids);
      // The root's own id is put into seen first, so a member that matches it counts as a repeat.
      std::set<std::string> seen{id};
      for (const std::string& member : ids) {
        EXPECT_FALSE(member.empty());
        EXPECT_TRUE(seen.insert(member).second) << "id " << member << " repeated in scope " << id;
      }
    }
    // A second pass with the same memory must hand back the identical value.
    EXPECT_TRUE(assignIds(doc, memory).sameAs(doc));
  }
}

}  // namespace
}  // namespace vexa
