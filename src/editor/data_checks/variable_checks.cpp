// Variable checks (SetVariables), the loop check over all variables, and rule
// reading for AddRule.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "editor/data_checks/checks_internal.h"

namespace vexa::data_checks {

using detail::jsonOf;

namespace {

// A variable's plain value, or each value of its theme entries.
std::vector<Value> eachValue(const Value& value) {
  // A value that is not an array is its own only value, so callers check plain and themed
  // variables the same way.
  if (!value.isArray()) return {value};
  std::vector<Value> values;
  for (const Value& entry : value.asArray())
    values.push_back(entry.isObject() && entry.has("value") ? entry["value"] : entry);
  return values;
}

// Gives a warning text when v does not fit the declared type, or nothing when it fits. A reference
// passes for every type without looking at what it points to. Types not listed here accept any
// value.
std::optional<std::string> valueProblem(const std::string& type, const std::string& quoted,
                                        const Value& v) {
  if (isReference(v)) return std::nullopt;
  std::string json = jsonOf(v);
  if (type == "color") {
    if (v.isString() && detail::isVariableColour(v.asString())) return std::nullopt;
    return "variable " + quoted + " is a color but has value " + json +
           "; use #rrggbb, rgb(...) or hsl(...).";
  }
  if (type == "number") {
    if (detail::isFiniteNumber(v)) return std::nullopt;
    return "variable " + quoted + " is a number but has value " + json +
           "; use a number (12, not \"12\").";
  }
  if (type == "boolean") {
    if (v.isBool()) return std::nullopt;
    return "variable " + quoted + " is a boolean but has value " + json + "; use true or false.";
  }
  if (type == "string") {
    if (v.isString()) return std::nullopt;
    return "variable " + quoted + " is a string but has value " + json + ".";
  }
  if (type == "image") {
    // Unlike the string type, an image rejects the empty string.
    if (v.isString() && !v.asString().empty()) return std::nullopt;
    return "variable " + quoted + " is an image but has value " + json +
           "; use a path beside the file (\"./assets/bg.jpg\"), an https URL or an assets/… "
           "name.";
  }
  return std::nullopt;  // timing and easing values are read where they are used
}

// The document variables a variable's values refer to, once each, in order.
std::vector<std::string> referencesOf(const Value& variable, const Value& variables) {
  std::vector<std::string> names;
  for (const Value& v : eachValue(variable["value"])) {
    if (!isReference(v)) continue;
    // Drops the reference's first character to get the name. A name containing a colon, or one
    // that is not among the document's variables, is not followed.
    std::string name = v.asString().substr(1);
    if (name.find(':') != std::string::npos || !variables.has(name)) continue;
    // A linear search removes duplicates while keeping the order in which names were first seen.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// Loops beyond this many are not written out: each costs its length in text,
// and the reply shows only the first lines anyway.
constexpr std::size_t kMaxLoopsReported = 200;

}  // namespace

// An unknown or non-string type gives exactly one warning and stops, since the value cannot be
// judged without a type. Otherwise each value that does not fit adds its own warning.
Warnings checkVariable(std::string_view name, const Value& variable) {
  Warnings out;
  std::string quoted = "\"" + std::string(name) + "\"";
  const Value& typeValue = variable["type"];
  static const std::vector<std::string_view> kTypes = {"color", "number", "boolean", "string",
                                                       "image", "timing", "easing"};
  if (!typeValue.isString() ||
      std::find(kTypes.begin(), kTypes.end(), typeValue.asString()) == kTypes.end()) {
    out.push_back("variable " + quoted + " has type " + jsonOf(typeValue) +
                  "; use color, number, boolean, string, image, timing or easing.");
    return out;
  }
  for (const Value& v : eachValue(variable["value"]))
    if (auto problem = valueProblem(typeValue.asString(), quoted, v)) out.push_back(*problem);
  return out;
}

// Builds the graph of references between variables, then walks it depth first. A reference to a
// variable still on the walk's stack (marked Open) closes a loop.
Warnings checkVariableLoops(const Value& variables) {
  Warnings out;
  std::unordered_map<std::string, std::vector<std::string>> edges;
  for (const auto& [name, variable] : variables.asObject())
    edges[name] = referencesOf(variable, variables);

  enum class Mark { Open, Done };
  std::unordered_map<std::string, Mark> marks;
  std::unordered_set<std::string> reported;
  struct Frame {
    std::string name;
    std::size_t next = 0;
  };
  // Depth first without recursion: a long chain of references must not
  // exhaust the stack.
  for (const auto& [start, variable] : variables.asObject()) {
    (void)variable;
    // A variable already marked was reached from an earlier start, so each variable is walked only
    // once.
    if (marks.count(start)) continue;
    std::vector<Frame> stack{{start}};
    marks[start] = Mark::Open;
    while (!stack.empty()) {
      Frame& top = stack.back();
      const std::vector<std::string>& next = edges[top.name];
      // Every reference of the top variable has been followed, so it becomes Done and leaves the
      // stack.
      if (top.next == next.size()) {
        marks[top.name] = Mark::Done;
        stack.pop_back();
        continue;
      }
      // top.next advances before anything is pushed, so when this frame is on top again it resumes
      // at the following reference.
      const std::string& to = next[top.next++];
      auto mark = marks.find(to);
      if (mark == marks.end()) {
        marks[to] = Mark::Open;
        stack.push_back({to});
        continue;
      }
      // A Done target cannot lead back into the current stack, so only Open targets form loops.
      // Once the cap is reached, no further loops are written.
      if (mark->second != Mark::Open || out.size() >= kMaxLoopsReported) continue;
      auto first =
          std::find_if(stack.begin(), stack.end(), [&](const Frame& f) { return f.name == to; });
      std::string loop;
      // The text runs from the first frame for `to` up to the top, then back to `to`. For example,
      // a → b → c → a gives "$a → $b → $c → $a".
      for (auto it = first; it != stack.end(); ++it) loop += "$" + it->name + " → ";
      loop += "$" + to;
      // Identical loop texts are written only once.
      if (!reported.insert(loop).second) continue;
      out.push_back("variables " + loop +
                    " refer to each other in a loop; they resolve to nothing. Give one of them a "
                    "real value.");
    }
  }
  return out;
}

Value readRule(std::string_view text) {
  return classifyRule(text);
}

}  // namespace vexa::data_checks
