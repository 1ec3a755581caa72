/*
 * Makes and keeps the bearer token of the MCP endpoint. A stored token is reused when it passes
 * acceptStoredToken; otherwise a fresh random one is written owner-only, so a valid token stays
 * the same across runs.
 */
#include <sys/stat.h>

#include <cctype>
#include <filesystem>

#include "base/files.h"
#include "base/js.h"
#include "base/random.h"
#include "host/mcp_http/mcp_http.h"

namespace vexa::mcp_http {

std::string generateToken() {
  return secureRandomHex(32);
}

std::optional<std::string> acceptStoredToken(std::string_view stored) {
  std::string token = js::trim(stored);
  // Only length and hex digits are checked; upper-case digits and values longer than 32 pass as
  // they are.
  if (token.size() < 32) return std::nullopt;
  for (char c : token)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return token;
}

std::string loadOrCreateToken(const std::string& storeFolder) {
  if (storeFolder.empty()) return generateToken();
  std::string path = (std::filesystem::path(storeFolder) / "mcp-token").string();
  if (auto stored = files::read(path)) {
    if (auto token = acceptStoredToken(*stored)) {
      // A token file others can read is a token others can use: close it.
      struct stat st {};
      // A valid token readable by group or others is kept, but its file is narrowed to 0600; a
      // failed chmod is ignored.
      if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(path.c_str(), 0600);
      return *token;
    }
  }
  // Reached when the file is missing, unreadable or holds no acceptable token; the new token
  // replaces its content.
  std::string token = generateToken();
  (void)files::writeAtomically(path, token, files::Permissions::OwnerOnly);
  return token;
}

}  // namespace vexa::mcp_http
