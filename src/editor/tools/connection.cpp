/*
 * Turns an `app_info` answer into the MCP connection dialog's texts, and keeps asking until an
 * endpoint shows up. mcpConnection treats the endpoint as running only when `mcp.url` and
 * `mcp.token` are both strings; otherwise it fills in the default URL and the token placeholder.
 * Each snippet is built twice: with the whole token for copying, and with the masked one for
 * showing. McpEndpointWatch calls `appInfo_` on start. It rebuilds its connection and calls
 * `changed_` only when the answer's JSON text differs from the last one, and it reschedules itself
 * while nothing runs.
 */
#include "editor/tools/tools.h"

namespace vexa::tools {

namespace {

constexpr const char* kDefaultUrl = "http://127.0.0.1:47821/mcp";
constexpr const char* kTokenPlaceholder = "<token>";
constexpr const char* kDefaultExe = "/Applications/Vexa.app/Contents/MacOS/vexa";

std::string mask(const std::string& token) {
  // Tokens of eight characters or fewer come back whole; a ten-character "abcdefghij" becomes
  // "abcd…ghij".
  if (token.size() <= 8) return token;
  return token.substr(0, 4) + "…" + token.substr(token.size() - 4);
}

std::string claudeCode(const std::string& url, const std::string& token) {
  return "claude mcp add --transport http vexa " + url + " --header \"Authorization: Bearer " +
         token + "\"";
}

std::string desktopConfig(const std::string& exe, const std::string& token) {
  return toJson(
      Value::object(
          {{"mcpServers",
            Value::object(
                {{"vexa", Value::object({{"command", exe},
                                         {"args", Value::array({"--mcp-stdio"})},
                                         {"env", Value::object({{"VEXA_TOKEN", token}})}})}})}}),
      2);
}

std::string httpConfig(const std::string& url, const std::string& token) {
  return toJson(
      Value::object(
          {{"mcpServers",
            Value::object(
                {{"vexa", Value::object({{"type", "http"},
                                         {"url", url},
                                         {"headers", Value::object({{"Authorization",
                                                                     "Bearer " + token}})}})}})}}),
      2);
}

}  // namespace

McpConnection mcpConnection(const Value& appInfo) {
  McpConnection c;
  const Value& mcp = appInfo["mcp"];
  c.running = mcp["url"].isString() && mcp["token"].isString();
  c.url = c.running ? mcp["url"].asString() : kDefaultUrl;
  c.token = c.running ? mcp["token"].asString() : kTokenPlaceholder;
  // The placeholder is shown as it is rather than masked.
  c.maskedToken = c.running ? mask(c.token) : c.token;
  c.status = c.running ? "Listening on " + c.url + " · v" + appInfo["version"].asString()
                       : "The MCP endpoint runs in the Vexa desktop app.";
  std::string exe = appInfo["exe"].asString();
  // An empty `exe` falls back to the default app path.
  if (exe.empty()) exe = kDefaultExe;
  c.claudeCodeCommand = claudeCode(c.url, c.token);
  c.claudeCodeShown = claudeCode(c.url, c.maskedToken);
  c.claudeDesktopConfig = desktopConfig(exe, c.token);
  c.claudeDesktopShown = desktopConfig(exe, c.maskedToken);
  c.httpConfig = httpConfig(c.url, c.token);
  c.httpShown = httpConfig(c.url, c.maskedToken);
  return c;
}

McpEndpointWatch::McpEndpointWatch(std::function<Value()> appInfo,
                                   std::function<void(const McpConnection&)> changed,
                                   Schedule schedule)
    : appInfo_(std::move(appInfo)),
      changed_(std::move(changed)),
      schedule_(schedule ? std::move(schedule) : mainLoopSchedule()),
      connection_(mcpConnection(Value::object({}))) {}

McpEndpointWatch::~McpEndpointWatch() {
  // Cancels a pending ask, because its task calls back into this object.
  if (cancel_) cancel_();
}

void McpEndpointWatch::start() {
  // Only the first call asks; later calls leave the running cycle alone.
  if (asked_ == 0) ask();
}

void McpEndpointWatch::ask() {
  // This run is the scheduled task itself, so its cancel function is dropped before a new one may
  // be stored.
  cancel_ = nullptr;
  ++asked_;
  Value info = appInfo_();
  std::string text = toJson(info);
  if (text != lastInfo_) {
    lastInfo_ = text;
    connection_ = mcpConnection(info);
    if (changed_) changed_(connection_);
  }
  // Asks 1 through 20 each reschedule while nothing runs, so at most 21 asks happen in all; once
  // an endpoint runs, asking stops.
  if (!connection_.running && asked_ <= kMaxRetries)
    cancel_ = schedule_(kIntervalMs, [this] { ask(); });
}

}  // namespace vexa::tools
