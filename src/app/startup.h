#pragma once

#include <string>
#include <vector>

namespace vexa {

enum class EditorMode { Window, Headless };

// Starts the editor in the given mode and runs it until it quits; the exit code.
// `fileArgs` are the arguments that may name a file; `allArgs` is the full list
// handed to a running instance by a second launch.
int runEditor(EditorMode mode, const char* argv0, const std::vector<std::string>& fileArgs,
              const std::vector<std::string>& allArgs);

}  // namespace vexa
