// What the tests that run the command-line tools over designs share.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vexa::tool_tests {

inline std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a command-line tool with its standard output kept away from the log.
inline int quietly(int (*tool)(const std::vector<std::string>&),
                   const std::vector<std::string>& args) {
  std::fflush(stdout);
  int saved = dup(1);
  FILE* sink = std::fopen("/dev/null", "w");
  dup2(fileno(sink), 1);
  int rc = tool(args);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(sink);
  return rc;
}

}  // namespace vexa::tool_tests
