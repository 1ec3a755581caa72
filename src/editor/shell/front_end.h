// The front end's side of start-up: it listens for files from the host, writes
// its start line to the host log, learns about the installation and takes the
// file that arrived before it was ready. The tabs themselves live in the shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/value.h"

namespace vexa {

class Dispatcher;
class EventBus;

class FrontEnd {
 public:
  FrontEnd(Dispatcher& commands, EventBus& events, std::string userAgent);

  // Runs the start sequence; call once on the main loop.
  void start();

  // What `app_info` answered at start.
  const Value& appInfo() const { return appInfo_; }
  // Files received so far (the pending one first, then "file:opened" events).
  const std::vector<Value>& receivedFiles() const { return received_; }
  // Called for every file that reaches the front end.
  void onFile(std::function<void(const Value& openedFile)> handler) { fileHandler_ = std::move(handler); }

  // "<name> — Vexa", with " •" after the name while dirty.
  static std::string windowTitle(const std::string& documentName, bool dirty);

 private:
  void receive(const Value& file);

  Dispatcher& commands_;
  EventBus& events_;
  std::string userAgent_;
  Value appInfo_;
  std::vector<Value> received_;
  std::function<void(const Value&)> fileHandler_;
};

}  // namespace vexa
