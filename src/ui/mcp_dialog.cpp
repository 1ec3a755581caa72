/*
 * Builds the top-bar button that shows whether the app's MCP endpoint runs, and the popover
 * explaining how clients connect. McpButton owns an McpEndpointWatch that fetches the host's
 * app_info and hands each McpConnection to show. show sets the dot's class, tooltip and accessible
 * label, then passes the connection to the Dialog, which gives each of its three CopyBlocks the
 * text to show, the full text to copy and whether copying is allowed. The stylesheet is added to
 * the default display once per process.
 */
#include "ui/mcp_dialog.h"

#include <gtk/gtk.h>

#include "editor/tools/tools.h"
#include "host/host.h"

namespace vexa {

namespace {

// How long a copy button reads "✓ Copied" before going back to its own text.
constexpr int kCopiedMs = 1600;

constexpr const char* kStyle = R"css(
menubutton.mcp-button > button { padding: 2px 10px; min-height: 24px; border-radius: 6px; background: #33363b;
                                 color: #e6e6e6; border: 1px solid #43464c; box-shadow: none; }
menubutton.mcp-button > button:hover { background: #3b3e44; }
menubutton.mcp-button > button:checked { background: #44474e; }
.mcp-dot { font-size: 9px; }
.mcp-dot.on { color: #3ecf6e; }
.mcp-dot.off { color: #6b7078; }
popover.mcp-dialog > contents { background: #26282c; color: #e6e6e6; padding: 0; border-radius: 10px;
                                border: 1px solid #3a3d43; }
.mcp-dialog .mcp-body { padding: 18px 20px 16px 20px; }
.mcp-dialog .mcp-title { font-size: 16px; font-weight: 700; color: #f4f4f5; }
.mcp-dialog .mcp-subtitle { color: #a1a5ab; font-size: 12px; }
.mcp-dialog .mcp-status { font-size: 12px; color: #cfd2d6; background: #1e1f22; border-radius: 6px;
                          padding: 6px 10px; }
.mcp-dialog .mcp-text { font-size: 12px; color: #cfd2d6; }
.mcp-dialog .mcp-section { font-size: 12px; font-weight: 700; color: #f0f0f0; margin-top: 6px; }
.mcp-dialog .mcp-code { font-family: monospace; font-size: 11px; color: #d7e3f4; background: #17181a;
                        border: 1px solid #33363b; border-radius: 6px; padding: 6px 10px; }
.mcp-dialog button.mcp-copy { font-size: 11px; padding: 2px 10px; min-height: 22px; background: #33363b;
                              color: #e6e6e6; border: 1px solid #43464c; box-shadow: none; }
.mcp-dialog button.mcp-copy:hover { background: #3b3e44; }
.mcp-dialog button.mcp-copy:disabled { color: #6b7078; background: #2b2d31; }
.mcp-dialog .mcp-footer { font-size: 11px; color: #8d9198; }
)css";

// The static flag means the provider is added once, however many buttons are made.
void installStyle() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(kStyle);
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The label is managed: whichever container it is appended to owns it.
Gtk::Label* text(const std::string& content, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(content);
  label->set_xalign(0);
  label->set_wrap(true);
  label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label->set_max_width_chars(70);
  label->add_css_class(cssClass);
  return label;
}

// The dot is only a glyph, so assistive tools are given a word for it.
void setAccessibleLabel(Gtk::Widget& widget, const char* label) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 label, -1);
}

// A block of text to copy: shown with the masked token, copied whole.
struct CopyBlock {
  // These point at managed widgets owned by the parent box.
  Gtk::Label* code = nullptr;
  Gtk::Button* button = nullptr;
  Gtk::Label* buttonLabel = nullptr;
  std::string idleText;
  // What the button copies, which can differ from the text on show.
  std::string full;
  sigc::connection restore;

  // A heading with the copy button at its right, then the text.
  void build(Gtk::Box& parent, const char* heading, const char* hint, const char* buttonText) {
    idleText = buttonText;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* title = text(heading, "mcp-section");
    title->set_hexpand(true);
    title->set_valign(Gtk::Align::CENTER);
    row->append(*title);
    button = Gtk::make_managed<Gtk::Button>();
    buttonLabel = Gtk::make_managed<Gtk::Label>(idleText);
    button->set_child(*buttonLabel);
    button->add_css_class("mcp-copy");
    // Captures this, so the block must keep its address while its button lives; inside the
    // heap-held Dialog it does.
    button->signal_clicked().connect([this] { copy(); });
    row->append(*button);
    parent.append(*row);
    if (hint) parent.append(*text(hint, "mcp-text"));
    code = text("", "mcp-code");
    code->set_wrap_mode(Pango::WrapMode::WORD);
    parent.append(*code);
  }
  // The button is disabled when enabled is false; the copied text is the whole one, not the one
  // shown.
  void show(const std::string& shown, const std::string& whole, bool enabled) {
    code->set_text(shown);
    full = whole;
    button->set_sensitive(enabled);
  }
  void copy() {
    button->get_clipboard()->set_text(full);
    buttonLabel->set_text("✓ Copied");
    // A pending restore is cut first, so repeated clicks keep "✓ Copied" for 1.6 s after the last
    // one.
    restore.disconnect();
    restore = Glib::signal_timeout().connect(
        [this] {
          buttonLabel->set_text(idleText);
          return false;
        },
        kCopiedMs);
  }
  // Stops a pending restore so it cannot write to the label after the block is gone.
  ~CopyBlock() { restore.disconnect(); }
};

}  // namespace

struct McpButton::Dialog {
  Gtk::Popover popover;
  Gtk::Box body{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label* status = nullptr;
  CopyBlock claudeCode, claudeDesktop, http;

  Dialog() {
    popover.add_css_class("mcp-dialog");
    popover.set_autohide(true);  // closes on Escape and on a click outside
    popover.set_has_arrow(true);
    body.add_css_class("mcp-body");
    // Fixed width of 560; the height follows the content.
    body.set_size_request(560, -1);

    auto* title = text("MCP connection", "mcp-title");
    body.append(*title);
    body.append(*text("Drive Vexa from Claude Code, Claude Desktop, Codex, or any MCP client",
                      "mcp-subtitle"));
    status = text("", "mcp-status");
    body.append(*status);
    body.append(*text(
        "Any MCP client you already use can design here, through Vexa's tools: get_workspace, "
        "edit_design, get_code, preview_theme, save_document and read_guide. No extra program "
        "to install: the app serves MCP itself.",
        "mcp-text"));

    claudeCode.build(body, "Claude Code", nullptr, "Copy command");
    claudeDesktop.build(
        body, "Claude Desktop",
        "Settings → Developer → Edit Config, then add this to claude_desktop_config.json "
        "and restart Claude.",
        "Copy config");
    http.build(body, "Clients that take an HTTP URL (Cursor, Codex, …)", nullptr, "Copy config");

    body.append(
        *text("Stateless MCP (protocol 2026-07-28; older clients work too) on this computer only. "
              "Every call stands alone, so any number of agents can connect. Keep Vexa open while "
              "they work. The token is in ~/.vexa/mcp-token, readable only by you, and stays the "
              "same across restarts.",
              "mcp-footer"));
    popover.set_child(body);
  }

  // All three blocks can copy only while the endpoint runs.
  void show(const tools::McpConnection& c) {
    status->set_text(c.status);
    claudeCode.show(c.claudeCodeShown, c.claudeCodeCommand, c.running);
    claudeDesktop.show(c.claudeDesktopShown, c.claudeDesktopConfig, c.running);
    http.show(c.httpShown, c.httpConfig, c.running);
  }
};

// dialog_ is made in the initialiser list, before set_popover uses its popover.
McpButton::McpButton(Host& host) : dialog_(std::make_unique<Dialog>()) {
  installStyle();
  add_css_class("mcp-button");
  dot_.set_text("●");
  dot_.add_css_class("mcp-dot");
  face_.append(dot_);
  face_.append(label_);
  set_child(face_);
  set_popover(dialog_->popover);
  set_always_show_arrow(false);

  // The first function asks the host for app_info whenever the watch needs it; the second sends
  // each report to show.
  watch_ = std::make_unique<tools::McpEndpointWatch>(
      [&host] { return host.commands().invoke("app_info").result(); },
      [this](const tools::McpConnection& c) { show(c); });
  // Shown once before start so the button is not blank until the first report.
  show(watch_->connection());
  watch_->start();
}

McpButton::~McpButton() = default;

void McpButton::show(const tools::McpConnection& c) {
  set_tooltip_text(c.running ? "MCP endpoint is running — connect an agent"
                             : "MCP endpoint is not running");
  // The opposite class is removed first, so only one of on and off is ever set.
  dot_.remove_css_class(c.running ? "off" : "on");
  dot_.add_css_class(c.running ? "on" : "off");
  setAccessibleLabel(dot_, c.running ? "connected" : "not connected");
  dialog_->show(c);
}

}  // namespace vexa
