// Assets (names from content hashes, media types, data URLs) and the small disk
// and path helpers the file session needs.
#include <glib.h>
#include <glib/gstdio.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "base/files.h"
#include "base/js.h"
#include "document/vexa_file/file_internal.h"
#include "document/vexa_file/vexa_file.h"

namespace vexa::file {

namespace {

// ASCII-only lower-casing; other bytes are unchanged and the locale is not consulted.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  std::string hex = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return hex;
}

// The same bytes with the same extension always give the same name, made from the first 12 hex
// digits of the hash. The extension is lower-cased and "jpeg" becomes "jpg", so "JPEG" yields
// "assets/<12 hex>.jpg".
std::string assetNameFor(std::string_view bytes, std::string_view extension) {
  std::string ext = lowerAscii(extension);
  if (ext == "jpeg") ext = "jpg";
  return "assets/" + sha256Hex(bytes).substr(0, 12) + "." + ext;
}

// Requires "assets/", exactly 12 lower-case hex digits, a dot, and at least one a-z/0-9 character.
// The size check of 14 covers 12 + "." + 1. "assets/0123456789ab.png" passes, while ".PNG" or an
// upper-case digest fails.
bool isAssetName(std::string_view name) {
  if (!name.starts_with("assets/")) return false;
  name.remove_prefix(7);
  if (name.size() < 14) return false;
  for (std::size_t i = 0; i < 12; ++i) {
    char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  if (name[12] != '.') return false;
  for (char c : name.substr(13))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string mediaTypeForExtension(std::string_view extension) {
  std::string ext = lowerAscii(extension);
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  if (ext == "gif") return "image/gif";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "json") return "application/json";
  if (ext == "lottie") return "application/zip";
  return "application/octet-stream";
}

// Unknown types fall back to the subtype up to its first character outside a-z/0-9. "image/avif"
// gives "avif", "image/x-icon" gives "x", and a result that would be empty becomes "bin".
std::string extensionForMediaType(std::string_view mediaType) {
  std::string type = lowerAscii(mediaType);
  if (type == "image/png") return "png";
  if (type == "image/jpeg") return "jpg";
  if (type == "image/webp") return "webp";
  if (type == "image/gif") return "gif";
  if (type == "image/svg+xml") return "svg";
  if (type == "application/json") return "json";
  if (type == "application/zip") return "lottie";
  // Otherwise the subtype, kept to the characters an asset name allows.
  std::size_t slash = type.find('/');
  std::string sub = slash == std::string::npos ? type : type.substr(slash + 1);
  std::string ext;
  for (char c : sub) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      ext.push_back(c);
    else
      break;
  }
  return ext.empty() ? "bin" : ext;
}

// Needs a case-insensitive "data:" prefix and a comma. The media type is the metadata up to its
// first ';', so parameters are dropped, and it defaults to "text/plain". A trailing ";base64" (any
// case) selects fromBase64; otherwise the payload is percent-decoded. A decoding failure yields
// nullopt.
std::optional<DataUrl> decodeDataUrl(std::string_view url) {
  if (url.size() < 5 || lowerAscii(url.substr(0, 5)) != "data:") return std::nullopt;
  std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view meta = url.substr(5, comma - 5);
  std::string_view payload = url.substr(comma + 1);
  bool base64 = false;
  if (meta.size() >= 7 && lowerAscii(meta.substr(meta.size() - 7)) == ";base64") {
    base64 = true;
    meta.remove_suffix(7);
  }
  DataUrl out;
  std::size_t semi = meta.find(';');
  out.mediaType = std::string(meta.substr(0, semi));
  if (out.mediaType.empty()) out.mediaType = "text/plain";
  if (base64) {
    auto bytes = fromBase64(payload);
    if (!bytes) return std::nullopt;
    out.bytes = std::move(bytes).value();
  } else {
    std::string s(payload);
    char* decoded = g_uri_unescape_string(s.c_str(), nullptr);
    if (!decoded) return std::nullopt;
    out.bytes = decoded;
    g_free(decoded);
  }
  return out;
}

// The first add of a name wins, and both its bytes and its added time are kept.
void AssetStore::add(const std::string& name, std::string bytes, Clock::time_point added) {
  auto it = entries_.find(name);
  if (it != entries_.end()) return;  // same name, same bytes: keep the first time
  entries_.emplace(name, Entry{std::move(bytes), added});
}

const std::string* AssetStore::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second.bytes;
}

// Erases entries that are neither in `referenced` nor younger than 60 seconds. A recently added
// but unreferenced asset survives until a later tidy.
void AssetStore::tidy(const std::vector<std::string>& referenced, Clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    bool used = std::find(referenced.begin(), referenced.end(), it->first) != referenced.end();
    if (!used && now - it->second.added > std::chrono::seconds(60))
      it = entries_.erase(it);
    else
      ++it;
  }
}

// Each 98304-byte slice is a multiple of 3, so every slice but the last encodes without padding
// and the joined text equals one whole encoding. The reserve is 4·ceil(n/3): for 10 bytes,
// (12/3)·4 = 16.
std::string toBase64(std::string_view bytes) {
  // In slices, so one huge asset does not need one huge intermediate buffer.
  constexpr std::size_t kSlice = 32768 * 3;  // a multiple of 3 keeps slices joinable
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
    std::string_view piece = bytes.substr(at, kSlice);
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(piece.data()), piece.size());
    out += text;
    g_free(text);
  }
  return out;
}

// Whitespace is skipped, and any other character outside the Base64 alphabet fails with an error.
// Text that is empty after cleaning decodes to an empty string. Where '=' padding may appear is
// left to g_base64_decode.
Result<std::string> fromBase64(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/' || c == '=';
    if (!ok) return fail("The file content is not valid Base64.");
    clean.push_back(c);
  }
  if (clean.empty()) return std::string();
  gsize length = 0;
  guchar* bytes = g_base64_decode(clean.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

Status writeFileAtomically(const std::string& path, std::string_view bytes) {
  Status written = files::writeAtomically(path, bytes);
  if (!written) return fail("Could not write " + path + ": " + written.error());
  return done();
}

// Reads the whole file into memory. The message comes from the GError when one is set, and the
// GError is freed before returning.
Result<std::string> LocalFileAccess::readBytes(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    std::string message = error ? error->message : "Could not read " + path;
    if (error) g_error_free(error);
    return fail(message);
  }
  std::string out(contents, length);
  g_free(contents);
  return out;
}

Status LocalFileAccess::writeBytes(const std::string& path, std::string_view bytes) {
  return writeFileAtomically(path, bytes);
}

// G_FILE_TEST_EXISTS is true for any existing path, directories included.
bool LocalFileAccess::exists(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

// Returns one LocalFileAccess shared by every caller as a function-local static.
FileAccess& localFiles() {
  static LocalFileAccess files;
  return files;
}

}  // namespace vexa::file
