// The rows of the command table.
#include <cctype>

#include "editor/commands/commands.h"
#include "editor/shell/shell.h"

namespace vexa::commands {

namespace {

// The layers an edit's arguments name (`layers`), else the selection.
std::vector<std::string> layersOf(const State& state, const Value& args) {
  if (!args["layers"].isArray()) return state.tab.selection;
  std::vector<std::string> layers;
  for (const Value& layer : args["layers"].asArray())
    if (layer.isString()) layers.push_back(layer.asString());
  return layers;
}

// "cornerRadius" → "corner radius": a property's name as an undo label says it.
std::string words(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      out.push_back(' ');
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Change same(const State& state) {
  return {state.tab.doc, state.tab.selection, ""};
}

Change moveSelection(const State& state, double dx, double dy, edits::Rounding rounding,
                     const char* label) {
  return {edits::moveBy(state.tab.doc, state.tab.selection, dx, dy, rounding), state.tab.selection,
          label};
}

bool anyMovable(const State& state) {
  for (const std::string& ref : state.tab.selection)
    if (edits::movableByPosition(state.tab.doc, ref)) return true;
  return false;
}

Command nudge(std::string id, std::string key, double dx, double dy) {
  Command c;
  c.id = std::move(id);
  c.label = "Nudge";
  c.keys = {std::move(key)};
  c.enabled = anyMovable;
  c.edit = [dx, dy](const State& state, const Value&) {
    return moveSelection(state, dx, dy, edits::Rounding::None, "Nudge");
  };
  return c;
}

std::vector<Command> makeTable() {
  std::vector<Command> rows;
  auto add = [&rows](Command c) -> Command& {
    rows.push_back(std::move(c));
    return rows.back();
  };

  // --- File
  add({.id = "new",
       .label = "New",
       .menu = "File",
       .section = "file",
       .keys = {"Ctrl+N"},
       .whileTyping = true,
       .run = [](Editor& editor, const Value&) { editor.newDocument(); }});
  add({.id = "open",
       .label = "Open…",
       .menu = "File",
       .section = "file",
       .keys = {"Ctrl+O"},
       .whileTyping = true,
       .asks = true});
  add({.id = "save",
       .label = "Save",
       .menu = "File",
       .section = "file",
       .keys = {"Ctrl+S"},
       .whileTyping = true,
       .asks = true,
       .run = [](Editor& editor, const Value&) { editor.save(SaveMode::Save); }});
  add({.id = "save-as",
       .label = "Save As…",
       .menu = "File",
       .section = "file",
       .keys = {"Ctrl+Shift+S"},
       .whileTyping = true,
       .asks = true,
       .run = [](Editor& editor, const Value&) { editor.save(SaveMode::SaveAs); }});
  add({.id = "close-tab",
       .label = "Close Tab",
       .menu = "File",
       .section = "tabs",
       .keys = {"Ctrl+W"},
       .whileTyping = true,
       .asks = true,
       .run = [](Editor& editor, const Value&) { editor.closeTab(editor.activeTabId()); }});
  add({.id = "reopen-tab",
       .label = "Reopen Closed Tab",
       .menu = "File",
       .section = "tabs",
       .keys = {"Ctrl+Shift+T"},
       .whileTyping = true,
       .enabled = [](const State& state) { return state.closedTabs > 0; },
       .run = [](Editor& editor, const Value&) { editor.reopenClosedTab(); }});
  add({.id = "next-tab",
       .label = "Next Tab",
       .keys = {"Ctrl+Tab"},
       .whileTyping = true,
       .run = [](Editor& editor, const Value&) { editor.cycleTab(Direction::Next); }});
  add({.id = "previous-tab",
       .label = "Previous Tab",
       .keys = {"Ctrl+Shift+Tab"},
       .whileTyping = true,
       .run = [](Editor& editor, const Value&) { editor.cycleTab(Direction::Previous); }});

  // --- Edit
  add({.id = "undo",
       .label = "Undo",
       .menu = "Edit",
       .section = "history",
       .keys = {"Ctrl+Z"},
       .enabled = [](const State& state) { return !state.tab.past.empty(); },
       .run = [](Editor& editor, const Value&) { editor.undo(); }});
  add({.id = "redo",
       .label = "Redo",
       .menu = "Edit",
       .section = "history",
       .keys = {"Ctrl+Shift+Z", "Ctrl+Y"},
       .enabled = [](const State& state) { return !state.tab.future.empty(); },
       .run = [](Editor& editor, const Value&) { editor.redo(); }});
  add({.id = "delete",
       .label = "Delete",
       .menu = "Edit",
       .section = "layers",
       .keys = {"Delete", "Backspace"},
       .enabled =
           [](const State& state) {
             for (const std::string& ref : state.tab.selection)
               if (edits::deletable(state.tab.doc, ref)) return true;
             return false;
           },
       .edit = [](const State& state, const Value&) -> Change {
         return {edits::deleteLayers(state.tab.doc, state.tab.selection), {}, "Delete"};
       }});
  add({.id = "deselect",
       .label = "Select None",
       .keys = {"Escape"},
       .run = [](Editor& editor, const Value&) { editor.select({}); }});

  // --- Changes made by gestures and panels
  add({.id = "move",
       .label = "Move",
       .enabled = anyMovable,
       .edit = [](const State& state, const Value& args) {
         return moveSelection(state, args["dx"].asNumber(), args["dy"].asNumber(),
                              edits::Rounding::WholePixels, "Move");
       }});
  add(nudge("nudge-left", "Left", -1, 0));
  add(nudge("nudge-right", "Right", 1, 0));
  add(nudge("nudge-up", "Up", 0, -1));
  add(nudge("nudge-down", "Down", 0, 1));
  add(nudge("nudge-left-10", "Shift+Left", -10, 0));
  add(nudge("nudge-right-10", "Shift+Right", 10, 0));
  add(nudge("nudge-up-10", "Shift+Up", 0, -10));
  add(nudge("nudge-down-10", "Shift+Down", 0, 10));
  // {key, value, layers}: one property of the layers named (else the selection).
  add({.id = "set-property",
       .label = "Change Property",
       .edit = [](const State& state, const Value& args) -> Change {
         const std::string& key = args["key"].asString();
         if (key.empty()) return same(state);
         Value doc = state.tab.doc;
         for (const std::string& ref : layersOf(state, args))
           doc = edits::setProperty(doc, ref, key, args["value"]);
         return {doc, state.tab.selection, key == "name" ? "Rename" : "Change " + words(key)};
       }});

  // --- View (the canvas carries these out)
  add({.id = "zoom-in",
       .label = "Zoom In",
       .menu = "View",
       .section = "zoom",
       .keys = {"Ctrl+=", "Ctrl++", "Ctrl+KP_Add"}});
  add({.id = "zoom-out",
       .label = "Zoom Out",
       .menu = "View",
       .section = "zoom",
       .keys = {"Ctrl+-", "Ctrl+KP_Subtract"}});
  add({.id = "zoom-100",
       .label = "Zoom to 100%",
       .menu = "View",
       .section = "zoom",
       .keys = {"Ctrl+0", "Ctrl+KP_0"}});
  add({.id = "zoom-fit",
       .label = "Zoom to Fit",
       .menu = "View",
       .section = "zoom",
       .keys = {"Shift+1", "Ctrl+1"}});
  return rows;
}

}  // namespace

const std::vector<Command>& table() {
  static const std::vector<Command> rows = makeTable();
  return rows;
}

}  // namespace vexa::commands
