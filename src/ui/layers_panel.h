// The left panel: the document's pages and the layer tree of the page on show.
// Selecting a row selects the layer; the canvas's selection marks the rows.
#pragma once

#include <gtkmm.h>

#include <map>
#include <string>

#include "editor/shell/shell.h"

namespace vexa {

class LayersPanel : public Gtk::Box {
 public:
  explicit LayersPanel(Editor& editor);
  void refresh();

 private:
  void rebuildPages();
  void rebuildLayers();
  void addLayerRows(const Value& nodes, int depth);
  void markSelection();
  void revealSelection();

  Editor& editor_;
  Gtk::ListBox pages_;
  Gtk::ScrolledWindow layersScroll_;
  Gtk::ListBox layers_;
  std::map<Gtk::ListBoxRow*, std::string> rowUids_;
  Value shownDoc_;
  std::string shownPage_;
  std::set<std::string> shownExpanded_;
  std::string shownTab_;
  std::vector<std::string> revealed_;
  bool updating_ = false;
};

}  // namespace vexa
