// Random edit sequences checked against a plain depth-first model of the tree:
// findNode must agree with a brute-force search, edits must leave the earlier
// document untouched, and top-level layers off the edited path must stay shared.
#include <random>

#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

// One row of the plain model: the node's uid, its parent's uid, and the uids from the top layer
// down to it joined with "/".
struct Flat {
  std::string uid;
  std::string parent;  // "" at the top
  std::string path;
};

// Pre-order walk that pushes each node before its children, so `out` lists nodes in the same
// depth-first order findNode searches in. For example, a top-level "u0" holding "u3" gives the
// paths "u0" and "u0/u3", with parents "" and "u0".
void flatten(const Value& list, const std::string& parent, const std::string& prefix,
             std::vector<Flat>& out) {
  for (const Value& node : list.asArray()) {
    std::string uid = node["uid"].asString();
    std::string path = prefix.empty() ? uid : prefix + "/" + uid;
    out.push_back({uid, parent, path});
    flatten(node["children"], uid, path, out);
  }
}

// Each node counts as one plus the nodes in its children, at every depth.
std::size_t countNodes(const Value& list) {
  std::size_t n = 0;
  for (const Value& node : list.asArray()) n += 1 + countNodes(node["children"]);
  return n;
}

class RandomTree : public ::testing::Test {
 protected:
  // A fixed seed makes every run replay the same tree and edits, so a failing step comes back the
  // same way each time.
  std::mt19937 random{20240607};
  // Never reset, so every uid handed out in the test is distinct, including those of inserted
  // nodes.
  int next = 0;

  std::string freshUid() { return "u" + std::to_string(next++); }

  Value randomNode(int depth) {
    // "frame" is listed twice, so frames come up two times in five; only frames and groups get
    // children.
    static const char* const kTypes[] = {"frame", "group", "rectangle", "text", "frame"};
    const char* type = kTypes[random() % 5];
    Value node = Value::object({{"uid", freshUid()}, {"type", type}});
    // Nesting stops at depth 5, and each container gets 0 to 11 children.
    if (isContainer(node) && depth < 5) {
      Array children;
      int count = static_cast<int>(random() % 12);
      for (int i = 0; i < count; ++i) children.push_back(randomNode(depth + 1));
      node = node.with("children", Value(std::move(children)));
    }
    return node;
  }

  // The list must not be empty, or the modulo divides by zero.
  const Flat& pick(const std::vector<Flat>& all) { return all[random() % all.size()]; }
};

TEST_F(RandomTree, EditsAgreeWithAPlainModel) {
  Array roots;
  for (int i = 0; i < 6; ++i) roots.push_back(randomNode(0));
  // Six random top-level layers replace the empty children of a new document.
  Value doc = newDocument().with("children", Value(std::move(roots)));

  for (int step = 0; step < 400; ++step) {
    std::vector<Flat> all;
    // The model is rebuilt from the current document at every step, so it never carries over a
    // stale state.
    flatten(doc["children"], "", "", all);
    ASSERT_FALSE(all.empty());
    // findNode agrees with the brute-force search for a few uids.
    for (int k = 0; k < 3; ++k) {
      const Flat& f = pick(all);
      auto found = findNode(doc["children"], f.uid);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->path, f.path);
      EXPECT_EQ(found->parent["uid"].asString(), f.parent);
    }

    // The serialized form is taken before the edit so that any change made in place to `doc` shows
    // up afterwards.
    const std::string before = toJson(doc);
    const std::size_t count = countNodes(doc["children"]);
    const Flat& target = pick(all);
    Value edited;
    // 0 updates, 1 inserts, 2 removes and 3 moves the picked node.
    int op = static_cast<int>(random() % 4);
    if (op == 0) {
      edited =
          updateNode(doc, target.uid, Value::object({{"name", "step " + std::to_string(step)}}));
      EXPECT_EQ(countNodes(edited["children"]), count);
      EXPECT_EQ(findNode(edited["children"], target.uid)->node["name"].asString(),
                "step " + std::to_string(step));
    } else if (op == 1) {
      Value node = Value::object({{"uid", freshUid()}, {"type", "rectangle"}});
      // Insert into the target when it can hold children, otherwise at the top level.
      std::string parent =
          isContainer(findNode(doc["children"], target.uid)->node) ? target.uid : "";
      // The index may go past the end of the child list.
      edited = insertNode(doc, parent, node, random() % 5);
      EXPECT_EQ(countNodes(edited["children"]), count + 1);
      EXPECT_EQ(findNode(edited["children"], node["uid"].asString())->parent["uid"].asString(),
                parent);
    } else if (op == 2) {
      // Removals are skipped while the tree is small so it never shrinks to nothing; `continue`
      // also keeps `doc` for the next step.
      if (all.size() < 20) continue;
      // The target goes together with all of its descendants.
      std::size_t subtree = 1 + countNodes(findNode(doc["children"], target.uid)->node["children"]);
      edited = removeNode(doc, target.uid);
      EXPECT_EQ(countNodes(edited["children"]), count - subtree);
      EXPECT_FALSE(findNode(edited["children"], target.uid));
    } else {
      const Flat& destination = pick(all);
      Value destinationNode = findNode(doc["children"], destination.uid)->node;
      // The "/" in the prefix test keeps a target "u1" from matching a destination under "u12".
      bool intoSelf =
          destination.path == target.path || destination.path.rfind(target.path + "/", 0) == 0;
      // Non-container destinations are skipped before the self test, so self-moves are only tried
      // into containers.
      if (!isContainer(destinationNode)) continue;
      if (intoSelf) {
        EXPECT_THROW(moveNode(doc, target.uid, destination.uid), Error);
        continue;
      }
      Value moving = findNode(doc["children"], target.uid)->node;
      edited = moveNode(doc, target.uid, destination.uid, random() % 4);
      EXPECT_EQ(countNodes(edited["children"]), count);
      auto moved = findNode(edited["children"], target.uid);
      ASSERT_TRUE(moved);
      EXPECT_EQ(moved->parent["uid"].asString(), destination.uid);
      // The moved subtree arrives with the same content it had before the move.
      EXPECT_EQ(moved->node, moving);
    }
    // The earlier document is unchanged, and top-level layers off the edit keep their storage.
    EXPECT_EQ(toJson(doc), before);
    // The text before the first "/", or the whole path when the target is top-level, because find
    // then returns npos.
    std::string touchedRoot = target.path.substr(0, target.path.find('/'));
    for (const Value& root : doc["children"].asArray()) {
      // Inserts and moves are left out of the check. For updates and removals, the only top-level
      // layer rebuilt is the one holding the target.
      if (root["uid"].asString() == touchedRoot || op == 1 || op == 3) continue;
      auto after = findNode(edited["children"], root["uid"].asString());
      ASSERT_TRUE(after);
      EXPECT_TRUE(after->node.sameAs(root)) << "step " << step;
    }
    // The edited tree becomes the base for the next step.
    doc = edited;
  }
}

}  // namespace
}  // namespace vexa
