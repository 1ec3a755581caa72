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

// The alias under which generated documents link their library.
inline constexpr const char* kLibraryAlias = "kit";

class ModelGenerator {
 public:
  explicit ModelGenerator(std::uint64_t seed) : rng_(seed) {}

  // A library to link under kLibraryAlias: themed variables, components with
  // a slot, a variant set. The next document() uses it (and only that one).
  Value library();

  // A document of a few screens on one or several pages holding layers of
  // every kind; components placed on the canvas, inside screens, off the
  // canvas and in a variant set; instances of them and of the library's with
  // changes, swaps, slot fills and paths through nested instances; themed
  // variables of every type; prototype links and motion; comments, rules and
  // reviews.
  Value document();

 private:
  std::mt19937_64 rng_;
  int serial_ = 0;
  std::vector<Value> components_;       // for instances to use: "of" and the record
  std::vector<std::string> ofs_;        // the `of` of each, alias-prefixed for the library's
  std::vector<std::string> layerUids_;  // every layer made so far in this document
  Value library_;                       // the library the next document links
  bool inLibrary_ = false;              // references may not name the library from inside it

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
  Value metadata(bool topLevel);
  Value prototype();
  Value link();
  Value transition();
  Value motion();
  Value comments();
  Value sourceMarks();
  Value variablesOf(bool library);
  Value themedValue(const Value& plain, const Value& other);
  Value rules();
  Value reviews(const Array& screens);
  Value component(schema::Kind kind, const std::string& name);
  Value slotFrame();
  Value variantSet(const std::string& set, Array& into);
  void remember(const Value& component, const std::string& alias);
  std::string anyLayer();
  Value textField(std::string_view name);
  Value instanceOf(std::size_t which);
  Value children(schema::Kind parent, int depth, const Value& parentNode);
};

}  // namespace vexa::testing
