// The checks panel: the design checks' findings on the active document,
// grouped by screen and kind, recomputed in the background after edits. A row
// selects and shows its layer; a button applies its fix as one undo step;
// "Keep" marks the finding as deliberate.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/checks/checks.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/shell.h"

namespace vexa {

class ChecksPanel : public Gtk::Box {
 public:
  // `canvas` gives the laid-out boxes; `canvasWidget` its size, to centre a
  // layer that is shown; `log` takes lines for the host log.
  ChecksPanel(Editor& editor, canvas::Canvas& canvas, Gtk::Widget& canvasWidget,
              std::function<void(const std::string&)> log);
  ~ChecksPanel() override;

  // The issues shown (for tests and the window).
  const std::vector<checks::Issue>& issues() const { return issues_; }

 private:
  void documentChanged();
  void startChecking();
  bool checkSlice();
  void showIssues();
  void reveal(const checks::Issue& issue);
  void applyFix(const checks::Issue& issue);
  void keep(const checks::Issue& issue);

  Editor& editor_;
  canvas::Canvas& canvas_;
  Gtk::Widget& canvasWidget_;
  std::function<void(const std::string&)> log_;
  std::uint64_t subscription_ = 0;
  sigc::connection wait_, slices_;
  Value checkedDoc_;
  std::string checkedTab_;
  std::shared_ptr<const checks::Bounds> bounds_;
  std::vector<checks::Issue> issues_;

  Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label title_;
  Gtk::Label status_;
  Gtk::ScrolledWindow scroll_;
  Gtk::ListBox list_;
  std::map<Gtk::ListBoxRow*, std::size_t> rowIssues_;
};

}  // namespace vexa
