/*
 * Tests the schema tables: layer kinds, the list of layer data fields with their defaults and
 * allowed words, which kinds carry which fields, and old names and aliases. The static_asserts
 * require numberDefault, textDefault and kindInfo to stay usable in constant expressions; making
 * any of them runtime-only stops this file from compiling.
 */
#include "document/schema.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vexa::schema {
namespace {

// Read at compile time: the drawing code takes its constants from here.
static_assert(numberDefault("sweepAngle") == 360);
static_assert(numberDefault("polygonCount") == 6);
static_assert(textDefault("library") == "lucide");
// The Instance kind is written with the element name "Use".
static_assert(kindInfo(Kind::Instance).element == "Use");

TEST(Schema, KindsAreListedInTheirOwnOrderWithDistinctNames) {
  std::set<std::string_view> types, elements;
  // kKinds must be indexed by its own Kind value, so entry i has kind i; type and element names
  // must each be unique.
  for (std::size_t i = 0; i < kKindCount; ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kKinds[i].kind), i) << kKinds[i].type;
    EXPECT_TRUE(types.insert(kKinds[i].type).second) << kKinds[i].type;
    EXPECT_TRUE(elements.insert(kKinds[i].element).second) << kKinds[i].element;
  }
  EXPECT_EQ(kindOf("rectangle"), Kind::Rectangle);
  // kindOf gives an empty result for an unknown type and for the empty string.
  EXPECT_FALSE(kindOf("browser"));
  EXPECT_FALSE(kindOf(""));
  EXPECT_TRUE(isContainerKind("frame"));
  EXPECT_TRUE(isContainerKind("group"));
  EXPECT_FALSE(isContainerKind("instance"));
  EXPECT_FALSE(isContainerKind("widget"));
  // isCreatableKind is a separate list from kindOf: "script" can be created while "ref" cannot.
  EXPECT_TRUE(isCreatableKind("script"));
  EXPECT_FALSE(isCreatableKind("ref"));
}

// The script checks name these 117 properties, in this order.
TEST(Schema, KnowsTheFieldsOfLayerData) {
  // Adding, removing or reordering a field changes this count or the first and last names checked
  // below.
  EXPECT_EQ(fields().size(), 117u);
  std::set<std::string_view> names;
  for (const Field& f : fields()) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name << " twice";
    // field(name) must return a pointer into the same table that fields() returns, not a copy, so
    // every name finds its own entry.
    EXPECT_EQ(field(f.name), &f);
  }
  EXPECT_EQ(fields()[0].name, "uid");
  EXPECT_EQ(fields()[116].name, "hangingPunctuation");
  EXPECT_TRUE(isKnownField("cornerSmoothing"));
  // "backgroundColor" is only an alias of "fill", so it is not a field name, and neither is
  // "visible".
  EXPECT_FALSE(isKnownField("backgroundColor"));
  EXPECT_FALSE(isKnownField("visible"));
}

// Every Word field needs a non-empty word list, and a default, if it has one, must be Text and be
// one of those words.
TEST(Schema, WordDefaultsAreAmongTheirWords) {
  for (const Field& f : fields()) {
    if (f.form != Form::Word) continue;
    EXPECT_FALSE(f.words.empty()) << f.name;
    if (f.byDefault.type == Default::Type::None) continue;
    ASSERT_EQ(f.byDefault.type, Default::Type::Text) << f.name;
    bool found = false;
    for (std::string_view w : f.words) found = found || w == f.byDefault.text;
    EXPECT_TRUE(found) << f.name << " defaults to " << f.byDefault.text;
  }
}

TEST(Schema, DefaultsAsValues) {
  EXPECT_EQ(defaultValue(*field("opacity")), Value(1));
  EXPECT_EQ(defaultValue(*field("enabled")), Value(true));
  EXPECT_EQ(defaultValue(*field("blendMode")), Value("normal"));
  // A field with no default, such as width, gives an undefined Value rather than zero.
  EXPECT_TRUE(defaultValue(*field("width")).isUndefined());
}

TEST(Schema, WhichKindsCarryAField) {
  struct Case {
    const char* field;
    const char* type;
    bool booleanGroup;
    bool carried;
  };
  const Case cases[] = {
      {"fill", "rectangle", false, true},
      {"fill", "group", false, false},
      {"fill", "group", true, true},
      {"fill", "note", false, false},
      {"stroke", "icon", false, false},
      {"effect", "group", false, true},
      {"width", "group", false, false},
      {"width", "group", true, false},
      {"width", "instance", false, true},
      {"cornerRadius", "polygon", false, true},
      {"cornerRadius", "ellipse", false, false},
      {"clip", "script", false, true},
      {"layout", "frame", false, true},
      {"layout", "text", false, false},
      {"content", "note", false, true},
      {"of", "instance", false, true},
      {"opacity", "widget", false, false},
      {"url", "frame", false, false},
  };
  // carries(field, type, booleanGroup): fill goes on a group only when it is a boolean group,
  // width on no group either way, and an unknown kind such as widget carries nothing.
  for (const Case& c : cases)
    EXPECT_EQ(carries(*field(c.field), c.type, c.booleanGroup), c.carried)
        << c.field << " on " << c.type << (c.booleanGroup ? " (boolean)" : "");
  // This overload takes the layer itself: a group with "booleanOp" set to "union" carries stroke.
  EXPECT_TRUE(
      carries(*field("stroke"), Value::object({{"type", "group"}, {"booleanOp", "union"}})));
  // cornerRadius belongs to exactly these three kinds, in this order; zoom belongs to none, giving
  // an empty list.
  EXPECT_EQ(kindsCarrying(*field("cornerRadius")),
            (std::vector<std::string_view>{"frame", "rectangle", "polygon"}));
  EXPECT_EQ(kindsCarrying(*field("zoom")), std::vector<std::string_view>{});
}

TEST(Schema, OldNamesAndAliasesLeadToKnownFields) {
  // Every old name must lead to a field that still exists.
  for (const OldName& old : kOldNames) EXPECT_TRUE(isKnownField(old.newKey)) << old.key;
  // An alias must lead to a known field and must not itself be a field name, or lookups would be
  // ambiguous.
  for (const Alias& a : kAliases) {
    EXPECT_TRUE(isKnownField(a.field)) << a.key;
    EXPECT_FALSE(isKnownField(a.key)) << a.key;
  }
  EXPECT_EQ(aliasOf("backgroundColor"), "fill");
  EXPECT_EQ(aliasOf("hidden"), "enabled");
  // aliasOf gives nothing for a name that is already a field.
  EXPECT_FALSE(aliasOf("fill"));
}

}  // namespace
}  // namespace vexa::schema
