// The agent guide: the pages the MCP tool `read_guide` hands to agents,
// installed with the program in the "skill" folder of the resource folder.
// The host only reads them.
#pragma once

#include <optional>
#include <string>

namespace vexa {
class Dispatcher;
}

namespace vexa::guide {

// The folder of the pages: "skill" in the resource folder.
std::string guideFolder(const std::string& resourceFolder);
// A page's text by its relative path: every ".." removed, leading "/" removed,
// "SKILL.md" for nothing left. None when it cannot be read or would lead out
// of the folder (an absolute path, a drive letter, a leading backslash, a link
// that points elsewhere).
std::optional<std::string> readPage(const std::string& folder, std::string path);

// Registers `read_guide` (argument `path`; the page text, or null).
void addCommands(Dispatcher& commands, const std::string& resourceFolder);

}  // namespace vexa::guide
