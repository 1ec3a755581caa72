// Running the table's commands on the editor: one at a time, or again and
// again within one pointer gesture.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "base/error.h"
#include "editor/commands/commands.h"
#include "editor/shell/shell.h"

namespace vexa::commands {

namespace {

// A change the tab takes: a new document is one undo step; the same document
// with another selection only selects.
void take(Editor& editor, const Change& change) {
  const Tab& tab = editor.active();
  if (change.doc.sameAs(tab.doc) || !change.doc.isObject()) {
    if (change.selection != tab.selection) editor.select(change.selection);
  } else {
    editor.commit(change.doc, change.label, change.selection);
  }
  if (!change.notice.empty()) editor.showToast(change.notice);
}

}  // namespace

const Command* find(std::string_view id) {
  for (const Command& command : table())
    if (command.id == id) return &command;
  return nullptr;
}

State stateOf(const Editor& editor, BoxOf boxOf) {
  return State{editor.active(), editor.currentPage(), std::move(boxOf), editor.tabs().size(),
               editor.closedTabs().size()};
}

bool isEnabled(const Command& command, const State& state) {
  return !command.enabled || command.enabled(state);
}

std::string tooltip(const Command& command) {
  if (command.keys.empty()) return command.label;
  return command.label + " (" + command.keys.front() + ")";
}

bool dispatch(Editor& editor, std::string_view id, const Value& args, BoxOf boxOf) {
  const Command* command = find(id);
  if (!command || (!command->edit && !command->run)) return false;
  State state = stateOf(editor, std::move(boxOf));
  if (!isEnabled(*command, state)) return false;
  if (command->run) {
    command->run(editor, args);
    return true;
  }
  Change change;
  try {
    change = command->edit(state, args);
  } catch (const Error& error) {
    editor.showToast(error.what(), Toast::Kind::Error);
    return false;
  }
  take(editor, change);
  return true;
}

// ---------------------------------------------------------------------------

Gesture::Gesture(Editor& editor, std::string_view commandId, BoxOf boxOf)
    : editor_(editor), command_(find(commandId)) {
  // Every run reads the boxes as they were laid out when the gesture began
  // (the first run sees the starting tab on the canvas), not the ones its own
  // earlier runs gave: a resize would otherwise grow from its last step.
  if (boxOf) {
    auto seen = std::make_shared<std::map<std::string, std::optional<geometry::Rect>>>();
    boxOf_ = [boxOf = std::move(boxOf), seen](const std::string& reference) {
      auto it = seen->find(reference);
      if (it == seen->end()) it = seen->emplace(reference, boxOf(reference)).first;
      return it->second;
    };
  }
  const Tab& tab = editor.active();
  tabId_ = tab.id;
  version_ = tab.version;
  page_ = editor.currentPage();
  // Only what an edit reads; the undo stacks stay with the tab.
  start_ = std::make_unique<Tab>();
  start_->id = tab.id;
  start_->doc = tab.doc;
  start_->libraries = tab.libraries;
  start_->selection = tab.selection;
  start_->page = tab.page;
  start_->theme = tab.theme;
  start_->forceTheme = tab.forceTheme;
  start_->filePath = tab.filePath;
  if (!command_ || !command_->edit) active_ = false;
}

Gesture::~Gesture() {
  end();
}

bool Gesture::update(const Value& args) {
  if (!active_) return false;
  const Tab& now = editor_.active();
  if (now.id != tabId_ || now.version != version_) {
    // Someone else changed the tab meanwhile: their change stays.
    end();
    return false;
  }
  State state{*start_, page_, boxOf_, editor_.tabs().size(), editor_.closedTabs().size()};
  if (!isEnabled(*command_, state)) return false;
  Change change;
  try {
    change = command_->edit(state, args);
  } catch (const Error&) {
    return false;  // this step of the gesture cannot be taken; the next may
  }
  if (change.doc.sameAs(now.doc) && change.selection == now.selection) return true;
  if (!began_) {
    editor_.beginGesture();
    began_ = true;
  }
  take(editor_, change);
  version_ = editor_.active().version;
  return true;
}

void Gesture::end() {
  if (began_) editor_.endGesture();
  began_ = false;
  active_ = false;
}

}  // namespace vexa::commands
