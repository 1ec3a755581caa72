// `vexa convert INPUT OUTPUT`: a .vexa file or a JSON document in, a .vexa file
// (written through the real save path) or the document model as JSON out.
#pragma once

#include <string>
#include <vector>

namespace vexa {

// `args` are INPUT and OUTPUT (a leading "convert" is skipped). Report notes
// and failures go to stderr; 0 on success, 1 when refused, 2 on bad usage.
int runConvertTool(const std::vector<std::string>& args);

}  // namespace vexa
