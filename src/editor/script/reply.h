// The reply text of a run. Private to the script module.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editor/script/run_state.h"

namespace vexa::script {

// The label, the created layers, the change lines, what was printed, the
// condensed warnings and the exported files, a line each, joined by "\n".
// `exported` holds (id as given, path written or "" when none).
std::string replyText(RunState& run, const std::string& label,
                      const std::vector<std::pair<std::string, std::string>>& exported);

}  // namespace vexa::script
