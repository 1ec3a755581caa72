// The history commands of the host.
#include "host/stores/history/history.h"

#include <glib.h>

#include <cerrno>
#include <filesystem>

#include "base/files.h"
#include "base/value.h"
#include "host/files/files.h"
#include "host/host.h"

namespace vexa::history {

namespace fs = std::filesystem;

namespace {

// Plain ASCII ranges, unaffected by locale; uppercase letters are refused.
bool isDigitOrLower(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}
// Only lowercase hex, so a blob name with uppercase digits is refused.
bool isLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string base64(std::string_view bytes) {
  // GLib allocates the encoded text; it is copied into the string and then released with g_free.
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

// The system's text for a folder that cannot be determined.
std::string noFolder() {
  return files::systemError(ENOENT);
}

// Recursive byte count: symlinks are neither followed nor counted, and a folder that cannot be
// opened, or an entry whose type or size cannot be read, adds zero instead of failing.
double sizeBelow(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  double total = 0;
  for (const fs::directory_entry& entry : it) {
    std::error_code kind;
    // The same error_code serves both type checks; a check that fails reads as false, so that
    // entry is skipped.
    if (entry.is_symlink(kind)) continue;
    if (entry.is_directory(kind)) {
      total += sizeBelow(entry.path());
    } else if (entry.is_regular_file(kind)) {
      std::error_code size;
      auto bytes = entry.file_size(size);
      if (!size) total += static_cast<double>(bytes);
    }
  }
  return total;
}

}  // namespace

std::optional<std::string> checkDocumentId(std::string_view id) {
  // The length is checked first, and && keeps ok false once it fails, so "abc12345" passes while
  // "abc1234" and "ABC12345" fail. Because an id can hold no '/' or '.', it always names one
  // folder directly under root.
  bool ok = id.size() >= 8 && id.size() <= 16;
  for (char c : id) ok = ok && isDigitOrLower(c);
  if (ok) return std::nullopt;
  return "not a document id: " + std::string(id);
}

std::optional<std::string> checkFileName(std::string_view name) {
  // The four fixed names must match exactly; anything else is judged as a blob name.
  if (name == "log.xml" || name == "log.json" || name == "view.xml" || name == "view.json")
    return std::nullopt;
  constexpr std::string_view kBlobs = "blobs/";
  // "blobs/" plus 64 hex digits is 70 characters; the only '/' is the fixed one, so a blob always
  // sits in the document's blobs folder.
  if (name.size() == kBlobs.size() + 64 && name.starts_with(kBlobs)) {
    bool hex = true;
    for (char c : name.substr(kBlobs.size())) hex = hex && isLowerHex(c);
    if (hex) return std::nullopt;
  }
  return "not a history file: " + std::string(name);
}

std::string temporaryFor(const std::string& path) {
  fs::path p(path);
  if (!p.has_extension()) return path + ".tmp";
  return p.replace_extension("tmp").string();
}

HistoryFolder::HistoryFolder(std::string appDataFolder) : appData_(std::move(appDataFolder)) {}

// Empty app data gives an empty root; pathOf, copy and usage check appData_ themselves before
// using it.
std::string HistoryFolder::root() const {
  return appData_.empty() ? std::string() : (fs::path(appData_) / "history").string();
}

Result<std::string> HistoryFolder::pathOf(std::string_view doc, std::string_view name) const {
  if (auto bad = checkDocumentId(doc)) return fail(*bad);
  if (auto bad = checkFileName(name)) return fail(*bad);
  // The folder is checked after the id and name, so a bad id or name is reported even when there
  // is no app data folder.
  if (appData_.empty()) return fail(noFolder());
  return (fs::path(root()) / doc / name).string();
}

Result<std::optional<std::string>> HistoryFolder::read(std::string_view doc,
                                                       std::string_view name) const {
  auto path = pathOf(doc, name);
  if (!path) return fail(path.error());
  auto bytes = files::read(*path);
  // Any read failure, a missing file included, is an empty optional and not an error; only a bad
  // id, a bad name or no folder fail.
  if (!bytes) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*bytes));
}

Status HistoryFolder::write(std::string_view doc, std::string_view name,
                            std::string_view bytes) const {
  auto path = pathOf(doc, name);
  if (!path) return fail(path.error());
  return files::writeVia(*path, temporaryFor(*path), bytes);
}

Status HistoryFolder::remove(std::string_view doc, const std::vector<std::string>& names) const {
  // Checking the id before the loop means a bad id fails with nothing removed; a file that cannot
  // be removed, or is already gone, is ignored.
  if (auto bad = checkDocumentId(doc)) return fail(*bad);
  for (const std::string& name : names) {
    auto path = pathOf(doc, name);
    if (!path) return fail(path.error());
    std::error_code ignored;
    fs::remove(*path, ignored);
  }
  return done();
}

Status HistoryFolder::copy(std::string_view from, std::string_view to) const {
  if (auto bad = checkDocumentId(from)) return fail(*bad);
  if (auto bad = checkDocumentId(to)) return fail(*bad);
  if (appData_.empty()) return fail(noFolder());
  fs::path source = fs::path(root()) / from, target = fs::path(root()) / to;
  std::error_code ec;
  fs::directory_iterator blobs(source / "blobs", ec);
  // A source without a readable blobs folder ends the copy here as a success, so its logs are not
  // copied either.
  if (ec) return done();  // nothing to copy
  // The target's blobs folder and its parents are created before any file is written.
  fs::create_directories(target / "blobs", ec);
  if (ec) return fail(ec.message());
  for (const fs::directory_entry& entry : blobs) {
    std::error_code kind;
    // Symlinks and non-regular entries are skipped; blob file names are copied as they are,
    // without checkFileName.
    if (entry.is_symlink(kind) || !entry.is_regular_file(kind)) continue;
    auto bytes = files::read(entry.path().string());
    if (!bytes) continue;
    std::string out = (target / "blobs" / entry.path().filename()).string();
    (void)files::writeVia(out, temporaryFor(out), *bytes);  // one copy failing is no failure
  }
  for (const char* log : {"log.xml", "log.json"}) {
    auto bytes = files::read((source / log).string());
    if (!bytes) continue;
    std::string out = (target / log).string();
    // A log that cannot be written ends the copy with its status, unlike a blob; a log missing
    // from the source is skipped.
    if (Status written = files::writeVia(out, temporaryFor(out), *bytes); !written) return written;
  }
  return done();
}

double HistoryFolder::usage() const {
  // No app data folder reads as zero bytes, not as a failure.
  if (appData_.empty()) return 0;
  return sizeBelow(root());
}

void addCommands(Dispatcher& commands, const std::string& appDataFolder) {
  // One store is shared by all five command closures.
  auto store = std::make_shared<HistoryFolder>(appDataFolder);
  commands.add({"history_read",
                {{"doc", ArgType::String}, {"name", ArgType::String}},
                Runs::Main,
                [store](const Request& r) -> Reply {
                  auto bytes = store->read(r.args["doc"].asString(), r.args["name"].asString());
                  if (!bytes) return Reply::failure(bytes.error());
                  // A file that cannot be read answers null; its bytes otherwise go back as base64
                  // text.
                  if (!*bytes) return Value::null();
                  return Value(base64(**bytes));
                }});
  commands.add({"history_write",
                {{"doc", ArgType::String}, {"name", ArgType::String}, {"base64", ArgType::String}},
                Runs::Main,
                [store](const Request& r) -> Reply {
                  const std::string& doc = r.args["doc"].asString();
                  const std::string& name = r.args["name"].asString();
                  // Checking the id and name before decoding reports a bad name ahead of bad
                  // base64; write checks them again.
                  if (auto path = store->pathOf(doc, name); !path)
                    return Reply::failure(path.error());
                  files::Decoded decoded = files::decodeBase64Strict(r.args["base64"].asString());
                  // A non-empty error from the strict decoder fails the command before anything is
                  // written.
                  if (!decoded.error.empty()) return Reply::failure(decoded.error);
                  if (Status written = store->write(doc, name, decoded.bytes); !written)
                    return Reply::failure(written.error());
                  return Value::null();
                }});
  commands.add({"history_remove",
                {{"doc", ArgType::String}, {"names", ArgType::StringList}},
                Runs::Main,
                [store](const Request& r) -> Reply {
                  std::vector<std::string> names;
                  // Each element of the names list is taken with asString, in order, so removal
                  // follows the list.
                  for (const Value& name : r.args["names"].asArray())
                    names.push_back(name.asString());
                  if (Status removed = store->remove(r.args["doc"].asString(), names); !removed)
                    return Reply::failure(removed.error());
                  return Value::null();
                }});
  commands.add({"history_copy",
                {{"from", ArgType::String}, {"to", ArgType::String}},
                Runs::Main,
                [store](const Request& r) -> Reply {
                  if (Status copied =
                          store->copy(r.args["from"].asString(), r.args["to"].asString());
                      !copied)
                    return Reply::failure(copied.error());
                  return Value::null();
                }});
  commands.add({"history_usage", {}, Runs::Main, [store](const Request&) -> Reply {
                  // The total from usage, as a number.
                  return Value(store->usage());
                }});
}

}  // namespace vexa::history
