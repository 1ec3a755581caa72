// The five bridge methods behind the workspace tools: get_workspace,
// set_theme, get_code, save and read_guide.
#include <algorithm>
#include <set>

#include "base/error.h"
#include "base/js.h"
#include "document/document.h"
#include "document/layer_references.h"
#include "editor/codegen/codegen.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/shell.h"
#include "editor/tools/tools.h"
#include "editor/workspace/workspace.h"
#include "host/host.h"
#include "render/text/text.h"

namespace vexa::workspace {

namespace {

// Implements the bridge methods get_workspace, set_theme, get_code, save and read_guide, plus the
// theme checks they share, and registerWith adds all five as immediate methods. Every method
// except readGuide first calls activateDocumentOf and only then reads editor_.active(), so tab
// references are taken after activation. getWorkspace builds a single record, taking layer boxes
// from a private canvas that it syncs to the page on show. save works out a target path, refuses
// when the file changed on disk, writes through the editor and reports the new uri. Host requests
// go through commands_.
constexpr const char* kCodeIdsMessage =
    "get_code needs ids: layer ids or readable paths, or [\"document\"].";

// Falls back to the node's type when the name is missing or empty.
std::string nameOrType(const Value& node) {
  const Value& name = node["name"];
  if (name.isString() && !name.asString().empty()) return name.asString();
  return node["type"].asString();
}

// Compares lowercased tails, so "a.ZEPH" ends with ".zeph".
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return js::lower(text.substr(text.size() - suffix.size())) == js::lower(suffix);
}

// Recurses through children. all counts every node, while texts and components are subsets of it.
// The counts are doubles because they are stored as Value numbers.
void countNodes(const Value& nodes, double& all, double& texts, double& components) {
  for (const Value& n : nodes.asArray()) {
    ++all;
    if (n["type"].asString() == "text") ++texts;
    if (n["component"].asBool()) ++components;
    countNodes(n["children"], all, texts, components);
  }
}

// Keeps each family once, in the order first met. Families that are empty or start with '$' are
// skipped.
void collectFonts(const Value& nodes, std::vector<std::string>& out, std::set<std::string>& seen) {
  for (const Value& n : nodes.asArray()) {
    if (n["type"].asString() == "text") {
      const Value& family = n["fontFamily"];
      if (family.isString() && !family.asString().empty() && family.asString()[0] != '$' &&
          seen.insert(family.asString()).second)
        out.push_back(family.asString());
    }
    collectFonts(n["children"], out, seen);
  }
}

// An array is rewritten only when some element is an object with "value". Each element then
// becomes {value, theme?} and any other keys are dropped. Any other value is returned unchanged.
Value variableValue(const Value& value) {
  if (!value.isArray()) return value;
  bool themed = std::any_of(value.asArray().begin(), value.asArray().end(),
                            [](const Value& e) { return e.isObject() && e.has("value"); });
  if (!themed) return value;
  Array out;
  for (const Value& e : value.asArray()) {
    Object pair;
    pair.set("value", e["value"]);
    if (e.has("theme")) pair.set("theme", e["theme"]);
    out.push_back(Value(std::move(pair)));
  }
  return Value(std::move(out));
}

// Strings pass through, numbers use the js formatting (3 gives "3"), and anything else becomes its
// JSON text.
std::string valueText(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) return js::numberToString(v.asNumber());
  return toJson(v);
}

}  // namespace

// A canvas of the tools' own: the layout of the page on show, kept in step
// with the active tab as the window's canvas is, so that tools have boxes
// with or without a window.
struct WorkspaceTools::Layouts {
  // Built with a no-op callback and a null second argument. getWorkspace syncs it before boxes are
  // read from it.
  canvas::Canvas canvas{[](const std::string&) {}, nullptr};
};

WorkspaceTools::WorkspaceTools(Editor& editor, Dispatcher& commands)
    : editor_(editor), commands_(commands), layouts_(std::make_unique<Layouts>()) {}

WorkspaceTools::~WorkspaceTools() = default;

// ---------------------------------------------------------------------------
// get_workspace

Value WorkspaceTools::selectionEntry(const std::string& reference) {
  const Tab& tab = editor_.active();
  // A static empty set stands in for tabs without libraries, so a reference to it stays valid.
  static const Libraries none;
  const Libraries& libraries = tab.libraries ? *tab.libraries : none;
  std::optional<PathMatch> found;
  // Lookup errors are swallowed, and the entry is still built from the reference alone.
  try {
    found = findByPath(tab.doc, libraries, reference);
  } catch (const std::exception&) {
  }
  Value node = found ? found->node : Value();
  // The id is the last segment of the reference: "card/title" gives "title". With no '/', npos + 1
  // is 0 and the whole reference is kept.
  std::string uid = reference.substr(reference.find_last_of('/') + 1);
  Object entry;
  entry.set("id", uid);
  entry.set("name", found ? nameOrType(node) : uid);
  // A layer that was not found, or that has no string type, is reported as "layer".
  entry.set("type", node["type"].isString() ? node["type"] : Value("layer"));
  // Bounds are set only when both a render key and a box in the synced canvas exist.
  if (auto key = canvas::renderKeyOf(tab.doc, libraries, reference))
    if (auto box = layouts_->canvas.boxOf(*key))
      entry.set(
          "bounds",
          Value::object(
              {{"x", box->x}, {"y", box->y}, {"width", box->width}, {"height", box->height}}));
  if (node["component"].asBool()) entry.set("component", true);
  if (node["type"].asString() == "instance") entry.set("of", node["of"]);
  entry.set("selectionId", reference);
  return Value(std::move(entry));
}

Value WorkspaceTools::getWorkspace(const Value& params) {
  activateDocumentOf(editor_, params);
  const Tab& tab = editor_.active();
  static const Libraries none;
  const Libraries& libraries = tab.libraries ? *tab.libraries : none;
  const Value& doc = tab.doc;
  // Synced before selectionEntry runs so that its boxes belong to the page on show.
  layouts_->canvas.sync(tab, editor_.currentPage());

  Object app;
  app.set("name", "Vexa");
  app.set("version", tools::kServerVersion);
  app.set("platform", platform_);
  app.set("signedIn", false);

  Object document;
  document.set("name", tab.name);
  document.set("uri", documentUri(tab));
  if (tab.filePath) document.set("path", *tab.filePath);
  document.set("tabId", tab.id);
  document.set("tabCount", static_cast<double>(editor_.tabs().size()));
  document.set("version", doc["version"]);
  document.set("dirty", tab.dirty);
  double all = 0, texts = 0, components = 0;
  countNodes(doc["children"], all, texts, components);
  document.set("nodeCount", all);
  document.set("textCount", texts);
  const Array& panel = doc["components"].asArray();
  // Counts components flagged in the layer tree plus those in the document's components list.
  document.set("componentCount", components + static_cast<double>(panel.size()));
  if (!panel.empty()) {
    Array entries;
    for (const Value& c : panel)
      entries.push_back(Value::object({{"id", c["uid"]}, {"name", nameOrType(c)}}));
    document.set("panelComponents", Value(std::move(entries)));
  }
  // Each top-level frame carries its page only when the document has a non-empty pages list.
  bool hasPages = doc["pages"].isArray() && !doc["pages"].asArray().empty();
  Array frames;
  for (const Value& top : doc["children"].asArray()) {
    Object f;
    f.set("id", top["uid"]);
    f.set("name", nameOrType(top));
    f.set("type", top["type"]);
    if (hasPages) f.set("page", pageOf(doc, top));
    frames.push_back(Value(std::move(f)));
  }
  document.set("topLevelFrames", Value(std::move(frames)));
  Array pages;
  std::string shown = editor_.currentPage();
  const Value pageList = pagesOf(doc);
  for (const Value& p : pageList.asArray())
    pages.push_back(Value::object(
        {{"id", p["id"]}, {"name", p["name"]}, {"open", p["id"].asString() == shown}}));
  document.set("pages", Value(std::move(pages)));

  Array tabs;
  for (const Tab& t : editor_.tabs()) {
    Object entry;
    entry.set("id", t.id);
    entry.set("uri", documentUri(t));
    entry.set("name", t.name);
    if (t.filePath) entry.set("path", *t.filePath);
    entry.set("dirty", t.dirty);
    entry.set("active", t.id == editor_.activeTabId());
    tabs.push_back(Value(std::move(entry)));
  }

  // A rule is listed unless "on" is the boolean false, so a rule with no "on" counts as on.
  Array rules;
  for (const Value& rule : doc["rules"].asArray())
    if (!rule["on"].isBool() || rule["on"].asBool()) rules.push_back(rule["text"]);

  Array selection;
  for (const std::string& ref : tab.selection) selection.push_back(selectionEntry(ref));

  Array axes;
  // completeTheme supplies the values for axes the tab's theme leaves out.
  Value active = completeTheme(tab.theme, doc, libraries);
  for (const ThemeAxis& axis : themeAxes(doc, libraries)) {
    Object entry;
    std::size_t colon = axis.key.find(':');
    // An axis is a library axis when its key has a colon and the document's own themes lack it:
    // "o:mode" gives alias "o" and axis "mode".
    bool library = colon != std::string::npos && !doc["themes"].has(axis.key);
    entry.set("key", axis.key);
    entry.set("axis", library ? axis.key.substr(colon + 1) : axis.key);
    Array values;
    for (const std::string& v : axis.values) values.push_back(v);
    entry.set("values", Value(std::move(values)));
    entry.set("source", library ? "library" : "document");
    if (library) entry.set("alias", axis.key.substr(0, colon));
    // Falls back to the axis's first value when the completed theme has no string for the key.
    entry.set("active", active[axis.key].isString() ? active[axis.key] : Value(axis.values[0]));
    axes.push_back(Value(std::move(entry)));
  }

  Array variables;
  for (const auto& [name, variable] : doc["variables"].asObject())
    variables.push_back(Value::object(
        {{"name", name}, {"type", variable["type"]}, {"value", variableValue(variable["value"])}}));

  std::vector<std::string> familyList;
  std::set<std::string> seen;
  // Tree families come first, then component families. The shared seen set keeps each family to
  // one entry.
  collectFonts(doc["children"], familyList, seen);
  collectFonts(doc["components"], familyList, seen);
  Array fonts(familyList.begin(), familyList.end());

  Array libs;
  for (const auto& [alias, library] : libraries) {
    double libAll = 0, libTexts = 0, libComponents = 0;
    countNodes(library["children"], libAll, libTexts, libComponents);
    // Same sum as componentCount: flagged tree nodes plus the library's components list.
    libComponents += static_cast<double>(library["components"].asArray().size());
    Array libAxes;
    for (const auto& [axis, values] : library["themes"].asObject()) libAxes.push_back(axis);
    libs.push_back(
        Value::object({{"alias", alias},
                       {"roots", static_cast<double>(library["children"].asArray().size())},
                       {"variables", static_cast<double>(library["variables"].size())},
                       {"components", libComponents},
                       {"themes", Value(std::move(libAxes))}}));
  }

  Object record;
  record.set("app", Value(std::move(app)));
  record.set("document", Value(std::move(document)));
  record.set("tabs", Value(std::move(tabs)));
  // rules appears only when some rule is on.
  if (!rules.empty()) record.set("rules", Value(std::move(rules)));
  record.set("selection", Value(std::move(selection)));
  record.set(
      "viewport",
      Value::object({{"zoom", tab.view.zoom},
                     {"pan", Value::object({{"x", tab.view.pan.x}, {"y", tab.view.pan.y}})}}));
  record.set("themes", Value::object({{"axes", Value(std::move(axes))}, {"active", active}}));
  record.set("variables", Value(std::move(variables)));
  record.set("fonts", Value(std::move(fonts)));
  record.set("libraries", Value(std::move(libs)));
  record.set("capabilities", Value::object({{"execute", true},
                                            {"screenshots", true},
                                            {"export", Value::array({"png", "jpeg", "webp"})},
                                            {"generate", false},
                                            {"agents", false},
                                            {"browser", false},
                                            {"save", true}}));
  return Value(std::move(record));
}

// ---------------------------------------------------------------------------
// set_theme

void checkThemeRequest(const Value& requested, const Value& document, const Libraries& libraries) {
  // Checks run in order and the first failure throws: not an object, a non-string value, an
  // unknown axis, then an unknown value. An empty object passes.
  if (!requested.isObject())
    throw Error(
        "SetTheme requires an object of axis -> value (e.g. SetTheme({\"o:mode\":\"dark\"}))");
  std::vector<ThemeAxis> axes = themeAxes(document, libraries);
  for (const auto& [key, value] : requested.asObject()) {
    if (!value.isString())
      throw Error("Invalid theme value for \"" + key + "\": expected a string");
    auto axis =
        std::find_if(axes.begin(), axes.end(), [&](const ThemeAxis& a) { return a.key == key; });
    if (axis == axes.end()) {
      std::string list;
      // Joins the axis keys with ", ", giving "(none)" when there are no axes.
      for (const ThemeAxis& a : axes) list += (list.empty() ? "" : ", ") + a.key;
      throw Error("Invalid theme axis \"" + key +
                  "\". Valid axes: " + (list.empty() ? std::string("(none)") : list));
    }
    if (std::find(axis->values.begin(), axis->values.end(), value.asString()) ==
        axis->values.end()) {
      std::string list;
      for (const std::string& v : axis->values) list += (list.empty() ? "" : ", ") + v;
      throw Error("Invalid value \"" + value.asString() + "\" for axis \"" + key +
                  "\". Valid values: " + list);
    }
  }
}

Value themeResult(const Value& theme, const Value& document, const Libraries& libraries) {
  Array entries;
  for (const ThemeAxis& axis : themeAxes(document, libraries)) {
    Object entry;
    std::size_t colon = axis.key.find(':');
    // Uses the same library test as getWorkspace, so both report the same sources and aliases.
    bool library = colon != std::string::npos && !document["themes"].has(axis.key);
    entry.set("key", axis.key);
    Array values;
    for (const std::string& v : axis.values) values.push_back(v);
    entry.set("values", Value(std::move(values)));
    entry.set("source", library ? "library" : "document");
    if (library) entry.set("alias", axis.key.substr(0, colon));
    entries.push_back(Value(std::move(entry)));
  }
  return Value::object(
      {{"active", completeTheme(theme, document, libraries)}, {"axes", Value(std::move(entries))}});
}

Value WorkspaceTools::setTheme(const Value& params) {
  activateDocumentOf(editor_, params);
  const Value& requested = params["theme"];
  static const Libraries none;
  {
    const Tab& tab = editor_.active();
    checkThemeRequest(requested, tab.doc, tab.libraries ? *tab.libraries : none);
  }
  editor_.replaceTheme(requested);
  const Tab& now = editor_.active();
  return themeResult(now.theme, now.doc, now.libraries ? *now.libraries : none);
}

// ---------------------------------------------------------------------------
// get_code

Value WorkspaceTools::getCode(const Value& params) {
  activateDocumentOf(editor_, params);
  const Value& ids = params["ids"];
  // ids must be a non-empty array, otherwise the usage message is thrown.
  if (!ids.isArray() || ids.asArray().empty()) throw Error(kCodeIdsMessage);
  const Tab& tab = editor_.active();
  // A tab without libraries gets a new empty set, because the codegen context holds libraries by
  // shared pointer.
  auto libraries = tab.libraries ? tab.libraries : std::make_shared<const Libraries>();
  std::vector<std::string> targets;
  std::vector<std::string> given;
  std::vector<std::string> paths;  // uid paths of the layers, in order
  Value named;
  LayerReferenceOptions lookup;
  lookup.throughInstances = true;
  for (const Value& id : ids.asArray()) {
    // Numeric ids are accepted as text, so 12 becomes "12".
    std::string text = valueText(id);
    given.push_back(text);
    // "document" goes to the exporter unchanged and needs no lookup.
    if (text == "document") {
      targets.push_back(text);
      paths.push_back(text);
      continue;
    }
    // Named the way scripts name layers (a uid, a readable id or path, a uid
    // path into instances); the renderer's key names it for the exporter.
    if (named.isUndefined()) named = assignIds(tab.doc);
    auto ref = resolveLayerReference(named, *libraries, text, lookup);
    std::optional<std::string> key;
    if (ref) key = canvas::renderKeyOf(tab.doc, *libraries, ref->path);
    // An unresolved reference and a reference without a render key both give this error.
    if (!key) throw Error("No layer " + text + ". Use ids from get_workspace or Outline().");
    targets.push_back(*key);
    paths.push_back(ref->path);
  }

  codegen::Context context;
  context.document = tab.doc;
  context.libraries = libraries;
  context.theme = completeTheme(tab.theme, tab.doc, *libraries);
  context.documentPath = tab.filePath.value_or("");
  text::ShippedFonts shipped = text::loadShippedFonts();
  // Loaded font names are paired with files by index, stopping at the shorter of the two lists.
  for (std::size_t i = 0; i < shipped.loaded.size() && i < shipped.files.size(); ++i)
    context.fontFiles[shipped.loaded[i]] = {"file://" + shipped.files[i]};
  codegen::Options options;
  // Both options default to on, and only an explicit false turns one off.
  options.tokens = !(params["tokens"].isBool() && !params["tokens"].asBool());
  options.responsive = !(params["responsive"].isBool() && !params["responsive"].asBool());
  auto result = codegen::exportCode(context, targets, options);
  if (!result) throw Error(result.error());

  if (params["format"].asString() == "page") {
    std::string title = "Design";
    // The page title is the layer's name only when exactly one id was given and it is not
    // "document". Otherwise it stays "Design".
    if (given.size() == 1 && given[0] != "document") {
      std::optional<PathMatch> found;
      try {
        // Looks up the uid path resolved above, not the text the caller gave.
        found = findByPath(tab.doc, *libraries, paths[0]);
      } catch (const std::exception&) {
      }
      if (found && found->node["name"].isString() && !found->node["name"].asString().empty())
        title = found->node["name"].asString();
    }
    return Value::object({{"page", codegen::pageHtml(*result, title)}});
  }
  Object out;
  out.set("html", result->html);
  out.set("css", result->css);
  if (result->js) out.set("js", *result->js);
  return Value(std::move(out));
}

// ---------------------------------------------------------------------------
// save

Value WorkspaceTools::save(const Value& params) {
  activateDocumentOf(editor_, params);
  const Tab& tab = editor_.active();
  // Copied before the calls below. The tab is looked up again after chooseSavePath and markSaved.
  const std::string tabId = tab.id;
  const std::optional<std::string> previous = tab.filePath;
  const bool given = params["path"].isString() && !params["path"].asString().empty();

  // The disk check applies only when saving back to the tab's own file without a path.
  if (!given && previous && editor_.changedOnDisk(*previous))
    throw Error("Not saved: " + *previous +
                " changed on disk since Vexa read it (another agent, a script or git). The user "
                "is asked to reload it or keep this version; save again after that.");

  std::string target;
  if (given) {
    target = params["path"].asString();
  } else if (previous) {
    target = *previous;
  } else {
    // An untitled tab with no path asks the host for the last folder and shows a save dialog for
    // "<name>.vexa". If the dialog is cancelled, the reply has a null path and nothing is written.
    Reply lastDir = commands_.invoke("last_dir");
    std::string folder = lastDir.ok() ? lastDir.result().asString() : "";
    std::string name = tab.name.empty() ? "Untitled" : tab.name;
    std::optional<std::string> chosen = editor_.chooseSavePath(folder, name + ".vexa");
    const Tab& still = editor_.active();
    if (!chosen)
      return Value::object({{"path", Value::null()},
                            {"tabId", still.id},
                            {"tabName", still.name},
                            {"uri", documentUri(still)}});
    target = *chosen;
  }
  // The path the request named, or else the tab's file. It decides the .zeph note, since target
  // changes below.
  const std::string asked = given ? target : previous.value_or(target);

  // A folder: the document's name inside it.
  bool folder = !target.empty() && (target.back() == '/' || target.back() == '\\');
  if (!folder) {
    Reply isDir = commands_.invoke("is_dir", Value::object({{"path", target}}));
    folder = isDir.ok() && isDir.result().asBool();
  }
  if (folder) {
    std::string name = tab.name.empty() ? "Untitled" : tab.name;
    if (target.back() != '/' && target.back() != '\\') target += '/';
    target += name + ".vexa";
  }
  bool dropped = false;
  // ".zeph" and ".json" are both five characters long, so resizing by 5 drops either one: "a.json"
  // becomes "a" and then "a.vexa".
  for (const char* old : {".zeph", ".json"})
    if (endsWithNoCase(target, old)) {
      target.resize(target.size() - 5);
      dropped = true;
      break;
    }
  // Any other extension keeps its text: "a.txt" becomes "a.txt.vexa".
  if (!endsWithNoCase(target, ".vexa")) target += ".vexa";
  if (dropped) {
    // Never over another file: the first free name.
    std::string base = target.substr(0, target.size() - 5);
    // A path counts as existing when the host's file_mtime succeeds with a number.
    auto exists = [&](const std::string& path) {
      Reply mtime = commands_.invoke("file_mtime", Value::object({{"path", path}}));
      return mtime.ok() && mtime.result().isNumber();
    };
    // Starts at 2: if "a.vexa" exists, "a-2.vexa" is tried, then "a-3.vexa", and so on.
    for (int n = 2; exists(target); ++n) target = base + "-" + std::to_string(n) + ".vexa";
  }

  Status written = editor_.writeTab(tabId, target);
  if (!written) throw Error(written.error());
  // Marked saved only after the write succeeded, because a failed write has already thrown.
  editor_.markSaved(tabId, target);
  const Tab* saved = editor_.findTab(tabId);
  std::string uri = saved ? documentUri(*saved) : "";
  std::vector<std::string> notes;
  // A note is added whenever the tab's file changes, including the first save of an untitled tab.
  if (!previous || *previous != target)
    notes.push_back("This tab is now the file " + target + "; use uri " + uri + " from now on.");
  if (endsWithNoCase(asked, ".zeph"))
    notes.push_back("Vexa saves .vexa only: the file was saved as the .vexa beside that path.");
  Object out;
  out.set("path", target);
  out.set("tabId", tabId);
  out.set("tabName", saved ? saved->name : "");
  out.set("uri", uri);
  if (!notes.empty()) {
    std::string note;
    // Notes are joined with single spaces into one string.
    for (const std::string& n : notes) note += (note.empty() ? "" : " ") + n;
    out.set("note", note);
  }
  return Value(std::move(out));
}

// ---------------------------------------------------------------------------
// read_guide

Value WorkspaceTools::readGuide(const Value& params) {
  // A missing or empty path reads "SKILL.md".
  std::string path = params["path"].isString() && !params["path"].asString().empty()
                         ? params["path"].asString()
                         : "SKILL.md";
  Reply reply = commands_.invoke("read_guide", Value::object({{"path", path}}));
  // A failed reply or a non-string result is reported as a missing page.
  if (!reply.ok() || !reply.result().isString())
    throw Error("No guide page " + path + ". Call read_guide with no path for the list of pages.");
  return Value::object({{"path", path}, {"content", reply.result()}});
}

void WorkspaceTools::registerWith(tools::BridgeMethods& methods) {
  // Each handler captures this, so the object has to outlive the registered methods.
  methods.addImmediate("get_workspace", [this](const Value& p) { return getWorkspace(p); });
  methods.addImmediate("set_theme", [this](const Value& p) { return setTheme(p); });
  methods.addImmediate("get_code", [this](const Value& p) { return getCode(p); });
  methods.addImmediate("save", [this](const Value& p) { return save(p); });
  methods.addImmediate("read_guide", [this](const Value& p) { return readGuide(p); });
}

}  // namespace vexa::workspace
