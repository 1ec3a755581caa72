// The checks panel: the design checks' findings on the active document,
// grouped by screen and kind, recomputed in the background after edits. A row
// selects and shows its layer; a button applies its fix as one undo step;
// "Keep" marks the finding as deliberate. Markers over the canvas show which
// layers have findings; the header shows the score and its trend; the panel
// exports the findings as a design report.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "editor/checks/checks.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/shell.h"

namespace vexa {

// What the panel is given of the window and the host.
struct ChecksPanelHost {
  // The report's save dialog: a path, or nothing when cancelled.
  std::function<std::optional<std::string>(const std::string& suggestedName)> chooseReportPath;
  // Writes a whole text file (the host's file write).
  std::function<Status(const std::string& path, const std::string& text)> writeText;
  // Where the score trends are kept, once it is known; none: a trend lives as
  // long as the window.
  std::function<LocalStorage*()> storage;
  std::function<void(const std::string&)> log;  // lines for the host log
};

// Dots at the top-right corner of each layer with findings on the page shown,
// in the colour of the finding's tier. Lies over the canvas; takes no clicks.
class ChecksMarkers : public Gtk::DrawingArea {
 public:
  ChecksMarkers(Editor& editor, canvas::Canvas& canvas);
  void show(const std::vector<checks::Issue>& issues);

 private:
  void onDraw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

  Editor& editor_;
  canvas::Canvas& canvas_;
  // The most pressing tier per layer key: 0 Standards, 1 Your system, 2 Suggestions.
  std::map<std::string, int> tiers_;
};

class ChecksPanel : public Gtk::Box {
 public:
  // `canvas` gives the laid-out boxes; `canvasWidget` its size, to centre a
  // layer that is shown.
  ChecksPanel(Editor& editor, canvas::Canvas& canvas, Gtk::Widget& canvasWidget,
              ChecksPanelHost host);
  ~ChecksPanel() override;

  // The issues shown (for tests and the window).
  const std::vector<checks::Issue>& issues() const { return issues_; }
  // To lay over the canvas.
  Gtk::Widget& markers() { return markers_; }

 private:
  void documentChanged();
  void startChecking();
  bool checkSlice();
  void showIssues();
  void recordTrend(int score);
  void drawTrend(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void reveal(const checks::Issue& issue);
  void applyFix(const checks::Issue& issue);
  void keep(const checks::Issue& issue);
  void exportReport();

  Editor& editor_;
  canvas::Canvas& canvas_;
  Gtk::Widget& canvasWidget_;
  ChecksPanelHost host_;
  std::uint64_t subscription_ = 0;
  sigc::connection wait_, slices_;
  Value checkedDoc_;
  std::string checkedTab_;
  std::shared_ptr<const checks::Bounds> bounds_;
  std::vector<checks::Issue> issues_;
  Value trend_ = Value::array({});                   // of the checked document
  std::map<std::string, std::string> memoryTrends_;  // without storage

  Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label title_;
  Gtk::Label status_;
  Gtk::DrawingArea trendChart_;
  Gtk::ScrolledWindow scroll_;
  Gtk::ListBox list_;
  std::map<Gtk::ListBoxRow*, std::size_t> rowIssues_;
  Gtk::Button report_;
  ChecksMarkers markers_;
};

}  // namespace vexa
