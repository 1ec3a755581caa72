// Any JSON an agent's script could hand over, through every script data check:
// property repair, layer intake, value checks of new layers and of changes,
// Change and Duplicate, variables and their loops, rule reading, the easing
// rule, and the commit checks with the value as a layer's metadata and as a
// whole working copy. A check may refuse with a vexa::Error (the failures an
// agent reads); anything else — a crash, another exception, a hang — is a bug.
// Inputs that are not JSON are used as text (a rule, an easing, an expression).
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/data_checks/data_checks.h"

namespace {

using vexa::Error;
using vexa::Libraries;
using vexa::Value;
namespace checks = vexa::data_checks;

const Value& workingCopy() {
  static const Value document = vexa::parseJson(R"({
    "version": "3.0",
    "variables": {"brand": {"type": "color", "value": "#ff0000"}, "on": {"type": "boolean", "value": true},
                  "n": {"type": "number", "value": "$n"}},
    "themes": {"mode": ["light", "dark"]},
    "children": [
      {"uid": "screen00", "type": "frame", "name": "Home", "children": [
        {"uid": "layer000", "type": "rectangle", "name": "Layer"},
        {"uid": "inst0000", "type": "instance", "name": "Use", "of": "card0000"},
        {"uid": "list0000", "type": "frame", "children": [{"uid": "item0000", "type": "text"}]}
      ]},
      {"uid": "card0000", "type": "frame", "name": "Card", "component": true, "children": [
        {"uid": "title000", "type": "text", "name": "Title"},
        {"uid": "nested00", "type": "instance", "name": "Nested", "of": "card0000"},
        {"uid": "libinst0", "type": "instance", "of": "ds:button00"}
      ]}
    ]
  })")
                                    .value;
  return document;
}

const Libraries& libraries() {
  static const Libraries linked{{"ds", vexa::parseJson(R"({"version":"3.0","children":[
      {"uid":"button00","type":"frame","component":true}]})")
                                           .value}};
  return linked;
}

template <class Fn>
void refusalsAllowed(Fn&& fn) {
  try {
    fn();
  } catch (const Error&) {
    // A refusal with its message is a correct answer.
  }
}

void checkText(const std::string& text) {
  checks::readRule(text);
  checks::easingProblem(Value(text));
  vexa::evaluateExpression(text, Value::object({{"count", 1}}));
}

void checkValue(const Value& data) {
  const Value& document = workingCopy();
  checks::Context context{document, &libraries()};
  const Value layer = document["children"][0]["children"][0];
  const Value instance = document["children"][0]["children"][1];

  refusalsAllowed([&] {
    Value copy = data;
    checks::repairProperties(copy);
  });
  refusalsAllowed([&] { checks::takeInLayer(data, context); });
  checks::checkNewLayer(data, context);
  checks::checkChangedValues(data, layer, context);
  checks::checkChangedValues(data, instance, context);
  refusalsAllowed([&] {
    Value props = data;
    checks::prepareChange(props, instance, "screen00/inst0000", context);
  });
  refusalsAllowed([&] {
    Value overrides = data;
    checks::prepareDuplicate(overrides, layer, context);
  });
  checks::checkVariable("v", data);
  for (const auto& [name, variable] : data.asObject()) checks::checkVariable(name, variable);
  checks::checkVariableLoops(data);
  checks::easingProblem(data);
  if (data.isString()) checkText(data.asString());

  // The value as the metadata of a layer, of a child and of a screen.
  for (const char* uid : {"layer000", "item0000", "screen00"}) {
    Value after = vexa::updateNode(document, uid,
                                   [&](const Value& node) { return node.with("metadata", data); });
    checks::checkCommit(document, after, libraries());
  }
  // The value as a whole working copy.
  checks::checkCommit(document, data, libraries());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  vexa::JsonParse parsed = vexa::parseJson(text);
  if (parsed.ok())
    checkValue(parsed.value);
  else
    checkText(text);
  return 0;
}
