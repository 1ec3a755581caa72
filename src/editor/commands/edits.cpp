// Properties, positions and removal of layers.
#include "editor/commands/edits.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/error.h"
#include "base/js.h"
#include "document/document.h"

namespace vexa::edits {

namespace {

// A reference is a path into an instance as soon as it holds a '/', as in "card/body/title"; a
// plain uid has none.
bool insideInstance(std::string_view reference) {
  return reference.find('/') != std::string_view::npos;
}

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Always throws; the Value return type lets callers write `return layerNotFound(...)` where a
// document is expected.
Value layerNotFound(std::string_view reference) {
  throw Error("No layer " + std::string(reference) + " in this document.");
}

}  // namespace

// Empty strings and non-finite numbers become an undefined Value, which removes the field;
// "content" keeps its empty string. Opacity 1.4 becomes 1, and a width of -3 becomes 0.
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

// Compares the given number with what tidyPropertyValue would keep. For "strokeWidth" -2 the loop
// makes "stroke width", the first letter is capitalised, and the result is "Stroke width cannot be
// below 0: set to 0." A non-finite number keeps nothing and gets the "too large" sentence.
std::string heldNotice(std::string_view key, const Value& value) {
  if (!value.isNumber()) return "";
  Value held = tidyPropertyValue(key, value);
  if (held.isNumber() && held.asNumber() == value.asNumber()) return "";
  std::string shown = held.isNumber() ? js::numberToString(held.asNumber()) : "";
  if (key == "opacity") return "Opacity goes from 0 to 1: set to " + shown + ".";
  if (!held.isNumber()) return "That number is too large to use.";
  std::string name;
  for (char c : key) {
    if (std::isupper(static_cast<unsigned char>(c))) name.push_back(' ');
    name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name + " cannot be below 0: set to " + shown + ".";
}

bool isLocked(const Value& node) {
  return node["metadata"]["locked"].asBool();
}

// The node comes back untouched when it is already in the asked state. Unlocking the only metadata
// key drops the emptied metadata record altogether.
Value setLocked(const Value& document, std::string_view uid, bool locked) {
  return updateNode(document, uid, [&](const Value& node) {
    if (isLocked(node) == locked) return node;
    Value metadata = node["metadata"].isObject() ? node["metadata"] : Value(Object{});
    metadata = locked ? metadata.with("locked", true) : metadata.without("locked");
    return metadata.size() == 0 ? node.without("metadata") : node.with("metadata", metadata);
  });
}

Value setProperty(const Value& document, std::string_view reference, std::string_view key,
                  Value value) {
  // Tidied before choosing between an override and a direct change, so both store the same held
  // value.
  value = tidyPropertyValue(key, std::move(value));
  if (insideInstance(reference)) {
    // An override can only set a value; removing one sets what the component had.
    return setOverride(document, reference, Value::object({{std::string(key), value}}));
  }
  if (!locateNode(document, reference)) return layerNotFound(reference);
  return updateNode(document, reference, [&](const Value& node) {
    // Nothing changes when the stored value and whether the key is present both already match.
    // This means removing an absent key is a no-op too.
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
  // Only layers found among a parent's children qualify. Layers in other node lists (such as
  // components) never move by position.
  if (!found || found->list != NodeList::Children) return false;
  const Value& node = found->found.node;
  for (const char* axis : {"x", "y"})
    if (node.has(axis) && !node[axis].isNumber()) return false;  // bound to a variable
  const Value& parent = found->found.parent;
  if (!parent.isObject()) return true;                    // top level
  if (parent["type"].asString() != "frame") return true;  // a group places its children freely
  if (parent["layout"].asString() == "none") return true;
  // Inside a frame with a layout, only a child whose `absolute` is the boolean true is placed by x
  // and y.
  return node["absolute"].isBool() && node["absolute"].asBool();
}

Value moveBy(const Value& document, const std::vector<std::string>& references, double dx,
             double dy, Rounding rounding) {
  // With WholePixels, x 10.4 moved by 0.3 gives 10.7, which is stored as 11.
  auto place = [rounding](double v) {
    return rounding == Rounding::WholePixels ? std::round(v) : v;
  };
  Value doc = document;
  for (const std::string& reference : references) {
    // Each reference is checked against the document as edited so far, not the one passed in.
    if (!movableByPosition(doc, reference)) continue;
    doc = updateNode(doc, reference, [&](const Value& node) {
      // A layer without x or y counts from 0.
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
  // Instance paths are skipped because an instance shows its component's layers. Other references
  // are removed one by one, in the order given.
  for (const std::string& reference : references)
    if (!insideInstance(reference)) doc = removeNode(doc, reference);
  return doc;
}

}  // namespace vexa::edits
