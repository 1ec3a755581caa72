// The tab bar: one tab per open document, its dirty mark and close button,
// and the button for a new document.
#pragma once

#include <gtkmm.h>

#include "editor/shell/shell.h"

namespace vexa {

class TabStrip : public Gtk::Box {
 public:
  explicit TabStrip(Editor& editor);
  void refresh();

 private:
  Editor& editor_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box tabs_{Gtk::Orientation::HORIZONTAL, 2};
  Gtk::Button add_;
  std::string shown_;
};

}  // namespace vexa
