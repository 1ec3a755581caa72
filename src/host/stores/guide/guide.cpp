/*
 * Serves read-only guide pages from the "skill" folder in the resource folder. readPage cleans the
 * requested path and resolves it against the resolved folder. It accepts only a regular file that
 * lies strictly inside that folder. addCommands binds this to the read_guide command, which
 * answers null for any page refused or unreadable.
 */
#include "host/stores/guide/guide.h"

#include <cctype>
#include <filesystem>

#include "base/files.h"
#include "host/host.h"

namespace vexa::guide {

namespace fs = std::filesystem;

std::string guideFolder(const std::string& resourceFolder) {
  if (resourceFolder.empty()) return {};
  return (fs::path(resourceFolder) / "skill").string();
}

std::optional<std::string> readPage(const std::string& folder, std::string path) {
  if (folder.empty()) return std::nullopt;
  // The search restarts after each erase, so pieces rebuilt by an erase go too: "a/..../b" becomes
  // "a/../b" and then "a//b".
  for (std::size_t at; (at = path.find("..")) != std::string::npos;) path.erase(at, 2);
  std::size_t start = path.find_first_not_of('/');
  path = start == std::string::npos ? std::string() : path.substr(start);
  if (path.empty()) path = "SKILL.md";
  // What the platform would still take as absolute stays out.
  if (path[0] == '\\' ||
      (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'))
    return std::nullopt;
  std::error_code ec;
  fs::path root = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  // weakly_canonical follows symlinks in the parts that exist, so a link inside the folder that
  // points elsewhere gives a page outside root, which the next check refuses.
  fs::path page = fs::weakly_canonical(root / path, ec);
  if (ec) return std::nullopt;
  // Compares path elements: root must be a whole prefix of page, and page must have at least one
  // element more, which refuses the folder itself. For root /r/skill, /r/skill/SKILL.md passes and
  // /r/skillx/a fails, because "skillx" is not "skill".
  auto [rootEnd, pageAt] = std::mismatch(root.begin(), root.end(), page.begin(), page.end());
  if (rootEnd != root.end() || pageAt == page.end()) return std::nullopt;
  if (!fs::is_regular_file(page, ec)) return std::nullopt;
  auto text = files::read(page.string());
  if (!text) return std::nullopt;
  return text.value();
}

void addCommands(Dispatcher& commands, const std::string& resourceFolder) {
  std::string folder = guideFolder(resourceFolder);
  commands.add({"read_guide",
                {{"path", ArgType::String, true}},
                Runs::Main,
                [folder](const Request& r) -> Reply {
                  auto page = readPage(folder, r.args["path"].asString());
                  // A missing or refused page is a null answer, not a command failure.
                  if (!page) return Value::null();
                  return Value(*page);
                }});
}

}  // namespace vexa::guide
