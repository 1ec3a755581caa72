/*
 * Sets up the local MCP endpoint for the host. The token comes from the home store folder. Each
 * request goes to the front end as the bridge method "mcp". Once the port is bound, the URL and
 * token are published in the host's MCP address. The function returns without waiting for binding.
 */
#include "host/bridge/bridge.h"
#include "host/host.h"
#include "host/mcp_http/mcp_http.h"

namespace vexa::mcp_http {

std::unique_ptr<Listener> startEndpoint(Host& host) {
  ListenerOptions options;
  options.token = loadOrCreateToken(host.folders().home);
  options.storeFolder = host.folders().home;
  // Both lambdas hold the host by reference and run on the listener's threads, so the host must
  // outlive the returned listener.
  options.bridge = [&host](const Value& params) {
    return bridge::request(host.bridge(), host.events(), "mcp", params);
  };
  // The token is copied into the capture because `options` is moved into the listener before
  // onBound ever runs.
  options.onBound = [&host, token = options.token](int port) {
    host.mcp().address.set(McpAddress{"http://127.0.0.1:" + std::to_string(port) + "/mcp", token});
  };
  auto listener = std::make_unique<Listener>();
  listener->start(std::move(options));
  return listener;
}

}  // namespace vexa::mcp_http
