// Private to the tools module: running one of the six tools for "tools/call".
#pragma once

#include <functional>
#include <string>

#include "editor/tools/tools.h"

namespace vexa::tools {

// Runs the tool `name` (one of the six) with `args` through its bridge method
// and hands its MCP result (`content`, and `isError` where it applies) to
// `done`. A failing tool gives a result flagged as an error, never a failure.
void callTool(BridgeMethods& methods, const std::string& name, const Value& args,
              std::function<void(Value result)> done);

}  // namespace vexa::tools
