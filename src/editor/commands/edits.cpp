// Properties, positions and removal of layers.
#include "editor/commands/edits.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "document/document.h"

namespace vexa::edits {

namespace {

bool insideInstance(std::string_view reference) {
  return reference.find('/') != std::string_view::npos;
}

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

Value layerNotFound(std::string_view reference) {
  throw Error("No layer " + std::string(reference) + " in this document.");
}

}  // namespace

Value tidyPropertyValue(std::string_view key, Value value) {
  if (value.isString() && value.asString().empty() && key != "content") return Value();
  if (!value.isNumber()) return value;
  double n = value.asNumber();
  if (!std::isfinite(n)) return Value();
  if (key == "opacity") return std::clamp(n, 0.0, 1.0);
  if (isOneOf(key, {"width", "height", "minWidth", "maxWidth", "minHeight", "maxHeight", "fontSize",
                    "strokeWidth", "lineHeight"}))
    return std::max(n, 0.0);
  return value;
}

Value setProperty(const Value& document, std::string_view reference, std::string_view key,
                  Value value) {
  value = tidyPropertyValue(key, std::move(value));
  if (insideInstance(reference)) {
    // An override can only set a value; removing one sets what the component had.
    return setOverride(document, reference, Value::object({{std::string(key), value}}));
  }
  if (!locateNode(document, reference)) return layerNotFound(reference);
  return updateNode(document, reference, [&](const Value& node) {
    if (node[key] == value && node.has(key) == value.isDefined()) return node;
    Value changed = node.with(key, value);
    // The runs must add up to the content; edited whole, they go.
    if (key == "content" && node["spans"].isArray()) changed = changed.without("spans");
    return changed;
  });
}

bool movableByPosition(const Value& document, std::string_view reference) {
  if (insideInstance(reference)) return false;
  auto found = locateNode(document, reference);
  if (!found || found->list != NodeList::Children) return false;
  const Value& node = found->found.node;
  for (const char* axis : {"x", "y"})
    if (node.has(axis) && !node[axis].isNumber()) return false;  // bound to a variable
  const Value& parent = found->found.parent;
  if (!parent.isObject()) return true;                    // top level
  if (parent["type"].asString() != "frame") return true;  // a group places its children freely
  if (parent["layout"].asString() == "none") return true;
  return node["absolute"].isBool() && node["absolute"].asBool();
}

Value moveBy(const Value& document, const std::vector<std::string>& references, double dx,
             double dy, Rounding rounding) {
  auto place = [rounding](double v) {
    return rounding == Rounding::WholePixels ? std::round(v) : v;
  };
  Value doc = document;
  for (const std::string& reference : references) {
    if (!movableByPosition(doc, reference)) continue;
    doc = updateNode(doc, reference, [&](const Value& node) {
      double x = place(node["x"].asNumber(0) + dx), y = place(node["y"].asNumber(0) + dy);
      if (node["x"] == Value(x) && node["y"] == Value(y)) return node;
      return node.with("x", x).with("y", y);
    });
  }
  return doc;
}

bool deletable(const Value& document, std::string_view reference) {
  return !insideInstance(reference) && locateNode(document, reference).has_value();
}

Value deleteLayers(const Value& document, const std::vector<std::string>& references) {
  Value doc = document;
  for (const std::string& reference : references)
    if (!insideInstance(reference)) doc = removeNode(doc, reference);
  return doc;
}

}  // namespace vexa::edits
