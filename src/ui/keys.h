// The command table writes keys as people read them ("Ctrl+Shift+Z",
// "Ctrl+]", "Shift+Left"); GTK wants its accelerator names.
#pragma once

#include <string>

namespace vexa {

// "Ctrl+Shift+Z" → "<Control><Shift>z"; "Ctrl+]" → "<Control>bracketright".
std::string accelerator(const std::string& key);

}  // namespace vexa
