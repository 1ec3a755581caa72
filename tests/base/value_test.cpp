#include "base/value.h"

#include "base/record_ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vexa {
namespace {

TEST(Value, AbsentIsDistinctFromNullAndDefaults) {
  Value node = Value::object({{"opacity", 1}, {"name", nullptr}});
  EXPECT_TRUE(node["missing"].isUndefined());
  EXPECT_TRUE(node["name"].isNull());
  EXPECT_FALSE(node["name"].isUndefined());
  EXPECT_TRUE(node.has("name"));
  EXPECT_FALSE(node.has("missing"));
  EXPECT_EQ(node["opacity"].asNumber(), 1);
  EXPECT_EQ(node["missing"].asNumber(7), 7);
}

TEST(Value, EditsShareUntouchedMembers) {
  Value child = Value::object({{"uid", "a"}, {"kids", Value::array({1, 2, 3})}});
  Value other = Value::object({{"uid", "b"}});
  Value root = Value::object({{"first", child}, {"second", other}});

  Value edited = root.with("second", other.with("name", "B"));
  EXPECT_TRUE(edited["first"].sameAs(root["first"]));
  EXPECT_TRUE(edited["first"]["kids"].sameAs(child["kids"]));
  EXPECT_FALSE(edited["second"].sameAs(root["second"]));
  EXPECT_TRUE(root["second"]["name"].isUndefined());  // the old value is untouched
  EXPECT_EQ(edited["second"]["name"].asString(), "B");
}

TEST(Value, SettingUndefinedRemovesAMember) {
  Value v = Value::object({{"a", 1}, {"b", 2}});
  Value w = v.with("a", Value());
  EXPECT_FALSE(w.has("a"));
  EXPECT_EQ(w.size(), 1u);
  EXPECT_EQ(v.without("b").size(), 1u);
}

TEST(Value, ReplacingKeepsPositionAndIndexKeysLead) {
  Object o;
  o.set("b", 1);
  o.set("a", 2);
  o.set("10", 3);
  o.set("2", 4);
  o.set("b", 5);
  o.set("01", 6);  // not canonical: an ordinary key
  std::vector<std::string> keys;
  for (const auto& [k, v] : o) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"2", "10", "b", "a", "01"}));
  EXPECT_EQ(o.get("b").asNumber(), 5);
}

TEST(Value, LargeObjectsFindEveryKeyAfterEdits) {
  Object o;
  for (int i = 0; i < 200; ++i) o.set("k" + std::to_string(i), i);
  o.erase("k10");
  o.set("k10", -1);  // re-added at the end
  o.set("5", 5);     // index key at the front shifts positions
  Value v(o);
  Value w = v.with("k199", "changed").without("k0");
  for (int i = 1; i < 199; ++i)
    EXPECT_EQ(w["k" + std::to_string(i)].asNumber(), i == 10 ? -1 : i) << i;
  EXPECT_EQ(w["k199"].asString(), "changed");
  EXPECT_TRUE(w["k0"].isUndefined());
  EXPECT_EQ(v["k0"].asNumber(), 0);
  EXPECT_EQ(w.asObject().members().front().first, "5");
}

TEST(Value, DeepEqualityIgnoresMemberOrder) {
  Value a = Value::object({{"x", 1}, {"y", Value::array({true, "s"})}});
  Value b = Value::object({{"y", Value::array({true, "s"})}, {"x", 1}});
  EXPECT_EQ(a, b);
  EXPECT_NE(a, b.with("x", 2));
  EXPECT_NE(Value(), Value::null());
}

TEST(Value, ArrayEdits) {
  Value a = Value::array({1, 2});
  EXPECT_EQ(a.pushed(3).size(), 3u);
  EXPECT_EQ(a.withAt(0, "x")[0].asString(), "x");
  EXPECT_EQ(a.size(), 2u);
  EXPECT_TRUE(a[5].isUndefined());
}

// A cache entry must not keep its record alive, and must never take a new
// record that happens to reuse a dead one's address for the old one.
TEST(RecordRef, RefersToTheLiveRecordOnly) {
  auto make = [](int n) { return Value::object({{"uid", "r"}, {"n", n}}); };
  std::optional<Value> record = make(1);
  RecordRef ref(*record);
  EXPECT_TRUE(ref.refersTo(*record));
  EXPECT_FALSE(ref.refersTo(make(1)));  // equal, but another record
  EXPECT_FALSE(ref.expired());

  std::weak_ptr<const Object> watch = record->objectPtr();
  record.reset();
  EXPECT_TRUE(watch.expired()) << "the reference kept its record alive";
  EXPECT_TRUE(ref.expired());
  // Same size as the dead one, so the allocator is likely to hand its address out again.
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(ref.refersTo(make(1)));

  RecordRef number(Value(3));  // values without a shared record compare by value
  EXPECT_TRUE(number.refersTo(Value(3)));
  EXPECT_FALSE(number.refersTo(Value(4)));
  EXPECT_FALSE(number.expired());
}

}  // namespace
}  // namespace vexa
