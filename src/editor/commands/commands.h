// The table of editor commands: every intention a person can have, named once.
// The window builds its actions, shortcuts, menus and tooltips from this
// table; the canvas runs its gestures through it; nothing else decides what an
// edit does or when it is possible.
//
// A command is one row: an id ("delete", "group"), the words shown for it, the
// menu it sits in, its keys, an `enabled` rule and what it does, which is one of
//  - an edit: a pure function of the tab state and the arguments that gives
//    the new document, the new selection and the undo step's label (built on
//    the document edits of edits.h, which agents' script functions share);
//  - an editor operation (undo, save, close a tab…) run on the `Editor`;
//  - neither: the window carries it out (a file dialog, the zoom of the
//    canvas, the tool in hand), and the row gives it its name, keys and menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "editor/commands/edits.h"

namespace vexa {

class Editor;
struct Tab;

namespace commands {

using edits::BoxOf;

// What a command reads.
struct State {
  const Tab& tab;              // the active tab: document, selection, libraries, theme
  std::string page = {};       // the page on show
  BoxOf boxOf = {};            // where the canvas laid layers out (may be empty)
  std::size_t tabCount = 1;    // open tabs
  std::size_t closedTabs = 0;  // tabs that can be reopened
};

// The layers a command's arguments name (`layers`: a list of references),
// else the selection.
std::vector<std::string> layersOf(const State& state, const Value& args);

// What an edit gives: the next document, the selection after it and the
// undo step's label. A document equal (same value) to the tab's changes nothing.
struct Change {
  Value doc;
  std::vector<std::string> selection;
  std::string label;
  std::string notice = {};  // shown to the person after the change, when not empty
};

struct Command {
  std::string id = {};     // the action name, lower case with hyphens: "bring-forward"
  std::string label = {};  // as menus show it: "Bring Forward"
  // The menu it is listed in ("File", "Edit", "Object", "Arrange", "View"),
  // empty for commands reached only by keys or gestures; rows of one menu
  // with another `section` are set apart.
  std::string menu = {};
  std::string section = {};
  // Keys that run it, the first one shown: "Ctrl+Shift+Z", "Delete",
  // "Shift+Left", "Ctrl+]". Modifiers Ctrl, Shift and Alt; key names as
  // printed, or Left, Right, Up, Down, Enter, Escape, Delete, Backspace, Tab.
  std::vector<std::string> keys = {};
  // Its keys act inside text fields too (they mean nothing to a field).
  bool whileTyping = false;
  // It may ask the person something (a dialog): run it after the key or
  // click that asked for it has been handled.
  bool asks = false;
  std::function<bool(const State&)> enabled = {};                    // none: always
  std::function<Change(const State&, const Value& args)> edit = {};  // a document edit
  std::function<void(Editor&, const Value& args)> run = {};          // an editor operation
};

// Every command, in menu order.
const std::vector<Command>& table();
const Command* find(std::string_view id);

// The state of the editor's active tab.
State stateOf(const Editor& editor, BoxOf boxOf = {});
bool isEnabled(const Command& command, const State& state);

// "Label (Ctrl+G)", or the label alone for a command without keys.
std::string tooltip(const Command& command);

// Runs a command on the editor's active tab: nothing when it is disabled; an
// edit is committed as one undo step (a document that did not change commits
// nothing); an edit that refuses (vexa::Error) shows its sentence as a toast
// and changes nothing. False when nothing ran or the edit refused. A command
// the window carries out cannot be dispatched here (false).
bool dispatch(Editor& editor, std::string_view id, const Value& args = {}, BoxOf boxOf = {});

// One pointer gesture that runs one edit again and again with the arguments
// so far (a drag: the whole movement since the press). Every run starts from
// the tab as it was when the gesture began, so rounding never adds up, and all
// of them make one undo step. A change made to the tab by anyone else during
// the gesture ends it: the gesture never writes over it.
class Gesture {
 public:
  Gesture(Editor& editor, std::string_view commandId, BoxOf boxOf = {});
  ~Gesture();
  Gesture(const Gesture&) = delete;
  Gesture& operator=(const Gesture&) = delete;

  // Runs the command from the starting state. False when it did not run
  // (disabled, refused, or the gesture ended).
  bool update(const Value& args);
  void end();
  bool active() const { return active_; }

 private:
  Editor& editor_;
  const Command* command_;
  BoxOf boxOf_;
  std::string tabId_;
  std::uint64_t version_ = 0;  // the tab's version after this gesture's last commit
  std::unique_ptr<Tab> start_;
  std::string page_;
  bool active_ = true;
  bool began_ = false;  // the editor's gesture is open
};

}  // namespace commands
}  // namespace vexa
