// The local MCP endpoint: HTTP/1.1 on 127.0.0.1, one path (`/mcp`), one
// request per connection. It checks size limits, Origin, the bearer token and
// the JSON, hands the message to the front end through the bridge as the bridge
// method `mcp`, and writes back the status and body the front end chose.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "base/error.h"
#include "base/value.h"

namespace vexa {

class Host;

namespace mcp_http {

inline constexpr int kFirstPort = 47821;
inline constexpr int kLastPort = 47830;
inline constexpr std::size_t kHeadLimit = 65536;
inline constexpr std::size_t kBodyLimit = 33554432;

// ---------------------------------------------------------------------------
// The token

// 32 bytes from a cryptographically strong source as 64 lower-case hex digits.
std::string generateToken();
// A stored token, trimmed, when it is at least 32 ASCII hexadecimal digits.
std::optional<std::string> acceptStoredToken(std::string_view stored);
// The token of "mcp-token" in `storeFolder` (the home store folder, ~/.vexa),
// or a new one written there, readable only by the user. With no folder ("")
// the new token lives in memory only. Write failures are ignored.
std::string loadOrCreateToken(const std::string& storeFolder);

// ---------------------------------------------------------------------------
// Request rules

// Whether an Origin header value names this computer (127.0.0.1, localhost or
// [::1], over http or https, any port).
bool originAllowed(std::string_view origin);
// Whether an Authorization value is "Bearer " + token; the time taken does not
// depend on where a same-length value differs.
bool bearerMatches(std::string_view authorization, std::string_view token);
// The reason phrase of a status line.
const char* reasonPhrase(int status);

// ---------------------------------------------------------------------------
// The listener

// Asks the front end (the bridge method `mcp`) and gives its answer or a message.
using BridgeCall = std::function<Result<Value>(const Value& params)>;

struct ListenerOptions {
  int firstPort = kFirstPort;
  int lastPort = kLastPort;
  std::string token;
  std::string storeFolder;  // where "mcp-port" is written ("" for nowhere)
  BridgeCall bridge;
  // Called once on the listener's thread, right after binding.
  std::function<void(int port)> onBound;
};

// Binds the first free port of the range and serves each connection on a
// thread of its own. Started once; stopped at exit.
class Listener {
 public:
  Listener() = default;
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Starts the listening thread and returns at once.
  void start(ListenerOptions options);
  // Stops accepting, ends open connections and waits for their threads.
  void stop();
  // Waits until the listener has bound or given up; the port, or nothing.
  std::optional<int> waitForPort(int timeoutMs = 5000);
  // Connections being served now.
  int activeConnections() const;

 private:
  void run();
  void serve(int fd);

  ListenerOptions options_;
  std::thread thread_;
  std::atomic<int> listenFd_{-1};
  std::atomic<bool> stopping_{false};

  mutable std::mutex lock_;  // the fields below
  std::condition_variable changed_;
  bool settled_ = false;  // bound or given up
  std::optional<int> port_;
  std::set<int> open_;  // connection sockets being served
  int active_ = 0;
};

// Start-up: loads or creates the token, starts the listener that fills the
// host's `McpHttp` record and the "mcp-port" file, and asks the front end
// through the host's bridge. Nothing waits for the binding.
std::unique_ptr<Listener> startEndpoint(Host& host);

}  // namespace mcp_http
}  // namespace vexa
