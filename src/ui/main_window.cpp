#include "ui/main_window.h"

#include "editor/shell/front_end.h"
#include "host/host.h"

namespace vexa {

namespace {

constexpr const char* kStyle = R"css(
window.vexa { background: #1e1f22; color: #e6e6e6; }
.vexa headerbar { background: #2b2d31; border-bottom: 1px solid #1a1b1e; min-height: 38px; }
.vexa .tab-bar { background: #26282c; border-bottom: 1px solid #1a1b1e; padding: 0 8px; min-height: 32px; }
.vexa .tab { background: #1e1f22; border-radius: 6px 6px 0 0; padding: 6px 14px; margin-top: 4px;
             color: #f0f0f0; font-size: 12px; }
.vexa .panel { background: #2b2d31; }
.vexa .panel-title { color: #9aa0a6; font-size: 11px; font-weight: 600; letter-spacing: 0.5px;
                     padding: 10px 12px 6px 12px; }
.vexa .canvas { background: #18191b; }
.vexa .canvas-hint { color: #6b7078; font-size: 13px; }
)css";

Gtk::Label* panelTitle(const char* text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->add_css_class("panel-title");
  return label;
}

}  // namespace

MainWindow::MainWindow(Host& host, FrontEnd& frontEnd)
    : host_(host), frontEnd_(frontEnd), mcpButton_(host) {
  set_name("main");
  add_css_class("vexa");
  set_default_size(1440, 920);
  set_size_request(980, 640);

  auto css = Gtk::CssProvider::create();
  css->load_from_data(kStyle);
  Gtk::StyleContext::add_provider_for_display(get_display(), css,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  titleLabel_.add_css_class("title");
  header_.set_title_widget(titleLabel_);
  header_.pack_end(mcpButton_);
  set_titlebar(header_);

  tabBar_.add_css_class("tab-bar");
  tabLabel_.add_css_class("tab");
  tabBar_.append(tabLabel_);
  root_.append(tabBar_);

  layers_.add_css_class("panel");
  layers_.set_size_request(240, -1);
  layers_.append(*panelTitle("PAGES"));
  layers_.append(*panelTitle("LAYERS"));

  canvas_.add_css_class("canvas");
  canvas_.set_hexpand(true);
  canvas_.set_vexpand(true);
  auto* hint = Gtk::make_managed<Gtk::Label>("Open a design with Ctrl+O, or start drawing.");
  hint->add_css_class("canvas-hint");
  hint->set_vexpand(true);
  canvas_.append(*hint);

  properties_.add_css_class("panel");
  properties_.set_size_request(260, -1);
  properties_.append(*panelTitle("DESIGN"));

  rightSplit_.set_start_child(canvas_);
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

  showTitle("Untitled", false);
  signal_close_request().connect(sigc::mem_fun(*this, &MainWindow::onCloseRequest), false);
}

void MainWindow::showTitle(const std::string& documentName, bool dirty) {
  std::string title = FrontEnd::windowTitle(documentName, dirty);
  set_title(title);
  titleLabel_.set_text(title);
  tabLabel_.set_text(documentName + (dirty ? " •" : ""));
}

bool MainWindow::onCloseRequest() {
  // Returning true keeps the window: unsaved changes wait for the front end.
  return !host_.requestWindowClose();
}

}  // namespace vexa
