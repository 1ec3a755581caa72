// The document's rules: GetRules, AddRule, SetRule and RemoveRule.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// The rule kinds AddRule accepts when a kind is given; anything else throws.
constexpr const char* kKinds[] = {"color.forbid", "radius.buttons", "weights.max",
                                  "fonts.only",   "text.min",       "note"};

std::string text(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isUndefined()) return "undefined";
  return toJson(v);
}

// JavaScript's truthiness, for `on`.
bool truthy(const Value& v) {
  if (v.isBool()) return v.asBool();
  if (v.isNumber()) return v.asNumber() != 0 && !std::isnan(v.asNumber());
  if (v.isString()) return !v.asString().empty();
  return v.isObject() || v.isArray();
}

// Throws with the calling function's name when no rule has that id; a non-string id never matches.
std::size_t ruleIndex(const Value& rules, const Value& id, const char* function) {
  const Array& list = rules.asArray();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (id.isString() && list[i]["id"].asString() == id.asString()) return i;
  throw Error(std::string(function) + ": no rule " + text(id) + ". GetRules() lists them.");
}

// Non-object entries are skipped; `on` is true unless stored as false, `checked` is false only for
// notes, and a missing `from` reads as null.
Value getRules(RunState& run, const Array&) {
  Array out;
  for (const Value& rule : run.doc["rules"].asArray()) {
    if (!rule.isObject()) continue;
    const std::string& kind = rule["kind"].asString();
    out.push_back(
        Value::object({{"id", rule["id"]},
                       {"text", rule["text"]},
                       {"on", rule["on"].isBool() ? rule["on"].asBool() : true},
                       {"checked", kind != "note"},
                       {"kind", rule["kind"]},
                       {"params", rule["params"].isObject() ? rule["params"] : Value(Object{})},
                       {"source", rule["source"]},
                       {"from", rule["from"].isDefined() ? rule["from"] : Value(nullptr)}}));
  }
  return Value(std::move(out));
}

Value addRule(RunState& run, const Array& args) {
  Value data = args.empty() ? Value() : args[0];
  // The text is trimmed, and a missing or non-string text throws the same error as a blank one.
  std::string words =
      data.isObject() && data["text"].isString() ? js::trim(data["text"].asString()) : "";
  if (words.empty())
    throw Error(
        "AddRule: give the rule in plain words, e.g. { text: \"Text is never pure black\" }.");
  Value kind, params;
  // A given kind must be one of kKinds; a missing or null kind is read from the words by
  // intake::readRule.
  if (data["kind"].isDefined() && !data["kind"].isNull()) {
    const Value& given = data["kind"];
    bool known =
        given.isString() && std::any_of(std::begin(kKinds), std::end(kKinds),
                                        [&](const char* k) { return given.asString() == k; });
    if (!known)
      throw Error(
          "AddRule: kind must be one of color.forbid, radius.buttons, weights.max, fonts.only, "
          "text.min, note.");
    kind = given;
    params = data["params"].isObject() ? data["params"] : Value(Object{});
  } else {
    Value read = intake::readRule(words);
    kind = read["kind"];
    params = read["params"].isObject() ? read["params"] : Value(Object{});
  }
  Array rules = run.doc["rules"].asArray();
  std::string id = newRuleId(rules.size());
  Object rule;
  rule.set("id", id);
  rule.set("text", words);
  rule.set("on", true);
  rule.set("kind", kind);
  rule.set("params", params);
  // Rules added here are always marked as coming from the agent; `from` is kept only when it is a
  // string.
  rule.set("source", "agent");
  if (data["from"].isString()) rule.set("from", data["from"]);
  rule.set("at", ruleDate());
  rules.push_back(Value(std::move(rule)));
  run.setDoc(run.doc.with("rules", Value(std::move(rules))));
  return id;
}

Value setRule(RunState& run, const Array& args) {
  Value id = args.empty() ? Value() : args[0];
  std::size_t at = ruleIndex(run.doc["rules"], id, "SetRule");
  // Any truthy second argument turns the rule on; a missing one turns it off.
  bool on = args.size() > 1 && truthy(args[1]);
  Array rules = run.doc["rules"].asArray();
  std::string words = rules[at]["text"].asString();
  rules[at] = rules[at].with("on", on);
  run.setDoc(run.doc.with("rules", Value(std::move(rules))));
  return (on ? "Turned on: " : "Turned off: ") + words;
}

Value removeRule(RunState& run, const Array& args) {
  Value id = args.empty() ? Value() : args[0];
  std::size_t at = ruleIndex(run.doc["rules"], id, "RemoveRule");
  Array rules = run.doc["rules"].asArray();
  std::string words = rules[at]["text"].asString();
  rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(at));
  // Removing the last rule drops the "rules" key instead of leaving an empty list.
  run.setDoc(rules.empty() ? run.doc.without("rules")
                           : run.doc.with("rules", Value(std::move(rules))));
  return "Removed: " + words;
}

}  // namespace

namespace functions {
Value GetRules(RunState& run, const Array& args) {
  return getRules(run, args);
}
Value AddRule(RunState& run, const Array& args) {
  return addRule(run, args);
}
Value SetRule(RunState& run, const Array& args) {
  return setRule(run, args);
}
Value RemoveRule(RunState& run, const Array& args) {
  return removeRule(run, args);
}
}  // namespace functions

}  // namespace vexa::script
