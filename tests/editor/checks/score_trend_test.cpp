// The score trend the checks panel keeps per document.
#include "base/js.h"
#include "checks_test_support.h"

namespace vexa::checks {
namespace {

using namespace testing;

constexpr double kMinute = 60 * 1000;

std::string scores(const Value& trend) {
  std::string out;
  for (const Value& e : trend.asArray())
    out += (out.empty() ? "" : " ") + js::numberToString(e["t"].asNumber() / kMinute) + ":" +
           js::numberToString(e["s"].asNumber());
  return out;
}

TEST(ScoreTrend, OneEntryPerFiveMinuteBucket) {
  struct Step {
    double minute;
    int score;
    const char* trend;  // minute:score after the step
  } steps[] = {
      {0, 70, "0:70"},         {1, 70, "0:70"},  // equal: nothing added
      {2, 75, "2:75"},                           // same bucket: replaces
      {4.99, 80, "4.99:80"},                     // still the first bucket
      {5, 80, "4.99:80"},                        // equal score in a new bucket: nothing
      {5, 85, "4.99:80 5:85"},                   // a new bucket
      {9, 70, "4.99:80 9:70"}, {10, 70, "4.99:80 9:70"}, {12, 100, "4.99:80 9:70 12:100"},
  };
  Value trend = Value::array({});
  for (const Step& s : steps) {
    trend = recordScore(trend, s.minute * kMinute, s.score);
    EXPECT_EQ(scores(trend), s.trend) << "at minute " << s.minute;
  }
}

TEST(ScoreTrend, KeepsTheLastSixty) {
  Value trend = Value::array({});
  for (int i = 0; i < 75; ++i) trend = recordScore(trend, i * 5 * kMinute, i % 2 ? 50 : 60);
  ASSERT_EQ(trend.size(), 60u);
  EXPECT_EQ(trend[0]["t"].asNumber(), 15 * 5 * kMinute);
  EXPECT_EQ(trend[59]["t"].asNumber(), 74 * 5 * kMinute);
}

TEST(ScoreTrend, ADamagedStoreStartsOver) {
  for (const char* stored : {"null", "{}", R"([5,{"t":"x","s":1},{"s":3}])", "[]"})
    EXPECT_EQ(scores(recordScore(json(stored), 5 * kMinute, 90)), "5:90") << stored;
  EXPECT_EQ(trendKey("d0c1d"), "vexa.lens.trend.d0c1d");
}

}  // namespace
}  // namespace vexa::checks
