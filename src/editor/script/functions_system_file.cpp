// MoveDesignSystemToFile: the design-system variables go into a design file
// beside this one, linked as a library. The function only prepares the move
// in the working copy (references rewritten, axes dropped, the sheet taken
// out) and the library document; the runner writes the file after the script
// and registers the library when the run commits.
#include <algorithm>
#include <set>

#include "base/js.h"
#include "editor/checks/checks.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// Every refusal message starts with this prefix, so each error names the call that raised it.
constexpr const char* kPrefix = "MoveDesignSystemToFile: ";

// Throws an Error with the prefix and never returns, so each check below can guard with a single
// if and no else branch.
[[noreturn]] void refuse(const std::string& text) {
  throw Error(kPrefix + text);
}

// Checks the extension without regard to case: "Plan.VEXA" and ".vexa" pass, while "vexa" fails
// the size test because it is shorter than five characters.
bool endsWithVexa(const std::string& path) {
  std::string lower = js::lower(path);
  return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".vexa") == 0;
}

// Refuses an empty name, a name that starts with a dot, or a name that holds a path separator or
// any of the characters :*?"<>|. For example, "Design system" passes, but "../x" and "a/b" fail.
bool isPlainFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  return name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

// Allows only ASCII letters, digits, '-' and '_', and needs at least one of them. This means an
// alias can never hold the ':' that separates it from the name in "$alias:name".
bool isAlias(const std::string& alias) {
  if (alias.empty()) return false;
  return std::all_of(alias.begin(), alias.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

// Reads argument i as text. A missing, undefined or null argument gives the fallback, and a string
// is used as it is. Any other value becomes its JSON text, so the number 7 becomes "7" and is then
// judged by the name or alias checks.
std::string textArgument(const Array& args, std::size_t i, const char* fallback) {
  if (args.size() <= i || args[i].isUndefined() || args[i].isNull()) return fallback;
  if (args[i].isString()) return args[i].asString();
  return toJson(args[i]);
}

// The own variables a value refers to ("$name", not "$alias:name"), through
// lists and records.
void referencesIn(const Value& value, const Value& variables, std::vector<std::string>& out) {
  // A string counts only when it is "$" followed by the name of a variable in `variables` and has
  // no ':'. So "$" alone and "$ds:blue" are skipped. A name is pushed again each time it occurs.
  if (value.isString()) {
    const std::string& s = value.asString();
    if (s.size() > 1 && s[0] == '$' && s.find(':') == std::string::npos &&
        variables.has(s.substr(1)))
      out.push_back(s.substr(1));
  } else if (value.isArray()) {
    for (const Value& item : value.asArray()) referencesIn(item, variables, out);
  } else if (value.isObject()) {
    for (const auto& [key, item] : value.asObject()) referencesIn(item, variables, out);
  }
}

// The variables the design system is made of (its colours and its saved
// scales, fonts, weights and shadows) and every variable they refer to, in
// the document's order.
std::vector<std::string> systemVariableNames(RunState& run) {
  const Value& variables = run.doc["variables"];
  // With no variables object the result is empty, and the caller then refuses the move.
  if (!variables.isObject()) return {};
  // The starting set is the names the inferred system lists as saved, plus every variable whose
  // type is "color".
  auto system = checks::designSystem(run.doc, run.libs());
  std::set<std::string> chosen(system->saved.begin(), system->saved.end());
  for (const auto& [name, variable] : variables.asObject())
    if (variable["type"].asString() == "color") chosen.insert(name);
  // Finds everything the chosen variables refer to, using a worklist. A name is queued only when
  // inserting it into the set reports it as new, so reference cycles end. Example: chosen {"gap"},
  // where "gap" is "$base" and "base" is 8. Then "base" is added and queued, its value has no
  // references, the queue empties, and the result is {"gap", "base"}.
  std::vector<std::string> queue(chosen.begin(), chosen.end());
  while (!queue.empty()) {
    std::string name = queue.back();
    queue.pop_back();
    std::vector<std::string> refs;
    referencesIn(variables[name]["value"], variables, refs);
    for (const std::string& ref : refs)
      if (chosen.insert(ref).second) queue.push_back(ref);
  }
  // The set is sorted by name, so this walks the variables object again to return the names in the
  // object's own order instead.
  std::vector<std::string> ordered;
  for (const auto& [name, variable] : variables.asObject())
    if (chosen.count(name)) ordered.push_back(name);
  return ordered;
}

// Every "$name" of a moved variable, written "$alias:name".
Value rewriteReferences(const Value& value, const std::set<std::string>& moved,
                        const std::string& alias) {
  // A string "$name" whose name was moved becomes "$alias:name". With alias "ds", "$blue" becomes
  // "$ds:blue". Any other string is returned unchanged.
  if (value.isString()) {
    const std::string& s = value.asString();
    if (s.size() > 1 && s[0] == '$' && moved.count(s.substr(1)))
      return Value("$" + alias + ":" + s.substr(1));
    return value;
  }
  if (value.isArray()) {
    Array out;
    bool changed = false;
    for (const Value& item : value.asArray()) {
      out.push_back(rewriteReferences(item, moved, alias));
      // Tracks whether any item changed, so a list with no rewritten references is returned as the
      // original value and not as the rebuilt copy.
      changed = changed || !out.back().sameAs(item);
    }
    return changed ? Value(std::move(out)) : value;
  }
  if (value.isObject()) {
    Value out = value;
    for (const auto& [key, item] : value.asObject()) {
      Value next = rewriteReferences(item, moved, alias);
      // Only the keys whose value changed are replaced, so an object with no references comes back
      // as the original value.
      if (!next.sameAs(item)) out = out.with(key, next);
    }
    return out;
  }
  return value;
}

// The axes the themed values of `variables` name, with the values of
// `themes` (in their order) for each.
Value axesUsedBy(const Value& variables, const Value& themes) {
  std::set<std::string> used;
  for (const auto& [name, variable] : variables.asObject())
    for (const Value& entry : variable["value"].asArray())
      for (const auto& [axis, choice] : entry["theme"].asObject()) used.insert(axis);
  // The result follows the order of `themes` and keeps only the axes that are both used and
  // defined there. An axis that is used but missing from `themes` is dropped.
  Object out;
  for (const auto& [axis, values] : themes.asObject())
    if (used.count(axis)) out.set(axis, values);
  return Value(std::move(out));
}

// The top-level design-system sheet, if there is one.
std::optional<Value> sheetOf(RunState& run) {
  // Matches the sheet by readable id in the named view, then fetches it again from run.doc by its
  // uid, so the node returned is the document's own.
  for (const Value& node : run.named()["children"].asArray())
    if (node["id"].asString() == "design-system" && node["type"].asString() == "frame") {
      auto at = locateNode(run.doc, node["uid"].asString());
      if (at) return at->found.node;
    }
  return std::nullopt;
}

Value moveDesignSystemToFile(RunState& run, const Array& args) {
  // run.systemMove is set at the end of a successful call, so a second call in the same script is
  // refused here.
  if (run.systemMove) refuse("call it once per script.");
  // The library path is resolved against this file's path. A file that was never saved, or not
  // saved as .vexa, is therefore refused.
  if (!run.filePath || !endsWithVexa(*run.filePath))
    refuse("Save this file first: the design system file goes next to it.");
  const std::string name = textArgument(args, 0, "Design system");
  const std::string alias = textArgument(args, 1, "ds");
  if (!isPlainFileName(name))
    refuse("\"" + name + "\" is not a file name. Give a plain name, e.g. \"Design system\".");
  if (!isAlias(alias))
    refuse("alias \"" + alias + "\" may use only letters, digits, \"-\" and \"_\".");
  const std::string& self = *run.filePath;
  const std::string file = name + ".vexa";
  const std::string link = "./" + file;
  const std::string path = resolveImportPath(self, link);
  // Refuses a name that resolves to this very file. For example, a file already called "Design
  // system.vexa" that calls with the default name is refused.
  if (path == resolveImportPath(self, self)) refuse("the design system file cannot be this file.");

  // linkedBefore becomes true when `alias` already links this same file. In that case the existing
  // import is reused and no new one is added.
  bool linkedBefore = false;
  // Checks every import in two ways: the alias must not link some other file, and the target file
  // must not already sit under a different alias. Example: imports {ds: "./Tokens.vexa"} with the
  // default arguments is refused, because "ds" links another file.
  for (const auto& [other, written] : run.doc["imports"].asObject()) {
    if (!written.isString()) continue;
    bool same = vexaLibraryPath(resolveImportPath(self, written.asString())) == path;
    if (other == alias && !same)
      refuse("alias \"" + alias + "\" already links " + written.asString() +
             ". Pass another alias.");
    if (other != alias && same)
      refuse(file + " is already linked as \"" + other + "\". Call MoveDesignSystemToFile(" +
             toJson(Value(name)) + ", " + toJson(Value(other)) + ").");
    linkedBefore = linkedBefore || other == alias;
  }
  // An already linked library must have loaded, because its loaded content becomes the base of the
  // library document built below.
  const Value* loaded = run.libs().find(alias);
  if (linkedBefore && !loaded)
    refuse(file + " is linked but did not load. Check the file, then try again.");

  std::vector<std::string> names = systemVariableNames(run);
  if (names.empty())
    refuse(
        "this file has no design-system variables (colours, spacing, type, radii, weights, fonts, "
        "shadows, icon sizes) to move.");
  const std::set<std::string> moved(names.begin(), names.end());

  // The library: the linked file as it loaded, else a new design file.
  Value library = loaded ? *loaded : Value::object({{"version", "3.0"}, {"children", Array{}}});
  // The library variables start from what the library already had. A moved variable overwrites one
  // of the same name there.
  Value libraryVariables = library["variables"].isObject() ? library["variables"] : Value(Object{});
  Value kept = Value(Object{});
  // Moved records go to the library as they are, since their own "$name" references stay local
  // there. In the kept records, references to moved names are rewritten to the alias.
  for (const auto& [variable, record] : run.doc["variables"].asObject())
    if (moved.count(variable))
      libraryVariables = libraryVariables.with(variable, record);
    else
      kept = kept.with(variable, rewriteReferences(record, moved, alias));
  const Value themes = run.doc["themes"].isObject() ? run.doc["themes"] : Value(Object{});
  Value libraryThemes = library["themes"].isObject() ? library["themes"] : Value(Object{});
  // Copies only the axes that the library's variables use, and an axis the library already defines
  // keeps its own values.
  const Value movedAxes = axesUsedBy(libraryVariables, themes);
  for (const auto& [axis, values] : movedAxes.asObject())
    if (!libraryThemes.has(axis)) libraryThemes = libraryThemes.with(axis, values);
  library = library.with("variables", libraryVariables);
  if (libraryThemes.size() > 0) library = library.with("themes", libraryThemes);

  // The sheet goes with the system; its page goes when nothing else is on it.
  Value doc = run.doc;
  std::optional<Value> sheet = sheetOf(run);
  std::optional<ChangeLine> sheetLine;
  if (sheet) {
    std::string uid = (*sheet)["uid"].asString();
    std::string page = pageOf(doc, *sheet);
    ChangeLine line;
    line.before = "Deleted design-system \"Design system\" (" + uid + "): it is now in " + file;
    sheetLine = line;
    // Removes the sheet from the working copy and adds it to the library without its page. Any
    // library child with the same uid is replaced first, so moving again does not leave two
    // copies.
    doc = removeNode(doc, uid);
    Value moving = sheet->without("page");
    Array libraryChildren = library["children"].isArray() ? library["children"].asArray() : Array{};
    libraryChildren.erase(
        std::remove_if(libraryChildren.begin(), libraryChildren.end(),
                       [&](const Value& n) { return n["uid"].asString() == uid; }),
        libraryChildren.end());
    libraryChildren.push_back(moving);
    library = library.with("children", Value(std::move(libraryChildren)));
    // The sheet's page is dropped only when the document has more than one page and no top-level
    // layer is left on that page, so the last page is never removed.
    bool pageEmpty = doc["pages"].isArray() && doc["pages"].size() > 1;
    for (const Value& top : doc["children"].asArray())
      pageEmpty = pageEmpty && pageOf(doc, top) != page;
    if (pageEmpty) {
      Array pages;
      for (const Value& p : doc["pages"].asArray())
        if (p["id"].asString() != page) pages.push_back(p);
      doc = doc.with("pages", Value(std::move(pages)));
      // If the dropped page was on show, or was set to be shown, the view switches to the first
      // remaining page.
      if (page == run.pageOnShow || (run.showPage && *run.showPage == page))
        run.showPage = pagesOf(doc)[0]["id"].asString();
    }
  }

  // References to the moved variables name the library now.
  for (const char* list : {"children", "components"})
    if (doc[list].isArray()) doc = doc.with(list, rewriteReferences(doc[list], moved, alias));
  // The document keeps only the unmoved variables. Its themes shrink to the axes those variables
  // still use, and the themes field is removed entirely when no axes remain.
  doc = doc.with("variables", kept);
  Value keptAxes = axesUsedBy(kept, themes);
  doc = keptAxes.size() > 0 ? doc.with("themes", keptAxes) : doc.without("themes");
  Value imports = doc["imports"].isObject() ? doc["imports"] : Value(Object{});
  if (!linkedBefore) doc = doc.with("imports", imports.with(alias, link));
  run.setDoc(doc);

  // Replaces the run's libraries with a copy that holds the new library document under the alias.
  auto libraries = std::make_shared<Libraries>(run.libs());
  libraries->set(alias, library);
  run.libraries = libraries;
  run.systemMove = SystemMove{alias, path, file, library, linkedBefore};

  if (sheetLine) run.changes.push_back(*sheetLine);
  ChangeLine movedLine;
  movedLine.before = "Moved " + std::to_string(names.size()) + " design-system variable" +
                     (names.size() == 1 ? "" : "s") + " to " + file + ", linked as \"" + alias +
                     "\"";
  run.changes.push_back(movedLine);
  // One change is counted for the whole move, even though up to two change lines are reported.
  ++run.changeCount;
  return Value(path);
}

}  // namespace

namespace functions {
Value MoveDesignSystemToFile(RunState& run, const Array& args) {
  return moveDesignSystemToFile(run, args);
}
}  // namespace functions

}  // namespace vexa::script
