/*
 * Shows the editor's open documents as a row of tabs in a horizontally scrolling area, followed by
 * a "+" button that calls the editor's newDocument. refresh builds a key from the active tab id
 * and each tab's id, name and dirty flag. It rebuilds every tab widget only when that key differs
 * from the one last shown. Each tab's clicks call the editor back by tab id from idle callbacks,
 * which run after the click handler has returned.
 */
#include "ui/tab_strip.h"

namespace vexa {

TabStrip::TabStrip(Editor& editor) : Gtk::Box(Gtk::Orientation::HORIZONTAL), editor_(editor) {
  add_css_class("tab-bar");
  // Scrolls sideways without showing a scrollbar, and never scrolls vertically.
  scroll_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
  scroll_.set_child(tabs_);
  scroll_.set_propagate_natural_width(true);
  scroll_.set_hexpand(false);
  append(scroll_);
  add_.set_label("+");
  add_.add_css_class("new-tab");
  add_.add_css_class("flat");
  add_.set_tooltip_text("New document (Ctrl+N)");
  add_.signal_clicked().connect([this] { editor_.newDocument(); });
  append(add_);
}

void TabStrip::refresh() {
  // Rebuilt only when what the tabs show changed.
  std::string key = editor_.activeTabId();
  for (const Tab& tab : editor_.tabs())
    key += "|" + tab.id + ":" + tab.name + (tab.dirty ? "*" : "");
  if (key == shown_) return;
  shown_ = key;
  while (auto* child = tabs_.get_first_child()) tabs_.remove(*child);
  for (const Tab& tab : editor_.tabs()) {
    // Copied so the handlers below hold the id itself, not a reference into the editor's tab list.
    std::string id = tab.id;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    box->add_css_class("tab");
    if (id == editor_.activeTabId()) box->add_css_class("active");
    auto* name = Gtk::make_managed<Gtk::Label>(tab.name);
    name->set_ellipsize(Pango::EllipsizeMode::END);
    name->set_max_width_chars(24);
    name->set_tooltip_text(tab.filePath ? *tab.filePath : std::string("Not saved yet"));
    box->append(*name);
    auto* dot = Gtk::make_managed<Gtk::Label>("●");
    dot->add_css_class("dirty-dot");
    dot->set_visible(tab.dirty);
    box->append(*dot);
    auto* close = Gtk::make_managed<Gtk::Button>("×");
    close->add_css_class("tab-close");
    close->add_css_class("flat");
    close->set_tooltip_text("Close (Ctrl+W)");
    close->signal_clicked().connect([this, id] {
      // Closing may ask a question; do it after this click has finished.
      Glib::signal_idle().connect_once([this, id] { editor_.closeTab(id); });
    });
    box->append(*close);
    auto click = Gtk::GestureClick::create();
    // Button 0 takes every mouse button, so the handler can tell the middle one apart.
    click->set_button(0);
    // A raw pointer, so the handler stored in the gesture does not keep its own gesture alive.
    auto* gesture = click.get();
    click->signal_pressed().connect([this, id, gesture](int, double, double) {
      if (gesture->get_current_button() == GDK_BUTTON_MIDDLE)
        Glib::signal_idle().connect_once([this, id] { editor_.closeTab(id); });
      else
        Glib::signal_idle().connect_once([this, id] { editor_.switchTab(id); });
    });
    box->add_controller(click);
    tabs_.append(*box);
  }
}

}  // namespace vexa
