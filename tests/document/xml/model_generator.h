// Documents made from a seed over the whole node schema: every kind, every
// field the kind carries, in every value form the model allows. The file round
// trip test saves them and requires them back unchanged.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/value.h"
#include "document/schema.h"

namespace vexa::testing {

class ModelGenerator {
 public:
  explicit ModelGenerator(std::uint64_t seed) : rng_(seed) {}

  // A document of a few screens holding layers of every kind, components and
  // instances of them with overrides, and the variables its references name.
  Value document();

 private:
  std::mt19937_64 rng_;
  int serial_ = 0;
  std::vector<Value> components_;  // placed ones, for instances to use

  // Helpers over the generator.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  template <typename T>
  const T& pick(const std::vector<T>& list) {
    return list[static_cast<std::size_t>(below(static_cast<int>(list.size())))];
  }
  std::string uid();
  double number();
  double unit();  // 0..1
  Value numberOrReference();
  Value color();
  std::string text();

  Value node(schema::Kind kind, int depth, bool inAutoLayout, bool topLevel);
  Value field(const schema::Field& f, schema::Kind kind, bool inAutoLayout);
  Value word(const schema::Field& f);
  Value size(bool inAutoLayout);
  Value paint();
  Value paints();
  Value effect();
  Value effects();
  Value records(std::string_view name);
  Value record(std::string_view name);
  Value map(std::string_view name);
  Value metadata();
  Value textField(std::string_view name);
  Value instanceOf(const Value& component);
  Value children(schema::Kind parent, int depth, const Value& parentNode);
};

}  // namespace vexa::testing
