/*
 * Loads a file the editor was asked to open as a path and content, choosing by lower-cased
 * extension. A .fig file is only checked to be a regular file and carries no content. A .vexa file
 * is read as bytes and handed on base64-encoded. Any other file is kept only if it is valid UTF-8.
 * fileArgument picks the first command-line argument ending in .vexa or .fig.
 */
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "base/files.h"
#include "base/js.h"
#include "host/host.h"

namespace vexa {

namespace {

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // Drops the leading dot before lower-casing; e.g. "a.Fig" gives "fig".
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Value OpenedFile::toValue() const {
  return Value::object({{"path", path}, {"content", content}});
}

std::optional<OpenedFile> readOpenedFile(const std::string& path) {
  std::string ext = lowerExtension(path);
  if (ext == "fig") {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return OpenedFile{path, ""};
  }
  auto bytes = files::read(path);
  if (!bytes) return std::nullopt;
  if (ext == "vexa") {
    // What a write of this file killed half-way left beside it goes now.
    files::removeStaleTemporariesOf(path);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size());
    OpenedFile file{path, encoded};
    g_free(encoded);
    return file;
  }
  if (!js::isValidUtf8(*bytes)) return std::nullopt;
  return OpenedFile{path, std::move(*bytes)};
}

std::optional<std::string> fileArgument(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (endsWith(arg, ".vexa") || endsWith(arg, ".fig")) return arg;
  return std::nullopt;
}

}  // namespace vexa
