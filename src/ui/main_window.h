#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/agent_activity.h"
#include "ui/canvas_view.h"
#include "ui/checks_panel.h"
#include "ui/dialogs.h"
#include "ui/history_popover.h"
#include "ui/layers_panel.h"
#include "ui/mcp_dialog.h"
#include "ui/properties_panel.h"
#include "ui/review_popover.h"
#include "ui/tab_strip.h"

namespace vexa {

class Host;
class FrontEnd;
class Editor;

// The editor window: top bar, tab bar, the pages and layers panel, the canvas
// and the properties panel, with the notices over the canvas. Label `main`.
class MainWindow : public Gtk::ApplicationWindow {
 public:
  // `history`: the versions the top bar lists and restores (none: no button).
  // `review`: the agent edits the top bar's Agent button reviews.
  MainWindow(Host& host, FrontEnd& frontEnd, versions::DocumentHistory* history = nullptr,
             review::AgentReview* review = nullptr);
  ~MainWindow() override;

  void showTitle(const std::string& documentName, bool dirty);

 private:
  bool onCloseRequest();
  void refresh();
  void showToast();
  // The window's actions, shortcuts and menus, made from the command table.
  void addActions();
  void addShortcuts();
  Glib::RefPtr<Gio::Menu> menuOf(const std::string& menu) const;
  // Runs a command of the table: the window's own, or through the editor.
  void runCommand(const std::string& id);
  // Whether keys belong to a text being typed (a field, or a text on the canvas).
  bool typing();
  void open();
  void copy();
  void paste();
  void addTools();
  // The button of the tool in hand is pressed in.
  void showTool();
  void updateThemes();
  void openHistory();
  void saveCopyWithHistory();
  void updateActions();
  // Tells the editor whether the window can be seen (mapped, not minimised).
  void updateVisibility();
  // What the checks panel is given: the report's dialog and file write, the
  // trend's storage and the log.
  ChecksPanelHost checksHost(Host& host);

  Host& host_;
  FrontEnd& frontEnd_;
  Editor& editor_;
  WindowDialogs dialogs_;
  std::uint64_t subscription_ = 0;
  std::uint64_t toastShown_ = 0;
  sigc::connection toastTimer_;
  std::vector<sigc::connection> visibility_;
  std::unique_ptr<FileStorage> trendStorage_;

  Gtk::HeaderBar header_;
  Gtk::Label titleLabel_;
  Gtk::MenuButton menuButton_;
  Gtk::Button undoButton_;
  Gtk::Button redoButton_;
  Gtk::MenuButton zoomButton_;
  McpButton mcpButton_;
  Gtk::Box tools_{Gtk::Orientation::HORIZONTAL};
  // The theme the canvas shows: one entry per value of each theme axis.
  Gtk::DropDown theme_;
  std::vector<std::pair<std::string, std::string>> themeChoices_;  // axis, value
  std::string themeAxes_;  // the axes the list was made from (JSON)
  bool showingTheme_ = false;
  std::vector<Gtk::ToggleButton*> toolButtons_;
  versions::DocumentHistory* history_ = nullptr;
  std::unique_ptr<HistoryButton> historyButton_;
  std::unique_ptr<ReviewButton> reviewButton_;
  review::AgentReview* review_ = nullptr;
  std::unique_ptr<AgentActivity> activity_;

  Gtk::Box root_{Gtk::Orientation::VERTICAL};
  TabStrip tabStrip_;
  Gtk::Box diskBar_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label diskText_;
  Gtk::Button keepMine_;
  Gtk::Button reload_;
  Gtk::Paned split_{Gtk::Orientation::HORIZONTAL};
  Gtk::Paned rightSplit_{Gtk::Orientation::HORIZONTAL};
  LayersPanel layers_;
  Gtk::Overlay canvasOverlay_;
  CanvasView canvas_;
  Gtk::Revealer toastRevealer_;
  Gtk::Label toastLabel_;
  PropertiesPanel properties_;
  Gtk::Paned sideSplit_{Gtk::Orientation::VERTICAL};
  ChecksPanel checks_;
  Glib::RefPtr<Gio::SimpleActionGroup> actions_;
  // The commands of the table that the window carries out itself.
  std::map<std::string, std::function<void()>> windowCommands_;
};

}  // namespace vexa
