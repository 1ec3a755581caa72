// `vexa run`: one edit_design script applied to a design file without a window
// or an agent, through the same runner the editor answers agents with.
#pragma once

#include <string>
#include <vector>

namespace vexa {

// vexa run SCRIPT.js INPUT.vexa [-o OUTPUT.vexa] [--screenshots DIR]
// Prints the reply text. On success writes the result (to INPUT in place
// without -o) and returns 0; a failed script returns 1 and writes nothing; a
// malformed command line returns 2.
int runScriptTool(const std::vector<std::string>& args);

}  // namespace vexa
