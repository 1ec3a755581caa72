/*
 * Builds the editor's main window and keeps its widgets in step with the editor. The constructor
 * lays out the top bar, tab strip, disk-change bar and a split of layers panel, canvas and side
 * panels, then turns the command table into window actions, menus and key shortcuts. Each change
 * the editor announces runs refresh, which pushes the title, panels, enabled actions, theme list,
 * zoom label, disk bar and toast into the widgets. Commands reach runCommand: those in
 * windowCommands_ are handled here, the rest are dispatched to the editor with the canvas's box.
 * The destructor detaches what it registered with the editor, front end and review.
 */
#include "ui/main_window.h"

#include "document/vexa_file/vexa_file.h"
#include "editor/commands/commands.h"
#include "editor/history/history.h"
#include "editor/review/review.h"
#include "editor/shell/front_end.h"
#include "editor/shell/shell.h"
#include "host/host.h"
#include "ui/keys.h"
#include "ui/style.h"

namespace vexa {

namespace {

// Base time a toast stays up; showToast adds 25 ms for each byte of its text.
constexpr int kToastMs = 3200;

// Walks from the focused widget up through its parents, so focus inside a part of an entry still
// counts; returns false when nothing has the focus.
bool editableHasFocus(Gtk::Window& window) {
  Gtk::Widget* focus = window.get_focus();
  for (Gtk::Widget* w = focus; w; w = w->get_parent())
    if (dynamic_cast<Gtk::Editable*>(w)) return true;
  return false;
}

}  // namespace

// Each function captures this, so the checks panel may call them only while the window exists.
ChecksPanelHost MainWindow::checksHost(Host& host) {
  ChecksPanelHost out;
  out.chooseReportPath = [this](const std::string& name) {
    const Tab& tab = editor_.active();
    std::string folder;
    // The report goes beside the active document when it has a file; otherwise in the host's last
    // used folder, or an empty folder if that call fails.
    if (tab.filePath) folder = Glib::path_get_dirname(*tab.filePath);
    if (folder.empty())
      if (Reply last = host_.commands().invoke("last_dir"); last.ok())
        folder = last.result().asString();
    return dialogs_.chooseReportPath(folder, name);
  };
  out.writeText = [this](const std::string& path, const std::string& text) -> Status {
    Reply reply =
        host_.commands().invoke("write_text", Value::object({{"path", path}, {"content", text}}));
    // A failed host write becomes a failed Status carrying the host's error, which the checks
    // panel can then report.
    if (!reply.ok()) return fail(reply.error());
    return done();
  };
  // The trends have a file of their own beside the front end's local storage,
  // which another object owns and rewrites whole.
  out.storage = [this]() -> LocalStorage* {
    // Created on first request and kept; with no appData folder it returns null and tries again on
    // the next call.
    if (!trendStorage_) {
      std::string folder = frontEnd_.appInfo()["appData"].asString();
      if (folder.empty()) return nullptr;
      trendStorage_ = std::make_unique<FileStorage>(folder + "/checks-trends.json");
    }
    return trendStorage_.get();
  };
  out.log = [&host](const std::string& line) {
    host.commands().invoke("log_line", Value::object({{"line", line}}));
  };
  return out;
}

// Members are built in the header's declaration order, where canvas_ comes before checks_, so
// canvas_.scene() exists when the checks panel is given it.
MainWindow::MainWindow(Host& host, FrontEnd& frontEnd, versions::DocumentHistory* history,
                       review::AgentReview* review)
    : host_(host),
      frontEnd_(frontEnd),
      editor_(frontEnd.editor()),
      dialogs_(*this),
      mcpButton_(host),
      history_(history),
      tabStrip_(frontEnd.editor()),
      layers_(frontEnd.editor()),
      canvas_(
          frontEnd.editor(),
          [&host](const std::string& line) {
            // The canvas's log lines go to the host's log_line command.
            host.commands().invoke("log_line", Value::object({{"line", line}}));
          },
          &frontEnd.designCodec().files().assets()),
      properties_(frontEnd.editor()),
      checks_(frontEnd.editor(), canvas_.scene(), canvas_, checksHost(host)) {
  set_name("main");
  add_css_class("vexa");
  set_default_size(1440, 920);
  set_size_request(980, 640);
  installStyle(get_display());
  // Lets the front end open dialogs on this window; the destructor takes the pointer back.
  frontEnd_.setDialogs(&dialogs_);
  // Saves write the layout cache from what the canvas laid out.
  frontEnd_.designCodec().setLayoutProvider(canvas::layoutProvider(canvas_.scene(), editor_));

  // Top bar: the menu, undo and redo on the left, the document in the middle,
  // the zoom on the right.
  titleLabel_.add_css_class("title");
  header_.set_title_widget(titleLabel_);
  menuButton_.set_label("☰");
  menuButton_.add_css_class("flat");
  menuButton_.set_tooltip_text("Menu");
  auto menu = Gio::Menu::create();
  // The sections of the File and Edit menus, one after the other.
  for (const char* name : {"File", "Edit"}) {
    // Each section of the File and Edit menus is linked into the main menu directly, so their
    // items show flat rather than under a submenu.
    auto sections = menuOf(name);
    for (int i = 0; i < sections->get_n_items(); ++i)
      menu->append_section(std::dynamic_pointer_cast<Gio::MenuModel>(
          sections->get_item_link(i, Gio::MenuModel::Link::SECTION)));
  }
  // Then the layer commands and the tools, a submenu each.
  auto more = Gio::Menu::create();
  for (const char* name : {"Object", "Arrange", "Tools"}) more->append_submenu(name, menuOf(name));
  menu->append_section(more);
  menuButton_.set_menu_model(menu);
  header_.pack_start(menuButton_);
  undoButton_.set_label("↶");
  // The table must hold undo and redo: find's result is dereferenced without a check.
  undoButton_.set_tooltip_text(commands::tooltip(*commands::find("undo")));
  undoButton_.add_css_class("flat");
  undoButton_.set_action_name("win.undo");
  redoButton_.set_label("↷");
  redoButton_.set_tooltip_text(commands::tooltip(*commands::find("redo")));
  redoButton_.add_css_class("flat");
  redoButton_.set_action_name("win.redo");
  header_.pack_start(undoButton_);
  header_.pack_start(redoButton_);
  addTools();
  header_.pack_start(tools_);
  theme_.set_name("theme");
  theme_.set_tooltip_text("Theme shown on the canvas");
  theme_.property_selected().signal_changed().connect([this] {
    guint chosen = theme_.get_selected();
    // The guard is set while updateThemes changes the selection itself, so that change is not sent
    // back as setTheme; an out-of-range position, including no selection, is ignored too.
    if (showingTheme_ || chosen >= themeChoices_.size()) return;
    const auto& [axis, value] = themeChoices_[chosen];
    editor_.setTheme(Value::object({{axis, value}}));
  });
  header_.pack_end(theme_);
  // The history button exists only when a history was given; openHistory checks for it.
  if (history_) {
    historyButton_ = std::make_unique<HistoryButton>(editor_, *history_, canvas_.scene());
    header_.pack_start(*historyButton_);
  }
  auto zoomMenu = menuOf("View");
  zoomButton_.set_menu_model(zoomMenu);
  zoomButton_.add_css_class("flat");
  zoomButton_.add_css_class("zoom");
  zoomButton_.set_tooltip_text("Zoom");
  header_.pack_end(mcpButton_);
  // The review button and agent activity exist only with a review; activity_ is made before the
  // callbacks that use it.
  if (review) {
    activity_ = std::make_unique<AgentActivity>(editor_, canvas_.scene(), canvasOverlay_);
    ReviewCanvas onCanvas;
    onCanvas.showInstead = [this](const Value* document) { canvas_.showInstead(document); };
    onCanvas.bringIntoView = [this](const std::vector<std::string>& uids) {
      activity_->bringIntoView(uids);
    };
    reviewButton_ = std::make_unique<ReviewButton>(editor_, *review, std::move(onCanvas));
    header_.pack_end(*reviewButton_);
    review_ = review;
    // Cleared with onActivity(nullptr) in the destructor.
    review->onActivity([this](const script::Activity& activity, const std::string& tabId) {
      activity_->called(activity, tabId);
      reviewButton_->refresh();
    });
    activity_->onGlow([this] {
      review_->glowed();
      reviewButton_->refresh();
    });
  }
  // pack_end puts each later widget to the left of earlier ones, so from the right edge: theme,
  // MCP button, review button, then zoom.
  header_.pack_end(zoomButton_);
  set_titlebar(header_);

  root_.append(tabStrip_);

  diskBar_.add_css_class("disk-bar");
  diskText_.set_xalign(0);
  diskText_.set_hexpand(true);
  diskText_.set_wrap(true);
  keepMine_.set_label("Keep mine");
  reload_.set_label("Reload");
  reload_.add_css_class("suggested-action");
  keepMine_.signal_clicked().connect([this] { editor_.keepMine(); });
  reload_.signal_clicked().connect([this] { editor_.reloadFromDisk(); });
  diskBar_.append(diskText_);
  diskBar_.append(keepMine_);
  diskBar_.append(reload_);
  // Hidden until the editor reports a disk bar; refresh shows or hides it.
  diskBar_.set_visible(false);
  root_.append(diskBar_);

  toastLabel_.add_css_class("toast");
  toastLabel_.set_wrap(true);
  toastLabel_.set_max_width_chars(70);
  toastRevealer_.set_child(toastLabel_);
  toastRevealer_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_UP);
  toastRevealer_.set_halign(Gtk::Align::CENTER);
  toastRevealer_.set_valign(Gtk::Align::END);
  toastRevealer_.set_margin_bottom(24);
  // The toast never takes pointer events, so clicks under it still reach the canvas.
  toastRevealer_.set_can_target(false);
  canvasOverlay_.set_child(canvas_);
  canvas_.setOverlay(&canvasOverlay_);
  // Overlays stack in the order added, which puts the toast above the markers and activity.
  canvasOverlay_.add_overlay(checks_.markers());
  if (activity_) canvasOverlay_.add_overlay(*activity_);
  canvasOverlay_.add_overlay(toastRevealer_);

  rightSplit_.set_start_child(canvasOverlay_);
  // The properties above the checks' findings.
  sideSplit_.set_start_child(properties_);
  sideSplit_.set_end_child(checks_);
  sideSplit_.set_position(420);
  rightSplit_.set_end_child(sideSplit_);
  // The side panels keep their width when the window resizes and cannot shrink below their
  // minimum; the canvas takes the change.
  rightSplit_.set_resize_end_child(false);
  rightSplit_.set_shrink_end_child(false);
  split_.set_start_child(layers_);
  split_.set_end_child(rightSplit_);
  // The layers panel likewise keeps its width.
  split_.set_resize_start_child(false);
  split_.set_shrink_start_child(false);
  split_.set_vexpand(true);
  root_.append(split_);
  set_child(root_);

  addActions();
  addShortcuts();

  property_is_active().signal_changed().connect([this] {
    // Only becoming active is reported; losing focus is not.
    if (is_active()) editor_.windowFocused();
  });
  // Whether the window can be seen: mapped, and its surface not minimised.
  signal_realize().connect([this] {
    // A toplevel surface exists only once the window is realized, so its state signal is hooked
    // here; the connection joins visibility_ to be cut in the destructor.
    if (auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(get_surface()))
      visibility_.push_back(
          toplevel->property_state().signal_changed().connect([this] { updateVisibility(); }));
  });
  visibility_.push_back(signal_map().connect([this] { updateVisibility(); }));
  // Unmapping reports the window hidden straight away, without looking at the minimised state.
  visibility_.push_back(signal_unmap().connect([this] { editor_.setWindowVisible(false); }));
  // Connected before the default handler, so onCloseRequest's answer decides whether the window
  // closes.
  signal_close_request().connect(sigc::mem_fun(*this, &MainWindow::onCloseRequest), false);

  // Subscribed first, then one refresh fills the widgets from the current state.
  subscription_ = editor_.subscribe([this] { refresh(); });
  refresh();
  canvas_.grab_focus();
}

// Visible only when mapped and the minimised bit is clear; with no toplevel surface, minimised
// stays false.
void MainWindow::updateVisibility() {
  bool minimised = false;
  if (auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(get_surface()))
    minimised = (toplevel->get_state() & Gdk::Toplevel::State::MINIMIZED) ==
                Gdk::Toplevel::State::MINIMIZED;
  editor_.setWindowVisible(get_mapped() && !minimised);
}

MainWindow::~MainWindow() {
  // Taking the window down unmaps it; the editor hears no more from it.
  for (sigc::connection& c : visibility_) c.disconnect();
  // After this, editor changes no longer run refresh; the front end also loses the dialogs and
  // layout provider that point into this window.
  editor_.unsubscribe(subscription_);
  frontEnd_.setDialogs(nullptr);
  frontEnd_.designCodec().setLayoutProvider(nullptr);
  toastTimer_.disconnect();
  if (review_) review_->onActivity(nullptr);
}

// Must fill windowCommands_ before making the actions, since the assert below checks each table
// command against it.
void MainWindow::addActions() {
  windowCommands_ = {
      {"open", [this] { open(); }},
      {"version-history", [this] { openHistory(); }},
      {"save-copy-with-history", [this] { saveCopyWithHistory(); }},
      {"review-agent-edits",
       [this] {
         if (reviewButton_) {
           reviewButton_->set_visible(true);
           reviewButton_->popup();
         }
       }},
      {"zoom-in", [this] { canvas_.zoomBy(1.25); }},
      {"zoom-out", [this] { canvas_.zoomBy(0.8); }},
      {"zoom-100", [this] { canvas_.zoomToActualSize(); }},
      {"zoom-fit", [this] { canvas_.fitToContent(); }},
      {"tool-select", [this] { canvas_.setTool(Tool::Select); }},
      {"tool-frame", [this] { canvas_.setTool(Tool::Frame); }},
      {"tool-rectangle", [this] { canvas_.setTool(Tool::Rectangle); }},
      {"tool-ellipse", [this] { canvas_.setTool(Tool::Ellipse); }},
      {"tool-line", [this] { canvas_.setTool(Tool::Line); }},
      {"tool-text", [this] { canvas_.setTool(Tool::Text); }},
      {"tool-hand", [this] { canvas_.setTool(Tool::Hand); }},
      {"tool-zoom", [this] { canvas_.setTool(Tool::Zoom); }},
      {"copy", [this] { copy(); }},
      {"cut",
       [this] {
         // Cut is a copy to the clipboard followed by the editor's cut-layers command.
         copy();
         commands::dispatch(editor_, "cut-layers", {}, canvas_.boxOf());
       }},
      {"paste", [this] { paste(); }},
      {"rename", [this] { properties_.focusName(); }},
  };
  actions_ = Gio::SimpleActionGroup::create();
  for (const commands::Command& command : commands::table()) {
    std::string id = command.id;
    // Every table command must edit, run, or be one of the window's own.
    g_assert(command.edit || command.run || windowCommands_.count(id));
    // Every action goes through runCommand by id, so the enabled check for window commands happens
    // when it runs.
    auto run = [this, id] { runCommand(id); };
    if (command.asks)
      // What may open a dialog runs after the menu or key event is done.
      actions_->add_action(id, [run] { Glib::signal_idle().connect_once(run); });
    else
      actions_->add_action(id, run);
  }
  insert_action_group("win", actions_);
}

// An unknown id does nothing. Commands the window does not own are dispatched to the editor; the
// window's own run only when isEnabled holds for the editor's current state.
void MainWindow::runCommand(const std::string& id) {
  const commands::Command* command = commands::find(id);
  if (!command) return;
  auto window = windowCommands_.find(id);
  if (window == windowCommands_.end()) {
    commands::dispatch(editor_, id, {}, canvas_.boxOf());
    return;
  }
  if (commands::isEnabled(*command, commands::stateOf(editor_))) window->second();
}

bool MainWindow::typing() {
  return editableHasFocus(*this) || canvas_.editingText();
}

// Serialises the active tab's selected layers with its file path (empty when unsaved) and the
// canvas box, and puts the text on the clipboard.
void MainWindow::copy() {
  const Tab& tab = editor_.active();
  std::string text =
      edits::copyLayers(tab.doc, tab.selection, tab.filePath.value_or(""), canvas_.boxOf());
  get_clipboard()->set_text(text);
}

void MainWindow::paste() {
  // Reads asynchronously; a read error and empty text both end in the same error toast, otherwise
  // the text goes to paste-layers.
  get_clipboard()->read_text_async([this](const Glib::RefPtr<Gio::AsyncResult>& result) {
    Glib::ustring text;
    try {
      text = get_clipboard()->read_text_finish(result);
    } catch (const Glib::Error&) {
      text.clear();
    }
    if (text.empty()) {
      editor_.showToast("The clipboard holds no layers to paste.", Toast::Kind::Error);
      return;
    }
    commands::dispatch(editor_, "paste-layers", Value::object({{"text", std::string(text)}}),
                       canvas_.boxOf());
  });
}

void MainWindow::addTools() {
  // The tools, each a button showing its key in its tooltip.
  tools_.add_css_class("tools");
  // Action id and glyph per tool; the order must match the Tool list in showTool, which matches
  // buttons by index.
  static const std::pair<const char*, const char*> tools[] = {
      {"tool-select", "↖"}, {"tool-frame", "#"}, {"tool-rectangle", "▭"}, {"tool-ellipse", "◯"},
      {"tool-line", "╱"},   {"tool-text", "T"},  {"tool-hand", "✥"},      {"tool-zoom", "⊕"}};
  for (const auto& [id, glyph] : tools) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>(glyph);
    button->add_css_class("flat");
    button->set_name(id);
    button->set_tooltip_text(commands::tooltip(*commands::find(id)));
    button->set_action_name(std::string("win.") + id);
    tools_.append(*button);
    toolButtons_.push_back(button);
  }
  // Tool changes from keys or the canvas also press the matching button.
  canvas_.onToolChanged([this](Tool) { showTool(); });
  showTool();
}

void MainWindow::updateThemes() {
  // The document's theme axes ({axis: [values]}); the list is made again
  // only when they change.
  const Tab& tab = editor_.active();
  // The JSON text of the axes is the cache key, so the list is rebuilt only when that text
  // changes.
  const Value& axes = tab.doc["themes"];
  std::string key = toJson(axes);
  // Held for both the rebuild and set_selected below, since either can fire the dropdown's change
  // signal.
  showingTheme_ = true;
  if (key != themeAxes_) {
    themeAxes_ = key;
    themeChoices_.clear();
    std::vector<Glib::ustring> names;
    // Example: {"mode": ["light", "dark"]} gives the choices "mode: light" and "mode: dark";
    // values that are not strings are skipped.
    if (axes.isObject())
      for (const auto& [axis, values] : axes.asObject())
        for (const Value& value : values.asArray())
          if (value.isString()) {
            themeChoices_.emplace_back(axis, value.asString());
            names.push_back(axis + ": " + value.asString());
          }
    theme_.set_model(Gtk::StringList::create(names));
  }
  // The dropdown is hidden when the document has no string theme values.
  theme_.set_visible(!themeChoices_.empty());
  // Stays invalid, leaving nothing selected, when no choice matches.
  guint shown = GTK_INVALID_LIST_POSITION;
  // The value shown, or the axis's first value (its default).
  for (guint i = 0; i < themeChoices_.size(); ++i)
    if (const auto& [axis, value] = themeChoices_[i]; tab.theme[axis].isString()
                                                          ? tab.theme[axis].asString() == value
                                                          : axes[axis][0].asString() == value) {
      shown = i;
      break;
    }
  theme_.set_selected(shown);
  showingTheme_ = false;
}

void MainWindow::showTool() {
  static const Tool order[] = {Tool::Select, Tool::Frame, Tool::Rectangle, Tool::Ellipse,
                               Tool::Line,   Tool::Text,  Tool::Hand,      Tool::Zoom};
  for (std::size_t i = 0; i < toolButtons_.size(); ++i)
    toolButtons_[i]->set_active(order[i] == canvas_.tool());
}

void MainWindow::addShortcuts() {
  // Shortcuts are looked at before the focused widget sees the key, so that
  // the table decides; a command whose keys mean something to a text field
  // leaves them to it while one has the focus.
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  for (const commands::Command& command : commands::table()) {
    for (const std::string& key : command.keys) {
      // accelerator turns the table's key text into GTK's trigger syntax; a key that does not
      // parse is warned about and skipped, the command's other keys still count.
      auto trigger = Gtk::ShortcutTrigger::parse_string(accelerator(key));
      if (!trigger) {
        g_warning("The key %s of the command %s is not understood", key.c_str(),
                  command.id.c_str());
        continue;
      }
      std::string id = command.id;
      bool whileTyping = command.whileTyping;
      auto action = Gtk::CallbackAction::create(
          [this, id, whileTyping](Gtk::Widget&, const Glib::VariantBase&) {
            // Returning false lets the key reach the focused text widget.
            if (!whileTyping && typing()) return false;
            // Going through the action keeps the idle deferral addActions sets up for commands
            // that ask.
            activate_action("win." + id);
            return true;
          });
      shortcuts->add_shortcut(Gtk::Shortcut::create(trigger, action));
    }
  }
  add_controller(shortcuts);

  // Held Space turns a drag on the canvas into panning; it is a modifier of
  // the pointer, not a command.
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // Consumes Space so it neither types nor triggers anything, except while typing, when it passes
  // through.
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        if (key != GDK_KEY_space || typing()) return false;
        canvas_.setSpaceHeld(true);
        return true;
      },
      false);
  keys->signal_key_released().connect([this](guint key, guint, Gdk::ModifierType) {
    // Release clears the flag even while typing, so panning cannot stay on if focus moved during
    // the press.
    if (key == GDK_KEY_space) canvas_.setSpaceHeld(false);
  });
  add_controller(keys);
}

// Walks the table in order and opens a new section whenever the section name differs from the
// previous item's, so a section's commands must be adjacent: sections a, a, b, a give three
// sections.
Glib::RefPtr<Gio::Menu> MainWindow::menuOf(const std::string& name) const {
  auto menu = Gio::Menu::create();
  Glib::RefPtr<Gio::Menu> section;
  std::string sectionName;
  for (const commands::Command& command : commands::table()) {
    if (command.menu != name) continue;
    if (!section || command.section != sectionName) {
      section = Gio::Menu::create();
      sectionName = command.section;
      menu->append_section(section);
    }
    auto item = Gio::MenuItem::create(command.label, "win." + command.id);
    // Only a command's first key is shown beside its menu item.
    if (!command.keys.empty())
      item->set_attribute_value("accel",
                                Glib::Variant<Glib::ustring>::create(accelerator(command.keys[0])));
    section->append_item(item);
  }
  return menu;
}

// Each table command's action is enabled or disabled for the editor's current state; ids without
// an action are skipped.
void MainWindow::updateActions() {
  auto enable = [this](const char* name, bool on) {
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action(name)))
      action->set_enabled(on);
  };
  commands::State state = commands::stateOf(editor_);
  for (const commands::Command& command : commands::table())
    enable(command.id.c_str(), commands::isEnabled(command, state));
}

// Starts in the host's last used folder, or an empty one if that call fails; a cancelled dialog
// opens nothing.
void MainWindow::open() {
  std::string folder;
  Reply last = host_.commands().invoke("last_dir");
  if (last.ok()) folder = last.result().asString();
  if (auto path = dialogs_.chooseOpenPath(folder)) editor_.openFile(*path);
}

void MainWindow::openHistory() {
  if (historyButton_) historyButton_->popup();
}

// Without a document history there is nothing to do.
void MainWindow::saveCopyWithHistory() {
  if (!history_) return;
  const Tab& tab = editor_.active();
  std::string folder;
  if (tab.filePath) {
    // The folder is the text before the last '/': "/docs/a.vexa" gives "/docs"; no slash leaves it
    // empty.
    auto slash = tab.filePath->find_last_of('/');
    if (slash != std::string::npos) folder = tab.filePath->substr(0, slash);
  }
  auto path = dialogs_.chooseSavePath(folder, tab.name + " with history.vexa");
  if (!path) return;
  std::string target = *path;
  // The .vexa extension is added when the chosen name lacks it.
  if (!target.ends_with(".vexa")) target += ".vexa";
  history_->saveCopyWithHistory(target);
}

void MainWindow::refresh() {
  showTitle(editor_.active().name, editor_.active().dirty);
  tabStrip_.refresh();
  layers_.refresh();
  properties_.refresh();
  canvas_.refresh();
  updateActions();
  updateThemes();
  if (reviewButton_) reviewButton_->refresh();
  if (activity_) activity_->refresh();
  // The zoom is shown as a rounded percentage: 0.8 gives "80%", 1.255 gives "126%".
  zoomButton_.set_label(std::to_string(static_cast<int>(std::lround(canvas_.zoom() * 100))) + "%");
  if (auto bar = editor_.diskBar()) {
    diskText_.set_text(bar->text);
    diskBar_.set_visible(true);
  } else {
    diskBar_.set_visible(false);
  }
  showToast();
}

// Comparing serials keeps one toast from being shown again on every refresh. A new toast restarts
// the timer; a 40-byte text stays 3200 + 40 × 25 = 4200 ms.
void MainWindow::showToast() {
  const auto& toast = editor_.toast();
  if (!toast || toast->serial == toastShown_) return;
  toastShown_ = toast->serial;
  toastLabel_.set_text(toast->text);
  toastLabel_.remove_css_class("error");
  toastLabel_.remove_css_class("success");
  if (toast->kind == Toast::Kind::Error) toastLabel_.add_css_class("error");
  if (toast->kind == Toast::Kind::Success) toastLabel_.add_css_class("success");
  toastRevealer_.set_reveal_child(true);
  toastTimer_.disconnect();
  int ms = kToastMs + static_cast<int>(toast->text.size()) * 25;
  toastTimer_ = Glib::signal_timeout().connect(
      [this] {
        toastRevealer_.set_reveal_child(false);
        return false;
      },
      ms);
}

void MainWindow::showTitle(const std::string& documentName, bool dirty) {
  std::string title = windowTitle(documentName, dirty);
  set_title(title);
  titleLabel_.set_text(title);
}

bool MainWindow::onCloseRequest() {
  // Returning true keeps the window: unsaved changes wait for the front end.
  return !host_.requestWindowClose();
}

}  // namespace vexa
