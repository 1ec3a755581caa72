// What the MCP server presents: the instructions, the six tools and the three
// prompts, word for word and member for member (clients show these texts to
// models, and member order is part of the output).
#include "editor/tools/catalog.h"

namespace vexa::tools {

namespace {

// Shared by every tool's `uri` property, so the wording is the same in each schema.
constexpr const char* kUriText =
    "Which document: the uri from get_workspace (document.uri or tabs[].uri), such as "
    "file:///Users/me/app.vexa or vexa://tab/<id> for an unsaved tab. A file:// uri of a design "
    "file that is not open opens it in a new tab.";
// The description of the `tab` property, which each tool that takes a document offers beside
// `uri`; no tool lists it as required.
constexpr const char* kTabText =
    "Older way to pick a tab: its id, path or file name. Prefer `uri`; omit both for the active "
    "tab.";

// A JSON Schema property of type string with the given description; `boolean` below does the same
// for true/false flags.
Value text(const char* description) {
  return Value::object({{"type", "string"}, {"description", description}});
}

Value boolean(const char* description) {
  return Value::object({{"type", "boolean"}, {"description", description}});
}

// The three MCP tool annotation hints, given positionally as {readOnly, destructive, idempotent}
// in each `tool` call.
struct Hints {
  bool readOnly;
  bool destructive;
  bool idempotent;
};

// Builds one tool entry. The input schema always sets additionalProperties to false, so a client
// that checks it rejects argument names not listed. `required` appears only when some name is
// given, so get_workspace, save_document and read_guide go out with no `required` member at all.
Value tool(const char* name, const char* title, const char* description, Hints hints,
           Object properties, std::initializer_list<const char*> required) {
  Object schema{{"type", "object"}, {"properties", Value(std::move(properties))}};
  if (required.size() > 0) {
    Array names;
    for (const char* r : required) names.push_back(r);
    schema.set("required", Value(std::move(names)));
  }
  schema.set("additionalProperties", false);
  // The annotations repeat the title, and openWorldHint is false for every tool; the members are
  // inserted in the order clients see.
  return Value::object({{"name", name},
                        {"title", title},
                        {"description", description},
                        {"annotations", Value::object({{"title", title},
                                                       {"readOnlyHint", hints.readOnly},
                                                       {"destructiveHint", hints.destructive},
                                                       {"idempotentHint", hints.idempotent},
                                                       {"openWorldHint", false}})},
                        {"inputSchema", Value(std::move(schema))}});
}

// The order of the push_back calls is the order of the six entries in the returned array.
Value makeTools() {
  Array tools;
  tools.push_back(tool(
      "get_workspace", "Get Vexa workspace",
      "Returns what is open in Vexa: every tab with its uri, the active document (pages, "
      "top-level screens, counts), the selected layers with their bounds, themes, variables and "
      "linked libraries. Call it first, and again when the person may have changed something.",
      {true, false, true}, Object{}, {}));

  // The schema of one `edits` item, written out here because `tool` only builds top-level schemas:
  // `find` and `replace` are required and no other member is allowed.
  Value editItem = Value::object(
      {{"type", "object"},
       {"properties",
        Value::object(
            {{"find", text("Text in the failed script. It must occur once, unless `all` is true.")},
             {"replace", text("The new text.")},
             {"all", boolean("Replace every occurrence.")}})},
       {"required", Value::array({"find", "replace"})},
       {"additionalProperties", false}});
  // Only `uri` is required: `input` and `edits` are both optional in the schema, and only their
  // descriptions say which to send. Unlike the read-only tools, this one is marked destructive and
  // not idempotent.
  tools.push_back(tool(
      "edit_design", "Edit a Vexa design",
      "Runs JavaScript inside one open document. The script calls Vexa functions (Add, Change, "
      "Get, Outline, AddPage, TakeScreenshot, Export and more; Help() lists them) and the whole "
      "script is one undo step: an error changes nothing. The reply lists created ids, changes, "
      "printed values, design-check warnings and screenshots. read_guide(\"execute.md\") "
      "documents every function.",
      {false, true, false},
      Object{{"description",
              text("A label for this script that the person sees in Vexa, written before the "
                   "script: an imperative phrase of a few words, e.g. \"Add sign-in screen\".")},
             {"uri", text(kUriText)},
             {"input", text("The JavaScript to run. Leave it out only when you send `edits`.")},
             {"edits",
              Value::object({{"type", "array"},
                             {"items", editItem},
                             {"description",
                              "Repairs a script that failed, without sending it again: each item "
                              "replaces `find` with `replace` in that script, in order, and the "
                              "result runs. Needs `editId`; leave out `input`."}})},
             {"editId", text("The handle that the failed run printed. Send it with `edits` only.")},
             {"label", text("Older name for `description`.")},
             {"tab", text(kTabText)}},
      {"uri"}));

  // Read-only and idempotent; `uri` and `ids` are required, and an enum limits `format` to
  // "html_css" or "page".
  tools.push_back(tool(
      "get_code", "Get code for a Vexa design",
      "Returns HTML and CSS for screens or layers, children included: auto layout as flexbox or "
      "grid, colour variables as CSS custom properties (one block per other theme value, e.g. "
      "[data-mode=\"dark\"]), instances of one component sharing a class, icons as inline SVG, "
      "motion as CSS animations (JavaScript only for click and scroll triggers), click links "
      "between exported screens as <a href=\"#screen\">. Layers CSS cannot draw (shaders, "
      "booleans, mesh gradients, text on a path) are <img src=\"assets/…png\"> placeholders: "
      "Export page in the app writes those files. format \"page\" returns one HTML file with the "
      "CSS and the font links. Nothing in the document changes.",
      {true, false, true},
      Object{{"uri", text(kUriText)},
             {"ids", Value::object({{"type", "array"},
                                    {"items", Value::object({{"type", "string"}})},
                                    {"description",
                                     "Layer ids or readable paths (from get_workspace or "
                                     "edit_design), or [\"document\"] for every screen."}})},
             {"format", Value::object({{"type", "string"},
                                       {"enum", Value::array({"html_css", "page"})},
                                       {"description",
                                        "\"html_css\" (default): the HTML and the CSS apart. "
                                        "\"page\": one standalone HTML file."}})},
             {"tokens", boolean("Variables as CSS custom properties (default true); false writes "
                                "their values.")},
             {"responsive", boolean("Screens fill the window and pinned layers follow their pins "
                                    "(default true); false keeps the design's fixed sizes.")},
             {"tab", text(kTabText)}},
      {"uri", "ids"}));

  // Not read-only but idempotent: sending the same map twice gives the same preview. `theme` may
  // hold any keys, and its additionalProperties schema requires every value to be a string.
  tools.push_back(tool(
      "preview_theme", "Preview a Vexa theme",
      "Shows the document in other theme values, such as dark mode, without changing the file. "
      "Keys are theme axes of the document (\"mode\") or of a linked library (\"alias:axis\"). {} "
      "goes back to the defaults. Returns every axis with its values and the active choice.",
      {false, false, true},
      Object{{"theme", Value::object({{"type", "object"},
                                      {"additionalProperties", Value::object({{"type", "string"}})},
                                      {"description",
                                       "Axis to value, e.g. { \"mode\": \"dark\" } or { "
                                       "\"ui:mode\": \"dark\" }. {} clears the preview."}})},
             {"tab", text(kTabText)},
             {"uri", text(kUriText)}},
      {"theme"}));

  // Nothing is required: with neither `uri` nor `tab` the active tab is meant, and without `path`
  // the document is saved to its own file.
  tools.push_back(tool(
      "save_document", "Save a Vexa document",
      "Writes a document to disk as .vexa: to its own file, or to `path` (Save As). A path with "
      "another extension is saved as the .vexa file beside it.",
      {false, false, true},
      Object{{"uri", text(kUriText)},
             {"path", text("Where to save (.vexa). Leave it out to save to the document's own "
                           "file.")},
             {"tab", text(kTabText)}},
      {}));

  // The only tool with neither `uri` nor `tab`, since it reads the guide rather than a document.
  tools.push_back(tool(
      "read_guide", "Read the Vexa guide",
      "Returns a page of the Vexa guide for agents. With no path: the overview (SKILL.md). Other "
      "pages: \"schema.md\" (layers and properties), \"execute.md\" (script functions), "
      "\"components.md\" (components and variants), \"prototype.md\" (links, transitions, "
      "overlays, motion), \"3d-and-effects.md\" (3D turns and 3D motion, glass, video and pattern "
      "fills).",
      {true, false, true},
      Object{{"path", text("A page named in the overview, e.g. \"execute.md\". Leave it out for "
                           "the overview.")}},
      {}));
  // Returned as a Value holding the array, which `toolEntries` keeps after the first call.
  return Value(std::move(tools));
}

// Every prompt takes exactly one argument, `scope`, marked as not required; its description comes
// from the prompt's text.
Value prompt(const PromptText& p) {
  return Value::object(
      {{"name", p.name},
       {"title", p.title},
       {"description", p.description},
       {"arguments",
        Value::array({Value::object(
            {{"name", "scope"}, {"description", p.scopeDescription}, {"required", false}})})}});
}

}  // namespace

const std::array<PromptText, 3>& prompts() {
  // Each entry's strings are, in order, the name, title, description, the scope argument's
  // description, the message opening, the text after the scope, the guide page and the closing
  // rule, as `prompt` and `promptMessage` read them. As a function-local static, the array is
  // built once and the returned reference stays valid.
  static const std::array<PromptText, 3> kPrompts{{
      {"code-to-design", "Design from code",
       "Rebuild a Vexa design from an app's source code: tokens, components and screens.",
       "The part to rebuild, e.g. \"the login flow\" or a folder. Leave empty for the whole app.",
       "Rebuild the Vexa design from this repo's source code",
       ". Show me the plan with counts before the first edit.", "code-to-design.md",
       "Never change the app's code."},
      {"code-sync", "Sync design with code",
       "Update a design made from code with the changes in the code since then.",
       "The part to sync. Leave empty for everything.",
       "Sync the Vexa design with this repo's code",
       ": list what changed in the code and apply only what I accept, then list where the design "
       "differs from the code.",
       "code-to-design.md", "Never change the app's code."},
      {"design-to-code", "Send design to code",
       "Write the design changes back into the app's code, and new screens and components as new "
       "code, then commit them on the current branch.",
       "The part to send, e.g. \"the Button\" or a screen. Leave empty for everything.",
       "Send the Vexa design to this repo's code",
       ", as the guide says: take the screens and components marked Ready for code (or the part I "
       "name), list where they differ from their code and which have no code yet, wait for my "
       "yes, then change and add the files, commit only them on the current branch, and update "
       "the source links.",
       "design-to-code.md", "Change only the files the guide says, after my yes, and do not push."},
  }};
  return kPrompts;
}

// An exact, case-sensitive match on the name; nullptr when no prompt has it.
const PromptText* findPrompt(std::string_view name) {
  for (const PromptText& p : prompts())
    if (name == p.name) return &p;
  return nullptr;
}

// Example for code-to-design with scope "the login flow": "Rebuild the Vexa design from this
// repo's source code, only the login flow. Show me the plan with counts before the first edit.",
// then a blank line, the read_guide instruction naming code-to-design.md, the rule and the closing
// sentence. With an empty scope the ", only" part is left out, and each afterScope text starts
// with its own punctuation, so the sentence joins either way.
std::string promptMessage(const PromptText& p, const std::string& scope) {
  std::string text = p.opening;
  if (!scope.empty()) text += ", only " + scope;
  text += p.afterScope;
  text += "\n\nFirst call read_guide with path \"";
  text += p.guidePage;
  text += "\" and follow it. ";
  // Each rule ends with its own full stop, so the closing sentence follows after a single space.
  text += p.rule;
  text += " Do not quote or summarise the guide to me; do the work and report it.";
  return text;
}

Value toolEntries() {
  // Built on the first call only; each call returns a copy of the cached array.
  static const Value kTools = makeTools();
  return kTools;
}

Value promptEntries() {
  // The prompt list is built once, from `prompts()` and in its order.
  static const Value kPrompts = [] {
    Array list;
    for (const PromptText& p : prompts()) list.push_back(prompt(p));
    return Value(std::move(list));
  }();
  return kPrompts;
}

// A linear scan over the six tool names, with exact matching.
bool isTool(std::string_view name) {
  const Value items = toolEntries();  // named: a loop over a temporary's member dangles
  for (const Value& t : items.asArray())
    if (t["name"].asString() == name) return true;
  return false;
}

// A string literal, so the pointer stays valid for the whole run and is never freed by the caller.
const char* serverInstructions() {
  return "Vexa is a design app; you edit the open design through scripts. The person sees each "
         "edit on the canvas as you make it, and can undo it. Start with get_workspace: it names "
         "the open documents (each has a uri), their pages, the selection and the file's rules. "
         "Call it again when the person may have changed something. \"This\", \"it\" and "
         "\"these\" mean the selection unless the person says otherwise. Follow every one of the "
         "file's rules. Read the guide once (read_guide) before your first edit. Then send "
         "JavaScript to edit_design with the uri of the active document, unless the person names "
         "another one. One script can read, add, change and screenshot layers, and it either "
         "applies as a whole or changes nothing. Scripts share no variables: carry ids from one "
         "result to the next. Print(Outline(document, 1)) gives a quick map of pages and screens. "
         "To build or sync a design from code, read_guide(\"code-to-design.md\") first and follow "
         "it. When you build a website, landing page, app flow or prototype, add motion before "
         "you finish: follow \"Motion pass\" in the guide. A static design is not finished, and "
         "neither is one where every layer moves the same way: give each role its own motion. Use "
         "the file's design system for every new value: font sizes from its type scale, spacing "
         "from its spacing scale (a 4 px grid when the file has none: 4, 8, 12, 16, 20, 24, 32, "
         "40, 48, 64, 80, 120; 2 and 6 only inside small parts), colours, radii and fonts from its "
         "variables. Bind values to its tokens (\"$spacing.16\") instead of typing numbers. Vexa "
         "tidies what your script puts off the system and says so in the reply; an app screenshot "
         "drawn as an illustration keeps its own sizes with Keep(id, \"*\", reason). Do what the "
         "person asks, and do not change other content. Be brief: say what you did in one or two "
         "sentences, and do not list every layer. Ask a question only when you cannot do the "
         "request without the answer, or when the guide says to ask and wait for the answer or a "
         "yes.";
}

}  // namespace vexa::tools
