// The top bar's History button and its popover: the versions of the active
// document (number, name, time, who made it, size), a thumbnail of the one
// selected, and restoring it as one undo step.
#pragma once

#include <gtkmm.h>

#include <vector>

namespace vexa {

class Editor;
namespace canvas {
class Canvas;
}
namespace versions {
class DocumentHistory;
struct VersionEntry;
}  // namespace versions

class HistoryButton : public Gtk::MenuButton {
 public:
  HistoryButton(Editor& editor, versions::DocumentHistory& history, canvas::Canvas& canvas);
  ~HistoryButton() override;

 private:
  void fill();
  void selected(Gtk::ListBoxRow* row);
  void restore();

  Editor& editor_;
  versions::DocumentHistory& history_;
  canvas::Canvas& canvas_;
  std::vector<int> numbers_;  // the version of each row

  Gtk::Popover popover_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label heading_;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  Gtk::Picture thumbnail_;
  Gtk::Label thumbnailNote_;
  Gtk::Button restore_;
};

}  // namespace vexa
