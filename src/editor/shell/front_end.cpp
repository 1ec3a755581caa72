#include "editor/shell/front_end.h"

#include "host/host.h"

namespace vexa {

FrontEnd::FrontEnd(Dispatcher& commands, EventBus& events, std::string userAgent)
    : commands_(commands), events_(events), userAgent_(std::move(userAgent)) {}

void FrontEnd::start() {
  // Listen first, so that a file arriving from now on is not lost between the
  // listener and the hand-over below.
  events_.listen("file:opened", [this](const Value& file) { receive(file); });
  commands_.invoke("log_line", Value::object({{"line", "start " + userAgent_}}));
  appInfo_ = commands_.invoke("app_info").result();
  Reply pending = commands_.invoke("take_pending_file");
  if (pending.ok() && pending.result().isObject()) {
    receive(pending.result());
    // Asked once more after receiving one, which also settles the ready flag.
    commands_.invoke("take_pending_file");
  }
}

void FrontEnd::receive(const Value& file) {
  received_.push_back(file);
  if (fileHandler_) fileHandler_(file);
}

std::string FrontEnd::windowTitle(const std::string& documentName, bool dirty) {
  return documentName + (dirty ? " •" : "") + " — Vexa";
}

}  // namespace vexa
