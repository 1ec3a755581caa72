#pragma once

#include <gtkmm.h>

#include "ui/mcp_dialog.h"

namespace vexa {

class Host;
class FrontEnd;

// The editor window: top bar, tab bar, the layers panel, the canvas and the
// properties panel. Label `main`.
class MainWindow : public Gtk::ApplicationWindow {
 public:
  MainWindow(Host& host, FrontEnd& frontEnd);

  void showTitle(const std::string& documentName, bool dirty);

 private:
  bool onCloseRequest();

  Host& host_;
  FrontEnd& frontEnd_;
  Gtk::HeaderBar header_;
  Gtk::Label titleLabel_;
  McpButton mcpButton_;
  Gtk::Box root_{Gtk::Orientation::VERTICAL};
  Gtk::Box tabBar_{Gtk::Orientation::HORIZONTAL};
  Gtk::Label tabLabel_;
  Gtk::Paned split_{Gtk::Orientation::HORIZONTAL};
  Gtk::Paned rightSplit_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box layers_{Gtk::Orientation::VERTICAL};
  Gtk::Box canvas_{Gtk::Orientation::VERTICAL};
  Gtk::Box properties_{Gtk::Orientation::VERTICAL};
};

}  // namespace vexa
