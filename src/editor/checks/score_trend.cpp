// The score trend the checks panel keeps per document: one entry per
// five-minute bucket, the last 60 of them.
#include <cmath>

#include "editor/checks/checks.h"

namespace vexa::checks {
namespace {

constexpr double kBucketMs = 5 * 60 * 1000;
constexpr std::size_t kEntriesKept = 60;

double bucketOf(double timeMs) {
  return std::floor(timeMs / kBucketMs);
}

}  // namespace

std::string trendKey(std::string_view documentId) {
  return "vexa.lens.trend." + std::string(documentId);
}

Value recordScore(const Value& trend, double timeMs, int score) {
  Array entries;
  // What was stored may be anything: only well-formed entries are kept.
  for (const Value& e : trend.asArray())
    if (e["t"].isNumber() && e["s"].isNumber() && std::isfinite(e["t"].asNumber()))
      entries.push_back(e);
  Value entry = Value::object({{"t", timeMs}, {"s", static_cast<double>(score)}});
  if (!entries.empty()) {
    const Value& last = entries.back();
    if (last["s"].asNumber() == score) return Value(std::move(entries));
    if (bucketOf(last["t"].asNumber()) == bucketOf(timeMs)) entries.pop_back();
  }
  entries.push_back(entry);
  if (entries.size() > kEntriesKept) entries.erase(entries.begin(), entries.end() - kEntriesKept);
  return Value(std::move(entries));
}

}  // namespace vexa::checks
