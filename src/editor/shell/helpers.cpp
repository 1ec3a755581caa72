// Small rules of the shell that are plain functions of their input.
#include <glib.h>

#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/shell/shell.h"
#include "editor/shell/shell_internal.h"

namespace vexa {

namespace {

// Plain helpers for the shell: a content signature for file bytes, window titles, splitting paths
// and names, document URIs, zoom clamping and fit-to-view, plus URI escaping and Base64 coding
// built on GLib. The GLib wrappers copy each returned buffer into a std::string and then release
// it with g_free. Extension checks compare ASCII letters without regard to case through
// endsWithNoCase, which endsWithIgnoringCase exposes to the shell namespace.
std::string base36(std::uint32_t n) {
  if (n == 0) return "0";
  std::string out;
  while (n > 0) {
    out.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
    n /= 36;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return g_ascii_strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(),
                             suffix.size()) == 0;
}

}  // namespace

// Two independent 32-bit running hashes over the bytes, written in base 36 after the byte count,
// so equal signatures need equal lengths and equal hashes; for example, a 3-byte input gives "3:"
// followed by both hashes.
std::string fileSignature(std::string_view bytes) {
  std::uint32_t a = 0x811C9DC5u;
  std::uint32_t b = 0x9E3779B9u;
  for (unsigned char byte : bytes) {
    a = (a ^ byte) * 16777619u;
    b = ((b + byte) * 0x85EBCA6Bu) ^ (b >> 13);
  }
  return std::to_string(bytes.size()) + ":" + base36(a) + base36(b);
}

std::string windowTitle(const std::string& documentName, bool dirty) {
  return documentName + (dirty ? " •" : "") + " — Vexa";
}

std::string fileNameOf(std::string_view path) {
  // Both forward slashes and backslashes count as separators; a path without either is returned
  // whole.
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string documentNameOf(std::string_view path) {
  std::string name = fileNameOf(path);
  // Only a trailing .vexa is stripped, in any case: "Plan.VEXA" gives "Plan", while "Plan.zeph"
  // stays as it is.
  if (endsWithNoCase(name, ".vexa")) name.resize(name.size() - 5);
  return name;
}

std::string documentUri(const Tab& tab) {
  // A tab without a file gets a URI built from its escaped id.
  if (!tab.filePath) return "vexa://tab/" + shell::encodeUriComponent(tab.id);
  std::string uri = "file://";
  const std::string& path = *tab.filePath;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    uri += shell::encodeUriComponent(path.substr(start, slash - start));
    if (slash == std::string::npos) break;
    uri += '/';
    start = slash + 1;
  }
  return uri;
}

double clampZoom(double zoom) {
  // NaN and infinities become a zoom of 1.
  if (!std::isfinite(zoom)) return 1;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

View fitView(double x, double y, double width, double height, double viewportWidth,
             double viewportHeight) {
  View view;
  if (width <= 0 || height <= 0 || viewportWidth <= 0 || viewportHeight <= 0) {
    // For empty content or an empty viewport the zoom stays at its default, and the pan puts the
    // point (x, y) at the viewport's centre.
    view.pan = {viewportWidth / 2 - x, viewportHeight / 2 - y};
    return view;
  }
  // A margin around the content, and never larger than life on first sight.
  double margin = std::min(64.0, std::min(viewportWidth, viewportHeight) * 0.08);
  double zoom =
      std::min((viewportWidth - 2 * margin) / width, (viewportHeight - 2 * margin) / height);
  view.zoom = clampZoom(std::min(zoom, 1.0));
  view.pan = {viewportWidth / 2 - (x + width / 2) * view.zoom,
              viewportHeight / 2 - (y + height / 2) * view.zoom};
  return view;
}

namespace shell {

std::string encodeUriComponent(std::string_view text) {
  // Apart from GLib's unreserved characters, only !*'() stay unescaped; FALSE means non-ASCII
  // UTF-8 bytes are escaped as well.
  char* escaped = g_uri_escape_string(std::string(text).c_str(), "!*'()", FALSE);
  std::string out = escaped ? escaped : "";
  g_free(escaped);
  return out;
}

std::optional<std::string> decodeUriComponent(std::string_view text) {
  char* raw = g_uri_unescape_string(std::string(text).c_str(), nullptr);
  if (!raw) return std::nullopt;
  std::string out = raw;
  g_free(raw);
  // Escapes that decode to invalid UTF-8 are rejected, not passed on.
  if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return std::nullopt;
  return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  // GLib's decoder skips characters outside the alphabet; a text that is not
  // Base64 at all would decode to noise, so the alphabet is checked first.
  for (char c : text)
    if (!(g_ascii_isalnum(c) || c == '+' || c == '/' || c == '=' || c == '\n' || c == '\r'))
      return std::nullopt;
  gsize length = 0;
  guchar* data = g_base64_decode(std::string(text).c_str(), &length);
  std::string out(reinterpret_cast<const char*>(data), length);
  g_free(data);
  return out;
}

std::string encodeBase64(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return endsWithNoCase(text, suffix);
}

std::string folderOf(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return "";
  // A path whose only slash is its first character keeps that slash: "/file" gives "/", "dir/file"
  // gives "dir", and "file" gives "".
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace shell

}  // namespace vexa
