// Layer references: every form an agent or tool may use, and the texts that
// must not resolve.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layer_references.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// Two screens, a panel-only component, a component placed inside a screen,
// an instance of it, and a library with one component.
Value sample() {
  // Readable ids repeat across screens ("title" twice). card is a component nested inside home,
  // use instances card by uid, and deep sits two levels below home. The last frame's id is itself
  // a sixteen-character string that differs from its uid.
  return json(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","children":[
      {"uid":"bbbbbbbbbbbbbbbb","id":"title","type":"text","name":"Title"},
      {"uid":"cccccccccccccccc","id":"card","type":"frame","name":"Card","component":true,
       "children":[{"uid":"dddddddddddddddd","id":"label","type":"text","name":"Label"}]},
      {"uid":"eeeeeeeeeeeeeeee","id":"use","type":"instance","of":"cccccccccccccccc"},
      {"uid":"ffffffffffffffff","id":"body","type":"frame","children":[
        {"uid":"gggggggggggggggg","id":"deep","type":"rectangle"}]}]},
    {"uid":"hhhhhhhhhhhhhhhh","id":"settings","type":"frame","name":"Settings","children":[
      {"uid":"jjjjjjjjjjjjjjjj","id":"title","type":"text","name":"Title"}]},
    {"uid":"0123456789abcdef","id":"1234567890abcdef","type":"frame"}],
   "components":[
    {"uid":"kkkkkkkkkkkkkkkk","id":"badge","type":"frame","component":true,"children":[
      {"uid":"mmmmmmmmmmmmmmmm","id":"dot","type":"ellipse"}]}]})");
}

// One library under the alias "ds". Its component is found only when the options allow library
// references.
Libraries libraries() {
  return Libraries{{"ds", json(R"({"version":"3.0","children":[
    {"uid":"nnnnnnnnnnnnnnnn","id":"button","type":"frame","component":true,"children":[
      {"uid":"pppppppppppppppp","id":"caption","type":"text"}]}]})")}};
}

// One expected outcome per reference. The fields after uid keep their defaults where a case does
// not set them.
struct Case {
  const char* reference;
  LayerReferenceOptions options;
  const char* uid;  // nullptr: not resolved
  const char* root = "";
  bool panelOnly = false;
  const char* alias = "";
};

TEST(LayerReferences, ResolvesEveryFormAndRefusesTheRest) {
  // In order, the three flags allow the "document" keyword, alias-prefixed library references and
  // uid paths into instances. none leaves all three off.
  LayerReferenceOptions none, doc{true, false, false}, lib{false, true, false},
      inst{false, false, true};
  // Paths join readable ids with slashes, starting at a root layer. A later step may name any
  // descendant, as "home/deep" skips body. Names such as "Home" never resolve. A component starts
  // a root of its own, so label is reached through card but not through home. Only badge, taken
  // from the components list, is marked panel-only; its child dot is not.
  const Case cases[] = {
      {"bbbbbbbbbbbbbbbb", none, "bbbbbbbbbbbbbbbb", "aaaaaaaaaaaaaaaa"},
      {"home", none, "aaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaa"},
      {"home/title", none, "bbbbbbbbbbbbbbbb", "aaaaaaaaaaaaaaaa"},
      {"settings/title", none, "jjjjjjjjjjjjjjjj", "hhhhhhhhhhhhhhhh"},
      {"home/deep", none, "gggggggggggggggg", "aaaaaaaaaaaaaaaa"},
      // A component is a root of its own wherever it is placed.
      {"card", none, "cccccccccccccccc", "cccccccccccccccc"},
      {"card/label", none, "dddddddddddddddd", "cccccccccccccccc"},
      {"home/label", none, nullptr},
      {"dddddddddddddddd", none, "dddddddddddddddd", "cccccccccccccccc"},
      {"badge", none, "kkkkkkkkkkkkkkkk", "kkkkkkkkkkkkkkkk", true},
      {"badge/dot", none, "mmmmmmmmmmmmmmmm", "kkkkkkkkkkkkkkkk"},
      {"mmmmmmmmmmmmmmmm", none, "mmmmmmmmmmmmmmmm", "kkkkkkkkkkkkkkkk"},
      // Sixteen characters of the alphabet are a uid only when that layer exists.
      {"1234567890abcdef", none, "0123456789abcdef", "0123456789abcdef"},
      {"zzzzzzzzzzzzzzzz", none, nullptr},
      {"document", none, nullptr},
      {"document", doc, "document"},
      {"Home", none, nullptr},
      {"", none, nullptr},
      {"home/", none, nullptr},
      {"/title", none, nullptr},
      {"home/title/x", none, nullptr},
      {"nowhere/title", none, nullptr},
      {"ds:button", none, nullptr},
      {"ds:button", lib, "nnnnnnnnnnnnnnnn", "nnnnnnnnnnnnnnnn", false, "ds"},
      {"ds:button/caption", lib, "pppppppppppppppp", "nnnnnnnnnnnnnnnn", false, "ds"},
      {"xx:button", lib, nullptr},
      // Into an instance: a uid path, only where the caller allows it.
      {"eeeeeeeeeeeeeeee/dddddddddddddddd", none, nullptr},
      {"eeeeeeeeeeeeeeee/dddddddddddddddd", inst, "dddddddddddddddd", "eeeeeeeeeeeeeeee"},
      {"aaaaaaaaaaaaaaaa/eeeeeeeeeeeeeeee/dddddddddddddddd", inst, "dddddddddddddddd",
       "aaaaaaaaaaaaaaaa"},
  };
  Value document = sample();
  Libraries libs = libraries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    auto ref = resolveLayerReference(document, libs, c.reference, c.options);
    if (!c.uid) {
      EXPECT_FALSE(ref.has_value());
      continue;
    }
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(ref->uid, c.uid);
    // A Document result names no layer, so the node, root and alias checks do not apply.
    if (ref->kind == LayerReference::Kind::Document) continue;
    // The node found must carry the uid that was reported.
    EXPECT_EQ(ref->node["uid"].asString(), c.uid);
    EXPECT_EQ(ref->root, c.root);
    EXPECT_EQ(ref->panelOnly, c.panelOnly);
    EXPECT_EQ(ref->alias, c.alias);
  }
}

TEST(LayerReferences, ParentsAndInstancePaths) {
  Value document = sample();
  auto title = resolveLayerReference(document, {}, "home/title");
  ASSERT_TRUE(title);
  // The parent is the screen home, because title is its direct child.
  EXPECT_EQ(title->parent["uid"].asString(), "aaaaaaaaaaaaaaaa");
  EXPECT_FALSE(title->insideInstance);

  LayerReferenceOptions inst{false, false, true};
  auto inside = resolveLayerReference(document, {}, "eeeeeeeeeeeeeeee/dddddddddddddddd", inst);
  ASSERT_TRUE(inside);
  EXPECT_TRUE(inside->insideInstance);
  // path keeps the uid path exactly as it was given.
  EXPECT_EQ(inside->path, "eeeeeeeeeeeeeeee/dddddddddddddddd");

  // A node added without a readable id is named by its uid only, until ids
  // are assigned again.
  Value added = insertNode(document, "aaaaaaaaaaaaaaaa",
                           json(R"({"uid":"qqqqqqqqqqqqqqqq","type":"text","name":"Hint"})"));
  // Before ids are assigned, the new node can be reached by its uid alone.
  EXPECT_TRUE(resolveLayerReference(added, {}, "qqqqqqqqqqqqqqqq"));
  EXPECT_FALSE(resolveLayerReference(added, {}, "home/hint"));
  // assignIds derives "hint" from the name Hint. After that the readable path works and still
  // leads to the same uid.
  Value named = assignIds(added);
  auto hint = resolveLayerReference(named, {}, "home/hint");
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->uid, "qqqqqqqqqqqqqqqq");
}

}  // namespace
}  // namespace vexa
