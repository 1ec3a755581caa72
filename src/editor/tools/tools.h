// The front end's agent tools: the bridge methods it answers for the host, and
// the MCP server behind the bridge method `mcp` (JSON-RPC validation, version
// negotiation, the tools and prompts, `tools/call`). Other tools register their
// bridge methods here by name (`get_workspace`, `execute`, `set_theme`,
// `get_code`, `save`, `read_guide`); until one is registered, calling it fails
// with "Unknown bridge method: <name>", which the MCP tool turns into a tool
// error.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/value.h"

namespace vexa::tools {

// ---------------------------------------------------------------------------
// Bridge methods

// How a bridge method ends: its result, or the message of its failure. Called
// exactly once, on the main loop, now or later (a method may wait for a queue).
using Done = std::function<void(Result<Value>)>;
// A bridge method: runs with its params and ends through `done`. Throwing
// `vexa::Error` (or any std::exception) before calling `done` fails it.
using BridgeMethod = std::function<void(const Value& params, Done done)>;
// The same for a method that answers at once.
using ImmediateMethod = std::function<Value(const Value& params)>;

class AgentVersionTimer;
using Schedule = std::function<std::function<void()>(int ms, std::function<void()> task)>;

// The front end's bridge methods by name: `ping` and `mcp` are built in.
class BridgeMethods {
 public:
  // `agentVersions`: where the agent-version timer schedules (the main loop
  // unless told otherwise).
  explicit BridgeMethods(Schedule agentVersions = nullptr);
  ~BridgeMethods();
  BridgeMethods(const BridgeMethods&) = delete;
  BridgeMethods& operator=(const BridgeMethods&) = delete;

  void add(std::string name, BridgeMethod method);
  void addImmediate(std::string name, ImmediateMethod method);
  bool has(const std::string& name) const;

  // Runs `method`; `done` gets one outcome. An unknown name fails with
  // "Unknown bridge method: <name>". After every `execute` that returned a run
  // record, the agent-version timer restarts for the edited document.
  void run(const std::string& method, const Value& params, Done done);

  AgentVersionTimer& agentVersions() { return *agentVersions_; }

 private:
  std::map<std::string, BridgeMethod, std::less<>> methods_;
  std::unique_ptr<AgentVersionTimer> agentVersions_;
};

// ---------------------------------------------------------------------------
// The MCP server

inline constexpr const char* kServerName = "vexa";
inline constexpr const char* kServerVersion = "0.1.0";
inline constexpr const char* kCurrentProtocolVersion = "2026-07-28";

// The reply envelope of the bridge method `mcp`: the HTTP status for the host
// to send, and the JSON-RPC response (null for none).
struct McpReply {
  int status = 200;
  Value body;
  Value toValue() const;
};

// Answers one JSON-RPC message that came with `headers` (lower-case header
// name to value: "mcp-protocol-version", "mcp-method", "mcp-name"). Tools run
// through `methods`; `done` gets the reply once, on the main loop.
void answerMcp(BridgeMethods& methods, const Value& message, const Value& headers,
               std::function<void(McpReply)> done);

// What "tools/list" and "prompts/list" list, and what `initialize` says.
Value toolEntries();
Value promptEntries();
const char* serverInstructions();

// ---------------------------------------------------------------------------
// Timers

// Runs `task` after `ms` on the main loop; the returned function cancels it
// (harmless once the task ran). Tests put a clock of their own in its place.
// (`Schedule`, declared with the bridge methods.)
// The GLib main loop's timers.
Schedule mainLoopSchedule();

// ---------------------------------------------------------------------------
// Agent versions

// After an agent's edit, a version of the edited document is recorded once the
// agent has paused for 30 seconds, labelled "MCP agent". An edit of another
// document records the pending version at once and starts over for the new one.
class AgentVersionTimer {
 public:
  using Record = std::function<void(const std::string& document, const std::string& agent)>;
  using Schedule = tools::Schedule;

  static constexpr int kDelayMs = 30000;
  static constexpr const char* kAgentLabel = "MCP agent";

  // Schedules on the GLib main loop unless told otherwise.
  explicit AgentVersionTimer(Schedule schedule = nullptr, int delayMs = kDelayMs);
  ~AgentVersionTimer();

  // Where versions go (the version history); nothing is recorded until set.
  void setRecorder(Record record) { record_ = std::move(record); }
  // An agent edit of `document` (its uri, or "" for the active tab) finished.
  void executed(const std::string& document);
  // The document whose version is pending, if any.
  std::optional<std::string> pending() const { return pending_; }

 private:
  void fire();
  Schedule schedule_;
  int delayMs_;
  Record record_;
  std::optional<std::string> pending_;
  std::function<void()> cancel_;
};

// ---------------------------------------------------------------------------
// The MCP connection dialog's texts

// What the connection dialog shows and copies, from `app_info`'s answer.
struct McpConnection {
  bool running = false;             // an endpoint is known
  std::string url;                  // its address, or the default one with "/mcp"
  std::string token;                // the whole token, or "<token>"
  std::string maskedToken;          // first 4, "…", last 4 (the placeholder as it is)
  std::string status;               // "Listening on … · v…" or the not-running text
  std::string claudeCodeCommand;    // with the whole token (copied)
  std::string claudeCodeShown;      // with the masked token (shown)
  std::string claudeDesktopConfig;  // JSON, two-space indent, whole token
  std::string claudeDesktopShown;
  std::string httpConfig;
  std::string httpShown;
};
McpConnection mcpConnection(const Value& appInfo);

// Learns whether the endpoint runs: asks `app_info` at start and, while its
// `mcp` is null, again every 500 ms, at most 20 times. `changed` hears each
// answer that differs from the last.
class McpEndpointWatch {
 public:
  static constexpr int kIntervalMs = 500;
  static constexpr int kMaxRetries = 20;

  McpEndpointWatch(std::function<Value()> appInfo,
                   std::function<void(const McpConnection&)> changed, Schedule schedule = nullptr);
  ~McpEndpointWatch();
  McpEndpointWatch(const McpEndpointWatch&) = delete;
  McpEndpointWatch& operator=(const McpEndpointWatch&) = delete;

  void start();
  const McpConnection& connection() const { return connection_; }
  int asked() const { return asked_; }

 private:
  void ask();
  std::function<Value()> appInfo_;
  std::function<void(const McpConnection&)> changed_;
  Schedule schedule_;
  std::function<void()> cancel_;
  McpConnection connection_;
  std::string lastInfo_;
  int asked_ = 0;
};

}  // namespace vexa::tools
