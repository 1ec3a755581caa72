// `vexa lint`: the design checks from the command line, so that a design
// system can be enforced in CI like a code linter.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vexa {

// vexa lint INPUT.vexa [--format text|json] [--level error|warning|info] [--fix]
// Prints the findings at or above the level (default warning); returns 0 when
// there is none, 1 when there is, 2 when the file cannot be read or the
// command line is wrong. --fix applies the automatic fixes and writes the file
// (atomically) before reporting what is left.
int runLintTool(const std::vector<std::string>& args, std::FILE* out = stdout,
                std::FILE* err = stderr);

}  // namespace vexa
