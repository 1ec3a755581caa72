// Variables and themes: GetVariables, SetVariables, GetTheme and SetTheme.
// The theme is the view's, not the document's: SetTheme changes the run's
// record of it, and the runner shows it when the run succeeds.
#include <algorithm>

#include "editor/script/run_state.h"
#include "editor/workspace/workspace.h"

namespace vexa::script {

namespace {

// Any non-object, including a missing field, becomes an empty object, so callers can iterate over
// the result without further checks.
Value objectOr(const Value& v) {
  return v.isObject() ? v : Value(Object{});
}

// The replace flag: SetVariables(map, true) or SetVariables(map, { replace: true }).
bool replaceAll(const Array& args) {
  // The flag is the second argument. Anything other than true, or an object whose replace is true,
  // means merge: SetVariables(m, {replace: "yes"}) merges.
  if (args.size() < 2) return false;
  const Value& flag = args[1];
  if (flag.isObject()) return flag["replace"].isBool() && flag["replace"].asBool();
  return flag.isBool() && flag.asBool();
}

// Every axis and value a themed value names, added to the axes (values
// appended in the order met).
Value withThemeValues(Value themes, const Value& value) {
  // A themed value is a list of entries, each with a "theme" record that maps an axis to a choice.
  // Example: [{theme: {mode: "dark"}}] with themes {mode: ["light"]} gives mode ["light", "dark"].
  if (!value.isArray()) return themes;
  for (const Value& entry : value.asArray()) {
    if (!entry.isObject() || !entry["theme"].isObject()) continue;
    for (const auto& [axis, choice] : entry["theme"].asObject()) {
      if (axis.find(':') != std::string::npos)
        throw Error("Theme axis names must not contain \":\": " + axis);
      // A choice that is not a string is skipped, and a repeated choice is not appended twice.
      if (!choice.isString()) continue;
      Array values = themes[axis].isArray() ? themes[axis].asArray() : Array{};
      if (std::find(values.begin(), values.end(), choice) == values.end()) values.push_back(choice);
      themes = themes.with(axis, Value(std::move(values)));
    }
  }
  return themes;
}

Value getVariables(RunState& run, const Array&) {
  return Value::object(
      {{"variables", objectOr(run.doc["variables"])}, {"themes", objectOr(run.doc["themes"])}});
}

Value setVariables(RunState& run, const Array& args) {
  const Value map = args.empty() ? Value() : args[0];
  if (!map.isObject()) throw Error("SetVariables requires an object");
  // With replace set, the existing variables are dropped. Themes are never dropped, only extended.
  Value variables = replaceAll(args) ? Value(Object{}) : objectOr(run.doc["variables"]);
  Value themes = objectOr(run.doc["themes"]);
  // Each entry is checked as it is merged. Because setDoc is reached only after the loop, a throw
  // on any entry leaves run.doc unchanged.
  for (const auto& [name, entry] : map.asObject()) {
    if (!name.empty() && name[0] == '$')
      throw Error("Variable names must not start with $: " + name);
    if (name.find(':') != std::string::npos)
      throw Error("Variable names must not contain \":\": " + name);
    if (!entry.isObject() || !entry.has("type") || !entry["value"].isDefined())
      throw Error("Variable \"" + name + "\" must be {type, value}");
    themes = withThemeValues(themes, entry["value"]);
    Value variable = Value::object({{"type", entry["type"]}, {"value", entry["value"]}});
    // Warnings from the variable checks do not stop the call. They are collected in run.warnings.
    for (std::string& w : intake::checkVariable(name, variable))
      run.warnings.push_back(std::move(w));
    variables = variables.with(name, variable);
  }
  // Reference loops are checked once, over the full merged set, after every entry is in.
  for (std::string& w : intake::checkVariableLoops(variables)) run.warnings.push_back(std::move(w));
  Value doc = run.doc.with("variables", variables);
  // Themes are written only when there are axes or the document already had a themes field, so an
  // empty field is never created.
  if (themes.size() > 0 || run.doc.has("themes")) doc = doc.with("themes", themes);
  run.setDoc(doc);
  return Value();
}

Value getTheme(RunState& run, const Array&) {
  return workspace::themeResult(run.theme, run.doc, run.libs());
}

Value setTheme(RunState& run, const Array& args) {
  Value requested = args.empty() ? Value() : args[0];
  workspace::checkThemeRequest(requested, run.doc, run.libs());
  // The requested theme is stored in the run only after checkThemeRequest returns, and themeSet
  // records that the script chose a theme.
  run.theme = requested;
  run.themeSet = true;
  return workspace::themeResult(run.theme, run.doc, run.libs());
}

}  // namespace

namespace functions {
Value GetVariables(RunState& run, const Array& args) {
  return getVariables(run, args);
}
Value SetVariables(RunState& run, const Array& args) {
  return setVariables(run, args);
}
Value GetTheme(RunState& run, const Array& args) {
  return getTheme(run, args);
}
Value SetTheme(RunState& run, const Array& args) {
  return setTheme(run, args);
}
}  // namespace functions

}  // namespace vexa::script
