// The library's one table: the names Help lists, in its order, and the
// function behind each. Functions of the library still to come answer that
// they are not in this build.
#include "editor/script/engine.h"
#include "editor/script/run_state.h"
#include "editor/script/script.h"

namespace vexa::script {

namespace functions {
// These are declared so the table below can take their addresses.
Value Add(RunState&, const Array&);
Value Change(RunState&, const Array&);
Value Delete(RunState&, const Array&);
Value Get(RunState&, const Array&);
Value Print(RunState&, const Array&);
Value TakeScreenshot(RunState&, const Array&);
Value Export(RunState&, const Array&);
Value Duplicate(RunState&, const Array&);
Value Swap(RunState&, const Array&);
Value Move(RunState&, const Array&);
Value Outline(RunState&, const Array&);
Value Help(RunState&, const Array&);
Value SetVariant(RunState&, const Array&);
Value MakeComponent(RunState&, const Array&);
Value MakeComponentSet(RunState&, const Array&);
Value FindEmptySpace(RunState&, const Array&);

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
Value SaveSystem(RunState&, const Array&);
Value MarkFixed(RunState&, const Array&);
Value MoveDesignSystemToFile(RunState&, const Array&);
Value GetLottie(RunState&, const Array&);
Value SetLottie(RunState&, const Array&);

// Always throws, so a call to Generate reaches the script as an "e" result. Its table entry has an
// empty signature.
Value Generate(RunState&, const Array&) {
  throw Error(
      "Generate is not available in Vexa (no AI services). Add images as fills using relative file "
      "paths instead.");
}
}  // namespace functions

// The table is built once, on the first call, as a function-local static, and every later call
// returns the same vector.
const std::vector<FunctionEntry>& functionTable() {
  using namespace functions;
  // Each entry holds a name and a function, then optionally a call signature and a one-line
  // summary. Many entries give only the first two fields.
  static const std::vector<FunctionEntry> table{
      {"Add", Add, "Add(parent, data)",
       "adds a layer with its children as the last child of a frame or group, or at the top with "
       "document; returns the new uid"},
      {"Duplicate", Duplicate, "Duplicate(source, parent, [overrides])",
       "copies a layer with new uids, or places an instance when the source is a component; "
       "returns the new uid"},
      {"Change", Change, "Change(id, props)",
       "merges properties over a layer; uid, type, of and children cannot change"},
      {"Swap", Swap, "Swap(id, data)",
       "replaces a layer by a new one at the same place in the same parent; returns the new uid"},
      {"SetVariant", SetVariant, "SetVariant(instance, variant)",
       "switches an instance to another member of its variant set, by the member's id or by { "
       "property: value }; returns the component id"},
      {"Move", Move, "Move(id, [parent], [index])",
       "moves a layer into another parent (document for the top) or to another place among its "
       "siblings (0 is first, omitted is last)"},
      {"Delete", Delete, "Delete(id)", "removes a layer and what it holds"},
      {"Outline", Outline, "Outline(id = document, depth = 2)",
       "one line per layer: name, type, readable id or path, drawn size, the first words of texts"},
      {"Help", Help, "Help()",
       "the names of the functions; Help(\"Name\") gives one function's arguments"},
      {"Get", Get, "Get(id, [visitor], [{depth, resolveVariables, resolveInstances}])",
       "a copy of a layer (or of the whole document as a frame named document); with a visitor "
       "(node, ctx) => value, walks the subtree and collects what it returns"},
      {"GetVariables", GetVariables},
      {"SetTheme", SetTheme},
      {"GetTheme", GetTheme},
      {"SetVariables", SetVariables},
      {"GetSystem", GetSystem},
      {"GetIssues", GetIssues},
      {"Tidy", Tidy},
      {"MakeComponent", MakeComponent, "MakeComponent(id)",
       "turns the copies of a repeated group (a repeat issue of GetIssues) into one component and "
       "its instances; returns component, instances and skipped"},
      {"MakeComponentSet", MakeComponentSet, "MakeComponentSet(name, variants)",
       "makes a variant set from [{ props, members }]; returns set and variants"},
      {"GetRules", GetRules},
      {"AddRule", AddRule},
      {"SetRule", SetRule},
      {"RemoveRule", RemoveRule},
      {"MarkFixed", MarkFixed, "MarkFixed(...numbers)",
       "marks review findings the person sent to the chat as fixed, once their layer has changed; "
       "returns a line per number"},
      {"Keep", Keep},
      {"CodeStatus", CodeStatus},
      {"SaveSystem", SaveSystem, "SaveSystem([scales])",
       "saves the inferred design system (or the scales named as GetSystem names them) as "
       "variables, draws its sheet and returns the names of the variables added"},
      {"ShowDesignSystem", ShowDesignSystem},
      {"MoveDesignSystemToFile", MoveDesignSystemToFile, "MoveDesignSystemToFile([name], [alias])",
       "moves the design-system variables and the sheet into a design file beside this one "
       "(\"Design system.vexa\"), linked as a library (\"ds\"); returns the file's path"},
      {"FindEmptySpace", FindEmptySpace,
       "FindEmptySpace({width, height, padding, direction, nodeId})",
       "a free x, y on the page for a new screen"},
      {"GetPages", GetPages},
      {"AddPage", AddPage},
      {"RenamePage", RenamePage},
      {"MovePage", MovePage},
      {"DeletePage", DeletePage},
      {"Print", Print, "Print(...values)", "adds a line to the reply"},
      {"TakeScreenshot", TakeScreenshot, "TakeScreenshot(ids)",
       "PNG pictures of layers with the reply"},
      {"Export", Export, "Export(ids, format, outputPath, {scale, quality})",
       "writes png, jpeg or webp files after the run (16 MP at most per picture)"},
      {"GetLottie", GetLottie},
      {"SetLottie", SetLottie},
      {"Generate", Generate, "",
       "not available in Vexa; add images as fills with relative file paths"},
  };
  return table;
}

const std::vector<std::string>& functionNames() {
  // Built once from the table, in the same order, and kept for later calls.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const FunctionEntry& e : functionTable()) out.push_back(e.name);
    return out;
  }();
  return names;
}

// Returns JSON text in one of three forms. It is {} when the function returned undefined, {"v":
// result} for any other value, and {"e": message} when an Error was thrown.
std::string callFunction(RunState& run, std::string_view name, std::string_view argsJson) {
  const FunctionEntry* entry = nullptr;
  // Scans the table linearly for an exact, case-sensitive match of the name.
  for (const FunctionEntry& e : functionTable())
    if (name == e.name) entry = &e;
  try {
    // An unknown name and an entry with no function are thrown inside the try block, so they reach
    // the caller as "e" results like any other Error.
    if (!entry) throw Error(std::string(name) + " is not a Vexa function. Help() lists them.");
    if (!entry->fn)
      throw Error(std::string(name) +
                  " is not available in this build yet. Help() lists the functions; "
                  "read_guide(\"execute.md\") says which work.");
    Value args = fn::decodeArgs(argsJson);
    Value result = entry->fn(run, args.asArray());
    // An undefined result maps to "{}". SetVariables, for example, returns an undefined Value and
    // so produces "{}".
    if (result.isUndefined()) return "{}";
    return toJson(Value::object({{"v", result}}));
  } catch (const Error& e) {
    // Only Error is caught here. An exception of any other type leaves callFunction.
    return toJson(Value::object({{"e", e.what()}}));
  }
}

}  // namespace vexa::script
