#include <gtest/gtest.h>

#include <memory>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Every edit makes new screen records; results cached for the records that
// were edited away must go with them, or memory grows with every agent run.
TEST(IdentityCache, HoldsResultsOnlyForRecordsStillAlive) {
  IdentityCache<int> cache(4096);
  Value kept = Value::object({{"uid", "kept"}});
  cache.put(kept, Value(), std::make_shared<const int>(1));
  for (int edit = 0; edit < 3000; ++edit) {
    Value screen = Value::object({{"uid", "screen"}, {"edit", edit}});
    cache.put(screen, Value(), std::make_shared<const int>(edit));
    ASSERT_EQ(*cache.find(screen), edit);
  }
  EXPECT_LE(cache.size(), 128u) << "entries of dead records were kept";
  ASSERT_NE(cache.find(kept), nullptr);
  EXPECT_EQ(*cache.find(kept), 1);
  EXPECT_EQ(cache.find(Value::object({{"uid", "kept"}})), nullptr);
}

TEST(IdentityCache, DoesNotKeepItsRecordsAlive) {
  IdentityCache<int> cache(4096);
  std::weak_ptr<const Object> watch;
  {
    Value screen = Value::object({{"uid", "s"}});
    watch = screen.objectPtr();
    cache.put(screen, Value::array({1}), std::make_shared<const int>(1));
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vexa::checks::detail
