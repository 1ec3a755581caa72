// Helpers shared by the review's files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace vexa::review {

std::string uidOf(const Value& layer);
// Equal records, children left out.
bool sameOwnFields(const Value& a, const Value& b);
// The name a change shows: the layer's name; a text's first 30 characters
// (its uid when empty); else its type.
std::string layerName(const Value& layer);
// The top-level fields other than `children` that differ.
std::vector<std::string> documentKeys(const Value& before, const Value& after);

// Where a layer stands in a document's canvas tree.
struct Place {
  Value record;
  std::string parent;  // "" at the top level
  std::size_t index = 0;
  std::vector<std::string> siblings;  // the uids of its list, itself included
};
std::optional<Place> placeOf(const Value& document, const std::string& uid);
// Whether the layer stands in `current` as in `version`: the same parent and,
// when `moved`, the same previous or next neighbour among the siblings
// present in both.
bool standsAsIn(const Place& current, const Place& version, bool moved);

}  // namespace vexa::review
