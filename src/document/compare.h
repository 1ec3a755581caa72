// Where two documents first differ, field by field: what the file round trip
// and its fuzz target report when a save and reopen changes a design.
#pragma once

#include <optional>
#include <string>

#include "base/value.h"

namespace vexa {

struct ModelDifference {
  // The field, from the document down: "children[0] frame s1/children[2]
  // rectangle r1/cornerRadius". Layers are named by kind and uid.
  std::string path;
  Value expected;  // undefined when the field is missing there
  Value actual;
};

// The deepest field where `actual` departs from `expected`: members are taken
// in key order, list items in order; a list of another length is itself the
// difference. None when the two are equal. The position of a turned layer
// matches within a thousandth: the file rounds it to four decimals.
std::optional<ModelDifference> firstDifference(const Value& expected, const Value& actual);

// "children[0] frame s1/cornerRadius: expected [0,40,0,40], got [0,40]"
std::string describe(const ModelDifference& difference);

// A normalised document with the forms that mean the same folded into one, so
// that two documents compare equal when they draw and behave the same:
// - a field equal to its default is absent, and so is a size "hug" (except on
//   instances, where they override the component's value);
// - a container without `children` has an empty list;
// - a colour paint record with nothing but its colour is the colour string, and
//   an image's adjustments of 0 are absent;
// - a list of one paint or one effect is that paint or effect, and an empty
//   list of paints, effects or dashes is absent (except on instances);
// - per-side stroke widths that are all the same are one width;
// - text runs that carry nothing but their text are absent (the content says
//   it), and plain runs side by side are one;
// - metadata's `type` is absent when it is the tag its members imply;
// - a radius of four equal values is one value; a padding of four values with
//   equal top and bottom and equal left and right is two, and two equal values
//   are one;
// - top-level nodes are grouped by page in page order, each naming the page it
//   belongs to (none without pages): stacking only matters within a page;
// - an instance's swaps and slot fillings are layers in this form, and its
//   changes say each value in its one form (defaults kept: they override);
// - a review without findings is one with an empty list.
// The design file writes each of these in its one form.
Value comparableForm(const Value& document);

}  // namespace vexa
