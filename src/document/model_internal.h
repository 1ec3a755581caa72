// Helpers shared by the files of the document module; not part of its interface.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "document/schema.h"

namespace vexa::detail {

inline const std::string& uidOf(const Value& node) {
  return node["uid"].asString();
}
inline const std::string& typeOf(const Value& node) {
  return node["type"].asString();
}
inline bool isComponentNode(const Value& node) {
  return node["component"].asBool();
}
inline bool isInstanceNode(const Value& node) {
  return typeOf(node) == "instance";
}
inline bool isContainerType(std::string_view type) {
  return schema::isContainerKind(type);
}

// Same storage, or equal scalars and strings: what an edit may skip as no change.
inline bool sameValue(const Value& a, const Value& b) {
  if (a.isString() && b.isString()) return a.asString() == b.asString();
  return a.sameAs(b);
}

// A list with each element passed through `f`; the same list (identity kept)
// when `f` returned every element unchanged.
Value mapList(const Value& list, const std::function<Value(const Value&)>& f);

// The node with its `children` passed through `f` (the node itself when the
// children come back unchanged or the node has none).
Value mapChildren(const Value& node, const std::function<Value(const Value&)>& f);

// Replaces the node at `positions` (child positions from the list down) by
// f(node), copying only the nodes on the way.
Value replaceAt(const Value& list, const std::size_t* positions, std::size_t depth,
                const std::function<Value(const Value&)>& f);

// Overlays the members of `patch` over `node`.
Value mergeFields(const Value& node, const Value& patch);

// Every node of a list and its descendants through frames and groups, depth first.
void forEachNode(const Value& list, const std::function<void(const Value&)>& f);

}  // namespace vexa::detail
