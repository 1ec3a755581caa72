// The library's one table: the names Help lists, in its order, and the
// function behind each. Functions of the library still to come answer that
// they are not in this build.
#include "editor/script/engine.h"
#include "editor/script/run_state.h"
#include "editor/script/script.h"

namespace vexa::script {

namespace functions {
Value Add(RunState&, const Array&);
Value Change(RunState&, const Array&);
Value Delete(RunState&, const Array&);
Value Get(RunState&, const Array&);
Value Print(RunState&, const Array&);
Value TakeScreenshot(RunState&, const Array&);
Value Export(RunState&, const Array&);

// Pages, variables and themes, rules, checks, the design system, Lottie.
Value GetPages(RunState&, const Array&);
Value AddPage(RunState&, const Array&);
Value RenamePage(RunState&, const Array&);
Value MovePage(RunState&, const Array&);
Value DeletePage(RunState&, const Array&);
Value GetVariables(RunState&, const Array&);
Value SetVariables(RunState&, const Array&);
Value GetTheme(RunState&, const Array&);
Value SetTheme(RunState&, const Array&);
Value GetRules(RunState&, const Array&);
Value AddRule(RunState&, const Array&);
Value SetRule(RunState&, const Array&);
Value RemoveRule(RunState&, const Array&);
Value GetIssues(RunState&, const Array&);
Value Tidy(RunState&, const Array&);
Value Keep(RunState&, const Array&);
Value GetSystem(RunState&, const Array&);
Value CodeStatus(RunState&, const Array&);
Value ShowDesignSystem(RunState&, const Array&);
Value GetLottie(RunState&, const Array&);
Value SetLottie(RunState&, const Array&);

Value Help(RunState&, const Array&) {
  std::string names;
  for (const FunctionEntry& e : functionTable())
    names += (names.empty() ? "" : ", ") + std::string(e.name);
  return "Functions: " + names + ". Signatures and rules: read_guide(\"execute.md\").";
}

Value Generate(RunState&, const Array&) {
  throw Error(
      "Generate is not available in Vexa (no AI services). Add images as fills using relative file "
      "paths instead.");
}
}  // namespace functions

const std::vector<FunctionEntry>& functionTable() {
  using namespace functions;
  static const std::vector<FunctionEntry> table{
      {"Add", Add},
      {"Duplicate", nullptr},
      {"Change", Change},
      {"Swap", nullptr},
      {"SetVariant", nullptr},
      {"Move", nullptr},
      {"Delete", Delete},
      {"Outline", nullptr},
      {"Help", Help},
      {"Get", Get},
      {"GetVariables", GetVariables},
      {"SetTheme", SetTheme},
      {"GetTheme", GetTheme},
      {"SetVariables", SetVariables},
      {"GetSystem", GetSystem},
      {"GetIssues", GetIssues},
      {"Tidy", Tidy},
      {"MakeComponent", nullptr},
      {"MakeComponentSet", nullptr},
      {"GetRules", GetRules},
      {"AddRule", AddRule},
      {"SetRule", SetRule},
      {"RemoveRule", RemoveRule},
      {"MarkFixed", nullptr},
      {"Keep", Keep},
      {"CodeStatus", CodeStatus},
      {"SaveSystem", nullptr},
      {"ShowDesignSystem", ShowDesignSystem},
      {"MoveDesignSystemToFile", nullptr},
      {"FindEmptySpace", nullptr},
      {"GetPages", GetPages},
      {"AddPage", AddPage},
      {"RenamePage", RenamePage},
      {"MovePage", MovePage},
      {"DeletePage", DeletePage},
      {"Print", Print},
      {"TakeScreenshot", TakeScreenshot},
      {"Export", Export},
      {"GetLottie", GetLottie},
      {"SetLottie", SetLottie},
      {"Generate", Generate},
  };
  return table;
}

const std::vector<std::string>& functionNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const FunctionEntry& e : functionTable()) out.push_back(e.name);
    return out;
  }();
  return names;
}

std::string callFunction(RunState& run, std::string_view name, std::string_view argsJson) {
  const FunctionEntry* entry = nullptr;
  for (const FunctionEntry& e : functionTable())
    if (name == e.name) entry = &e;
  try {
    if (!entry) throw Error(std::string(name) + " is not a Vexa function. Help() lists them.");
    if (!entry->fn)
      throw Error(std::string(name) +
                  " is not available in this build yet. Help() lists the functions; "
                  "read_guide(\"execute.md\") says which work.");
    Value args = fn::decodeArgs(argsJson);
    Value result = entry->fn(run, args.asArray());
    if (result.isUndefined()) return "{}";
    return toJson(Value::object({{"v", result}}));
  } catch (const Error& e) {
    return toJson(Value::object({{"e", e.what()}}));
  }
}

}  // namespace vexa::script
