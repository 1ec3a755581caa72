// The file commands of the front end.
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "base/files.h"
#include "base/js.h"
#include "host/files/files.h"
#include "host/host.h"
#include "host/platform/platform.h"

namespace vexa::files {

namespace fs = std::filesystem;

namespace {

// g_base64_encode returns a newly allocated string, which is freed once it has been copied.
std::string base64(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

// Only tab and bytes 32 to 126 pass, so a header with control or non-ASCII bytes is refused before
// any decoding.
bool visibleAscii(std::string_view s) {
  for (unsigned char c : s)
    if (!(c == '\t' || (c >= 32 && c <= 126))) return false;
  return true;
}

// Percent-decoding to bytes; a "%" without two hex digits stays as it is.
std::string percentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    int hi = -1, lo = -1;
    // Both digits must exist. At i=1 in "a%4", 3 < 3 fails and the "%" is copied as it is. In
    // "%41", hi=4 and lo=1 give byte 65, and i then skips both digits.
    if (s[i] == '%' && i + 2 < s.size()) {
      hi = g_ascii_xdigit_value(s[i + 1]);
      lo = g_ascii_xdigit_value(s[i + 2]);
    }
    if (hi < 0 || lo < 0) {
      out.push_back(s[i]);
      continue;
    }
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// The text a UTF-8 decoder gives for the first bad sequence.
std::optional<std::string> utf8Error(std::string_view s) {
  const gchar* end = nullptr;
  if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), &end)) return std::nullopt;
  // end marks where validation stopped, so the index is a byte offset from the start of the
  // decoded text.
  std::size_t at = static_cast<std::size_t>(end - s.data());
  return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(at);
}

std::string lastComponent(const std::string& path) {
  fs::path p(path);
  std::string name = p.filename().string();
  // A trailing slash leaves filename empty, so "/a/b/" falls back to the parent's name, "b"; an
  // empty path gives "".
  if (name.empty() && p.has_parent_path()) name = p.parent_path().filename().string();
  return name;
}

bool isFileWithin(const std::string& path, double size, double modifiedMsWanted) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  auto bytes = fs::file_size(path, ec);
  // The size must match exactly; fs::is_regular_file and fs::file_size follow links.
  if (ec || static_cast<double>(bytes) != size) return false;
  auto ms = modifiedMs(path);
  if (!ms) return false;
  double diff = static_cast<double>(*ms) - modifiedMsWanted;
  // The time may differ by less than 2000 ms either way. With 10000 wanted, 11500 passes and 12000
  // fails.
  return diff < 2000 && diff > -2000;
}

}  // namespace

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes) {
  Status written = files::writeAtomically(path, bytes);
  if (!written) return written.error();
  return std::nullopt;
}

// The length must be a multiple of 4, and "=" is accepted only in the third or fourth place of the
// last group. Any other character after a "=" fails. For example, "QQ==" gives v = 16,16,0,0, so n
// = 0x410000 and only the byte 0x41 is kept, since pad is 2. Empty text yields empty bytes and no
// error.
Decoded decodeBase64Strict(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  Decoded out;
  if (text.size() % 4 != 0) {
    out.error = "Invalid input length";
    return out;
  }
  out.bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0 || (v[k] = value(c)) < 0) {
        out.error = "Invalid byte " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
                    std::to_string(i + k) + ".";
        // Bytes from earlier groups are cleared, so a failure never returns partial output.
        out.bytes.clear();
        return out;
      }
    }
    std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.bytes.push_back(static_cast<char>((n >> 16) & 0xff));
    if (pad < 2) out.bytes.push_back(static_cast<char>((n >> 8) & 0xff));
    if (pad < 1) out.bytes.push_back(static_cast<char>(n & 0xff));
  }
  return out;
}

std::optional<std::int64_t> modifiedMs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  // Nanoseconds are truncated: 1 s plus 999999999 ns gives 1999.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

std::optional<std::string> findDropped(const DroppedFile& dropped,
                                       const std::vector<std::string>& folders) {
  // A name holding a separator could point outside the searched folders, so it matches nothing.
  if (dropped.name.find('/') != std::string::npos || dropped.name.find('\\') != std::string::npos)
    return std::nullopt;
  // Folders of the near paths come first, then the given folders, in order. Empty and repeated
  // folders are skipped.
  std::vector<std::string> candidates;
  auto add = [&](const std::string& folder) {
    if (folder.empty()) return;
    if (std::find(candidates.begin(), candidates.end(), folder) == candidates.end())
      candidates.push_back(folder);
  };
  for (const auto& path : dropped.near) {
    fs::path p(path);
    if (p.has_parent_path() && !p.parent_path().empty()) add(p.parent_path().string());
  }
  for (const auto& folder : folders) add(folder);
  for (const auto& folder : candidates) {
    std::string direct = (fs::path(folder) / dropped.name).string();
    if (isFileWithin(direct, dropped.size, dropped.modifiedMs)) return direct;
    std::error_code ec;
    // Only direct sub-folders are searched, one level deep; their order is that of
    // directory_iterator, which the standard does not fix.
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (const auto& entry : it) {
      std::error_code dirEc;
      if (!fs::is_directory(entry.path(), dirEc)) continue;
      std::string nested = (entry.path() / dropped.name).string();
      if (isFileWithin(nested, dropped.size, dropped.modifiedMs)) return nested;
    }
  }
  return std::nullopt;
}

void addCommands(Host& host) {
  Dispatcher& c = host.commands();
  // The handlers keep only this pointer, so the host must outlive any call to them.
  Host* h = &host;

  c.add({"read_file",
         {{"path", ArgType::String}, {"remember", ArgType::Boolean, true}},
         Runs::Main,
         [h](const Request& r) -> Reply {
           const std::string& path = r.args["path"].asString();
           std::optional<OpenedFile> file = readOpenedFile(path);
           if (!file) return Value::null();
           // The folder is remembered only after a successful read, and only when remember is
           // true.
           if (r.args["remember"].asBool()) h->prefs().rememberFolderOf(path);
           return file->toValue();
         }});
  c.add({"read_bytes", {{"path", ArgType::String}}, Runs::Main, [](const Request& r) -> Reply {
           auto bytes = files::read(r.args["path"].asString());
           // read_bytes reports the read error as a failure, while read_base64 below answers null.
           if (!bytes) return Reply::failure(bytes.error());
           return Reply::bytes(std::move(*bytes));
         }});
  c.add({"read_base64", {{"path", ArgType::String}}, Runs::Main, [](const Request& r) -> Reply {
           auto bytes = files::read(r.args["path"].asString());
           if (!bytes) return Value::null();
           return Value(base64(*bytes));
         }});
  c.add({"write_text",
         {{"path", ArgType::String},
          {"content", ArgType::String},
          {"remember", ArgType::Boolean, true}},
         Runs::Main,
         [h](const Request& r) -> Reply {
           const std::string& path = r.args["path"].asString();
           if (auto error = writeWholeFile(path, r.args["content"].asString()))
             return Reply::failure(*error);
           if (r.args["remember"].asBool()) h->prefs().rememberFolderOf(path);
           return Value(path);
         }});
  c.add({"write_base64",
         {{"path", ArgType::String}, {"base64", ArgType::String}},
         Runs::Main,
         [](const Request& r) -> Reply {
           // Decoding happens before the write, so bad Base64 leaves the file untouched.
           Decoded decoded = decodeBase64Strict(r.args["base64"].asString());
           if (!decoded.error.empty()) return Reply::failure(decoded.error);
           const std::string& path = r.args["path"].asString();
           if (auto error = writeWholeFile(path, decoded.bytes)) return Reply::failure(*error);
           return Value(path);
         }});
  // With takesBody set, the dispatcher skips its argument checks, so this handler checks the body
  // and header itself.
  Command writeBytes{"write_bytes", {}, Runs::Main, [](const Request& r) -> Reply {
                       if (!r.body)
                         return Reply::failure("write_bytes takes the bytes as the body");
                       auto header = r.headers.find("path");
                       if (header == r.headers.end() || !visibleAscii(header->second))
                         return Reply::failure("write_bytes needs a path header");
                       // The header is percent-decoded and then checked as UTF-8, so
                       // "/tmp/a%20b.txt" writes "/tmp/a b.txt" and that decoded path is returned.
                       std::string decoded = percentDecode(header->second);
                       if (auto bad = utf8Error(decoded)) return Reply::failure(*bad);
                       if (auto error = writeWholeFile(decoded, *r.body))
                         return Reply::failure(*error);
                       return Value(decoded);
                     }};
  writeBytes.takesBody = true;
  c.add(std::move(writeBytes));
  c.add({"rename_file",
         {{"from", ArgType::String}, {"to", ArgType::String}},
         Runs::Main,
         [](const Request& r) -> Reply {
           const std::string& from = r.args["from"].asString();
           const std::string& to = r.args["to"].asString();
           std::error_code ec;
           // An existing target is refused unless both paths resolve to the same file, as when
           // renaming a file to itself. A failed canonical lookup on either side also refuses.
           if (fs::exists(to, ec)) {
             std::error_code a, b;
             fs::path cf = fs::canonical(from, a), ct = fs::canonical(to, b);
             if (a || b || cf != ct) {
               std::string name = lastComponent(to);
               return Reply::failure("a file named " + (name.empty() ? std::string("that") : name) +
                                     " is already in that folder");
             }
           }
           // On failure the errno text is returned.
           if (::rename(from.c_str(), to.c_str()) != 0)
             return Reply::failure(files::systemError(errno));
           return Value::null();
         }});
  c.add({"file_mtime", {{"path", ArgType::String}}, Runs::Main, [](const Request& r) -> Reply {
           auto ms = modifiedMs(r.args["path"].asString());
           if (!ms) return Value::null();
           // Milliseconds go back as a JSON number.
           return Value(static_cast<double>(*ms));
         }});
  c.add({"is_dir", {{"path", ArgType::String}}, Runs::Main, [](const Request& r) -> Reply {
           std::error_code ec;
           // Any error, such as a missing path, answers false.
           return Value(fs::is_directory(r.args["path"].asString(), ec));
         }});
  c.add({"last_dir", {}, Runs::Main, [h](const Request&) -> Reply {
           return Value(h->prefs().lastDir());
         }});
  c.add({"find_dropped",
         {{"name", ArgType::String},
          {"size", ArgType::Number},
          {"modifiedMs", ArgType::Number},
          {"near", ArgType::StringList}},
         Runs::Main,
         [h](const Request& r) -> Reply {
           DroppedFile dropped;
           dropped.name = r.args["name"].asString();
           dropped.size = r.args["size"].asNumber();
           dropped.modifiedMs = r.args["modifiedMs"].asNumber();
           for (const auto& p : r.args["near"].asArray()) dropped.near.push_back(p.asString());
           // findDropped applies the same test; checking here skips building the folder list.
           if (dropped.name.find_first_of("/\\") != std::string::npos) return Value::null();
           // Empty entries in this list are skipped by findDropped.
           std::vector<std::string> folders{h->prefs().lastDir(), platform::desktopFolder(),
                                            platform::documentsFolder(),
                                            platform::downloadsFolder()};
           auto found = findDropped(dropped, folders);
           return found ? Value(*found) : Value::null();
         }});
  c.add({"choose_folder",
         {{"title", ArgType::String, true}, {"prompt", ArgType::String, true}},
         Runs::Worker,
         [](const Request&) -> Reply { return Reply::failure("UNSUPPORTED"); }});
  c.add({"watch_paths",
         {{"key", ArgType::String}, {"paths", ArgType::StringList}, {"folder", ArgType::Boolean}},
         Runs::Main,
         [h](const Request& r) -> Reply {
           std::vector<std::string> paths;
           for (const auto& p : r.args["paths"].asArray()) paths.push_back(p.asString());
           // An empty paths list ends the watch under key.
           if (auto error = watchPaths(h->watches(), h->events(), r.args["key"].asString(), paths,
                                       r.args["folder"].asBool()))
             return Reply::failure(*error);
           return Value::null();
         }});
}

}  // namespace vexa::files
