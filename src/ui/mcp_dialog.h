// The top bar's MCP button and the "MCP connection" dialog it opens: whether
// the endpoint runs, and the three ways to point an agent at it, each with a
// button that copies the text with the whole token.
#pragma once

#include <gtkmm.h>

#include <memory>

namespace vexa {

class Host;

namespace tools {
class McpEndpointWatch;
struct McpConnection;
}  // namespace tools

class McpButton : public Gtk::MenuButton {
 public:
  explicit McpButton(Host& host);
  ~McpButton() override;

 private:
  struct Dialog;
  void show(const tools::McpConnection& connection);

  Gtk::Box face_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Label dot_;
  Gtk::Label label_{"MCP"};
  std::unique_ptr<Dialog> dialog_;
  std::unique_ptr<tools::McpEndpointWatch> watch_;
};

}  // namespace vexa
