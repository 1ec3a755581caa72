// The `vexafile` scheme: the web view's requests for local files.
#include <glib.h>

#include "base/js.h"
#include "host/files/files.h"

namespace vexa::files {

// The extension is whatever follows the last dot, lowercased, so "a.PNG" gives image/png. A path
// with no dot, or an unknown extension, gives application/octet-stream.
std::string localFileContentType(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::string ext = dot == std::string_view::npos ? std::string() : js::lower(path.substr(dot + 1));
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"png", "image/png"},     {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},     {"webp", "image/webp"},      {"avif", "image/avif"},
      {"svg", "image/svg+xml"}, {"mp4", "video/mp4"},        {"webm", "video/webm"},
      {"ttf", "font/ttf"},      {"otf", "font/otf"},         {"woff", "font/woff"},
      {"woff2", "font/woff2"},  {"json", "application/json"}};
  for (auto [e, type] : kTypes)
    if (ext == e) return std::string(type);
  return "application/octet-stream";
}

SchemeAnswer answerLocalFile(std::string_view addressPath) {
  std::string raw(addressPath);
  // If unescaping fails, or its result is not valid UTF-8, path stays empty and the default 404
  // answer is returned.
  char* decoded = g_uri_unescape_string(raw.c_str(), nullptr);
  std::string path;
  if (decoded && g_utf8_validate(decoded, -1, nullptr)) path = decoded;
  g_free(decoded);
  // A drive path written after a leading slash ("/C:/…") loses the slash.
  if (path.size() > 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  SchemeAnswer answer;
  gchar* contents = nullptr;
  gsize length = 0;
  // The whole file is read into memory, and any read failure answers 404 with an empty body.
  if (path.empty() || !g_file_get_contents(path.c_str(), &contents, &length, nullptr))
    return answer;
  answer.status = 200;
  answer.body.assign(contents, length);
  g_free(contents);
  answer.headers = {{"Access-Control-Allow-Origin", "*"},
                    {"Content-Type", localFileContentType(path)}};
  return answer;
}

}  // namespace vexa::files
