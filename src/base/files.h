// Whole-file reads and writes with the operating system's own error texts.
#pragma once

#include <string>

#include "base/error.h"

namespace vexa::files {

// The whole file as bytes; the failure is the system's error text.
Result<std::string> read(const std::string& path);

// Who may read a written file: the usual permissions (those of the file it
// replaces, else the umask's), or the owner alone (secrets such as tokens).
enum class Permissions { Usual, OwnerOnly };

// Writes `data` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so that a reader sees the old file or the new one,
// never half of one. Missing parent folders are created. On failure the target
// is untouched and the temporary file removed. With OwnerOnly the file is
// never readable by others, not even for a moment.
Status writeAtomically(const std::string& path, std::string_view data,
                       Permissions permissions = Permissions::Usual);

// The system's description of an errno value, e.g. "No such file or directory".
std::string systemError(int error);

}  // namespace vexa::files
