// The right panel: the main fields of the selected layer, each edit one undo step.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

#include "editor/shell/shell.h"

namespace vexa {

class PropertiesPanel : public Gtk::Box {
 public:
  explicit PropertiesPanel(Editor& editor);
  void refresh();
  // Puts the caret in the layer's name (Rename).
  void focusName();

 private:
  struct Field {
    std::string key;
    bool numeric = false;
    Gtk::Entry* entry = nullptr;
    Gtk::Widget* row = nullptr;
  };
  Gtk::Entry* addField(Gtk::Grid& grid, int row, int column, const char* label,
                       const std::string& key, int span = 1);
  void apply(const Field& field);
  void load();

  Editor& editor_;
  Gtk::Label heading_;
  Gtk::Label kind_;
  Gtk::Label empty_;
  Gtk::Box fields_{Gtk::Orientation::VERTICAL};
  Gtk::Grid layout_;
  Gtk::Box flowRow_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::DropDown flow_;  // a frame's automatic layout: free, row, column, grid
  Gtk::Grid look_;
  Gtk::Grid text_;
  Gtk::Label textTitle_;
  std::vector<Field> entries_;
  std::string shownUid_;
  Value shownNode_;
  bool loading_ = false;
  bool loaded_ = false;
};

}  // namespace vexa
