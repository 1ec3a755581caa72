// Private to mcp_http: serving one accepted connection.
#pragma once

#include <string>

#include "host/mcp_http/mcp_http.h"

namespace vexa::mcp_http {

// Reads one request from `fd`, answers it and shuts the sending side down. The
// caller closes the socket.
void serveConnection(int fd, const std::string& token, const BridgeCall& bridge);

}  // namespace vexa::mcp_http
