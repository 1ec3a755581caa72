// Whole-file reads and writes with the operating system's own error texts,
// and the rule that makes a name fit for a file name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// Writes `data` through the given temporary path (created or overwritten),
// flushed and renamed over `path`; for stores whose temporary files have
// names of their own. Missing parent folders are created.
Status writeVia(const std::string& path, const std::string& temporary, std::string_view data);

// The temporary files of `writeAtomically` are named ".<target>.tmp-<pid>-<n>".
// A process killed between writing one and renaming it leaves it behind; these
// remove such files whose process is gone (a temporary of a process that still
// runs may be a write in progress and stays). The next atomic write into a
// folder sweeps it; opening a file sweeps what its own writes left.
// How many were removed.
std::size_t removeStaleTemporaries(const std::string& folder);
std::size_t removeStaleTemporariesOf(const std::string& path);
// The target name and the process of one of our temporary names, or none when
// `name` is not one.
struct TemporaryName {
  std::string target;
  long pid = 0;
};
std::optional<TemporaryName> parseTemporaryName(std::string_view name);

// The system's description of an errno value, e.g. "No such file or directory".
std::string systemError(int error);

// A name made fit for a file name: every run of \ / : * ? " < > | and control
// characters becomes "-", every white-space run one space (JavaScript's \s,
// so no-break and other Unicode spaces too), spaces, full stops and hyphens
// are trimmed at both ends, at most 120 UTF-16 units, never ending in a space
// or a full stop after the cut. `fallback` when nothing is left.
std::string cleanFileName(std::string_view name, std::string_view fallback = {});

}  // namespace vexa::files
