// Where layer data from scripts meets the script data checks. Until the data
// checks module is on main this keeps only what the document model itself
// needs (an object with a creatable type, a fresh uid, the model's
// normalisation) and reports nothing else; the checks' own repairs and
// warnings come with that module.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "editor/script/run_state.h"

namespace vexa::script::intake {

namespace {

constexpr std::string_view kCreatable[] = {"frame",   "group",  "rectangle", "ellipse",
                                           "polygon", "path",   "text",      "note",
                                           "icon",    "script", "instance"};

bool usedUid(const Value& document, std::string_view uid) {
  return locateNode(document, uid).has_value();
}

// New uids where the data gives none (or one the document already uses);
// children of kinds that hold none dropped.
Value settle(const Value& node, const Value& document, std::unordered_set<std::string>& taken,
             bool top) {
  if (!node.isObject()) return Value();
  Object out = node.asObject();
  std::string uid = node["uid"].isString() ? node["uid"].asString() : "";
  if (top || uid.empty() || uid.find('/') != std::string::npos || taken.count(uid) ||
      usedUid(document, uid)) {
    do uid = newUid();
    while (taken.count(uid));
  }
  taken.insert(uid);
  out.set("uid", uid);
  const std::string& type = node["type"].asString();
  if (node.has("children")) {
    if (type != "frame" && type != "group") {
      out.erase("children");
    } else {
      Array children;
      for (const Value& c : node["children"].asArray()) {
        Value settled = settle(c, document, taken, false);
        if (settled.isDefined()) children.push_back(std::move(settled));
      }
      out.set("children", Value(std::move(children)));
    }
  }
  return Value(std::move(out));
}

}  // namespace

Value takeIn(RunState& run, const Value& data) {
  if (!data.isObject()) throw Error("Node data must be an object");
  const Value& type = data["type"];
  if (!type.isString() || type.asString().empty()) throw Error("Node data requires a type");
  if (std::find(std::begin(kCreatable), std::end(kCreatable), type.asString()) ==
      std::end(kCreatable))
    throw Error("Unsupported node type: " + type.asString());
  if (type.asString() == "instance" && !data["of"].isString())
    throw Error("An instance needs \"of\": the id of its component");
  std::unordered_set<std::string> taken;
  Value layer = settle(data, run.doc, taken, true);
  Value normalized = normalizeDocument(
      Value::object({{"version", "3.0"}, {"children", Value::array({layer})}}))["children"][0];
  return normalized.isObject() ? normalized : layer;
}

Value prepareChange(RunState&, const Value& props, const Value&, std::string_view) {
  Object out = props.asObject();
  // Identity and structure stay: Change never sets uid, type, of or children.
  for (const char* key : {"uid", "type", "of", "children"}) out.erase(key);
  return Value(std::move(out));
}

std::vector<std::string> commitChecks(const Value&, const Value&, const Libraries&) {
  return {};
}

}  // namespace vexa::script::intake
