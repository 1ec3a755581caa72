// `vexa --mcp-stdio`: MCP over standard input and output for clients that can
// only start a program. Each input line goes to the running editor's MCP
// endpoint as one HTTP request; each answer comes back as one output line.
#pragma once

#include <cstdio>
#include <string>

namespace vexa {

// Relays until standard input ends or output fails; the exit code.
int runStdioRelay();
// The same over any streams (for tests).
int runStdioRelay(std::FILE* in, std::FILE* out);

}  // namespace vexa
