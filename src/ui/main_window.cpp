#include "ui/main_window.h"

#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/shell/front_end.h"
#include "editor/shell/shell.h"
#include "host/host.h"
#include "ui/style.h"

namespace vexa {

namespace {

constexpr int kToastMs = 3200;

bool editableHasFocus(Gtk::Window& window) {
  Gtk::Widget* focus = window.get_focus();
  for (Gtk::Widget* w = focus; w; w = w->get_parent())
    if (dynamic_cast<Gtk::Editable*>(w)) return true;
  return false;
}

}  // namespace

MainWindow::MainWindow(Host& host, FrontEnd& frontEnd)
    : host_(host),
      frontEnd_(frontEnd),
      editor_(frontEnd.editor()),
      dialogs_(*this),
      mcpButton_(host),
      tabStrip_(frontEnd.editor()),
      layers_(frontEnd.editor()),
      canvas_(
          frontEnd.editor(),
          [&host](const std::string& line) {
            host.commands().invoke("log_line", Value::object({{"line", line}}));
          },
          &frontEnd.designCodec().files().assets()),
      properties_(frontEnd.editor()) {
  set_name("main");
  add_css_class("vexa");
  set_default_size(1440, 920);
  set_size_request(980, 640);
  installStyle(get_display());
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
  auto file = Gio::Menu::create();
  file->append("New", "win.new");
  file->append("Open…", "win.open");
  file->append("Save", "win.save");
  file->append("Save As…", "win.save-as");
  menu->append_section(file);
  auto tabs = Gio::Menu::create();
  tabs->append("Close Tab", "win.close-tab");
  tabs->append("Reopen Closed Tab", "win.reopen-tab");
  menu->append_section(tabs);
  auto edit = Gio::Menu::create();
  edit->append("Undo", "win.undo");
  edit->append("Redo", "win.redo");
  edit->append("Delete", "win.delete");
  menu->append_section(edit);
  menuButton_.set_menu_model(menu);
  header_.pack_start(menuButton_);
  undoButton_.set_label("↶");
  undoButton_.set_tooltip_text("Undo (Ctrl+Z)");
  undoButton_.add_css_class("flat");
  undoButton_.set_action_name("win.undo");
  redoButton_.set_label("↷");
  redoButton_.set_tooltip_text("Redo (Ctrl+Shift+Z)");
  redoButton_.add_css_class("flat");
  redoButton_.set_action_name("win.redo");
  header_.pack_start(undoButton_);
  header_.pack_start(redoButton_);
  auto zoomMenu = Gio::Menu::create();
  zoomMenu->append("Zoom In", "win.zoom-in");
  zoomMenu->append("Zoom Out", "win.zoom-out");
  zoomMenu->append("Zoom to 100%", "win.zoom-100");
  zoomMenu->append("Zoom to Fit", "win.zoom-fit");
  zoomButton_.set_menu_model(zoomMenu);
  zoomButton_.add_css_class("flat");
  zoomButton_.add_css_class("zoom");
  zoomButton_.set_tooltip_text("Zoom");
  header_.pack_end(mcpButton_);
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
  toastRevealer_.set_can_target(false);
  canvasOverlay_.set_child(canvas_);
  canvasOverlay_.add_overlay(toastRevealer_);

  rightSplit_.set_start_child(canvasOverlay_);
  rightSplit_.set_end_child(properties_);
  rightSplit_.set_resize_end_child(false);
  rightSplit_.set_shrink_end_child(false);
  split_.set_start_child(layers_);
  split_.set_end_child(rightSplit_);
  split_.set_resize_start_child(false);
  split_.set_shrink_start_child(false);
  split_.set_vexpand(true);
  root_.append(split_);
  set_child(root_);

  addActions();
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(sigc::mem_fun(*this, &MainWindow::onKey), false);
  keys->signal_key_released().connect([this](guint key, guint, Gdk::ModifierType) {
    if (key == GDK_KEY_space) canvas_.setSpaceHeld(false);
  });
  add_controller(keys);

  property_is_active().signal_changed().connect([this] {
    if (is_active()) editor_.windowFocused();
  });
  // Whether the window can be seen: mapped, and its surface not minimised.
  signal_realize().connect([this] {
    if (auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(get_surface()))
      visibility_.push_back(
          toplevel->property_state().signal_changed().connect([this] { updateVisibility(); }));
  });
  visibility_.push_back(signal_map().connect([this] { updateVisibility(); }));
  visibility_.push_back(signal_unmap().connect([this] { editor_.setWindowVisible(false); }));
  signal_close_request().connect(sigc::mem_fun(*this, &MainWindow::onCloseRequest), false);

  subscription_ = editor_.subscribe([this] { refresh(); });
  refresh();
  canvas_.grab_focus();
}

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
  editor_.unsubscribe(subscription_);
  frontEnd_.setDialogs(nullptr);
  frontEnd_.designCodec().setLayoutProvider(nullptr);
  toastTimer_.disconnect();
}

void MainWindow::addActions() {
  actions_ = Gio::SimpleActionGroup::create();
  auto later = [](std::function<void()> f) {
    // Actions that may open a dialog run after the menu or key event is done.
    return [f] { Glib::signal_idle().connect_once(f); };
  };
  actions_->add_action("new", [this] { editor_.newDocument(); });
  actions_->add_action("open", later([this] { open(); }));
  actions_->add_action("save", later([this] { editor_.save(SaveMode::Save); }));
  actions_->add_action("save-as", later([this] { editor_.save(SaveMode::SaveAs); }));
  actions_->add_action("close-tab", later([this] { editor_.closeTab(editor_.activeTabId()); }));
  actions_->add_action("reopen-tab", [this] { editor_.reopenClosedTab(); });
  actions_->add_action("undo", [this] { editor_.undo(); });
  actions_->add_action("redo", [this] { editor_.redo(); });
  actions_->add_action("delete", [this] {
    Value doc = editor_.active().doc;
    for (const std::string& ref : editor_.active().selection)
      if (ref.find('/') == std::string::npos) doc = removeNode(doc, ref);
    if (!doc.sameAs(editor_.active().doc)) editor_.commit(doc);
  });
  actions_->add_action("zoom-in", [this] { canvas_.zoomBy(1.25); });
  actions_->add_action("zoom-out", [this] { canvas_.zoomBy(0.8); });
  actions_->add_action("zoom-100", [this] { canvas_.zoomToActualSize(); });
  actions_->add_action("zoom-fit", [this] { canvas_.fitToContent(); });
  insert_action_group("win", actions_);
}

void MainWindow::updateActions() {
  auto enable = [this](const char* name, bool on) {
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action(name)))
      action->set_enabled(on);
  };
  enable("undo", editor_.canUndo());
  enable("redo", editor_.canRedo());
  enable("reopen-tab", !editor_.closedTabs().empty());
  enable("delete", !editor_.active().selection.empty());
}

void MainWindow::open() {
  std::string folder;
  Reply last = host_.commands().invoke("last_dir");
  if (last.ok()) folder = last.result().asString();
  if (auto path = dialogs_.chooseOpenPath(folder)) editor_.openFile(*path);
}

bool MainWindow::onKey(guint key, guint, Gdk::ModifierType state) {
  auto has = [state](Gdk::ModifierType m) { return (state & m) == m; };
  bool ctrl = has(Gdk::ModifierType::CONTROL_MASK);
  bool shift = has(Gdk::ModifierType::SHIFT_MASK);
  bool typing = editableHasFocus(*this);
  auto run = [this](const char* action) {
    activate_action(std::string("win.") + action);
    return true;
  };
  if (ctrl) {
    switch (key) {
      case GDK_KEY_n:
      case GDK_KEY_N:
        return run("new");
      case GDK_KEY_o:
      case GDK_KEY_O:
        return run("open");
      case GDK_KEY_s:
      case GDK_KEY_S:
        return run(shift ? "save-as" : "save");
      case GDK_KEY_w:
      case GDK_KEY_W:
        return run("close-tab");
      case GDK_KEY_t:
      case GDK_KEY_T:
        return shift ? run("reopen-tab") : false;
      case GDK_KEY_Tab:
      case GDK_KEY_ISO_Left_Tab:
        editor_.cycleTab(shift ? Direction::Previous : Direction::Next);
        return true;
      default:
        break;
    }
    // Inside a text field these belong to the field.
    if (typing) return false;
    switch (key) {
      case GDK_KEY_z:
      case GDK_KEY_Z:
        return run(shift ? "redo" : "undo");
      case GDK_KEY_y:
      case GDK_KEY_Y:
        return run("redo");
      case GDK_KEY_equal:
      case GDK_KEY_plus:
      case GDK_KEY_KP_Add:
        return run("zoom-in");
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract:
        return run("zoom-out");
      case GDK_KEY_0:
      case GDK_KEY_KP_0:
        return run("zoom-100");
      case GDK_KEY_1:
        return run("zoom-fit");
      default:
        return false;
    }
  }
  if (typing) return false;
  switch (key) {
    case GDK_KEY_space:
      canvas_.setSpaceHeld(true);
      return true;
    case GDK_KEY_Delete:
    case GDK_KEY_BackSpace:
      return run("delete");
    case GDK_KEY_Escape:
      editor_.select({});
      return true;
    case GDK_KEY_exclam:  // Shift+1
      return run("zoom-fit");
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Up:
    case GDK_KEY_Down: {
      // Nudge the selected layers a pixel (ten with Shift); each press one step.
      double step = shift ? 10 : 1;
      double dx = key == GDK_KEY_Left ? -step : key == GDK_KEY_Right ? step : 0;
      double dy = key == GDK_KEY_Up ? -step : key == GDK_KEY_Down ? step : 0;
      Value doc = editor_.active().doc;
      for (const std::string& ref : editor_.active().selection) {
        if (ref.find('/') != std::string::npos) continue;
        auto found = locateNode(doc, ref);
        if (!found) continue;
        const Value& node = found->found.node;
        if ((node.has("x") && !node["x"].isNumber()) || (node.has("y") && !node["y"].isNumber()))
          continue;
        doc = updateNode(
            doc, ref,
            Value::object({{"x", node["x"].asNumber(0) + dx}, {"y", node["y"].asNumber(0) + dy}}));
      }
      if (!doc.sameAs(editor_.active().doc)) editor_.commit(doc);
      return true;
    }
    default:
      return false;
  }
}

void MainWindow::refresh() {
  showTitle(editor_.active().name, editor_.active().dirty);
  tabStrip_.refresh();
  layers_.refresh();
  properties_.refresh();
  canvas_.refresh();
  updateActions();
  zoomButton_.set_label(std::to_string(static_cast<int>(std::lround(canvas_.zoom() * 100))) + "%");
  if (auto bar = editor_.diskBar()) {
    diskText_.set_text(bar->text);
    diskBar_.set_visible(true);
  } else {
    diskBar_.set_visible(false);
  }
  showToast();
}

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
  std::string title = FrontEnd::windowTitle(documentName, dirty);
  set_title(title);
  titleLabel_.set_text(title);
}

bool MainWindow::onCloseRequest() {
  // Returning true keeps the window: unsaved changes wait for the front end.
  return !host_.requestWindowClose();
}

}  // namespace vexa
