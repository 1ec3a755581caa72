// History stores for tests: one in memory (with room to pretend that the
// histories of other documents take space), one over the host's folder.
#pragma once

#include <map>
#include <string>

#include "document/vexa_file/version_history.h"
#include "host/stores/history/history.h"

namespace vexa::test {

// Keeps each document's files in a map, counts successful reads and writes, can be made to fail
// writes, and adds otherUsage to the reported usage.
class MemoryHistoryStore final : public file::HistoryStore {
 public:
  Result<std::optional<std::string>> read(const std::string& doc,
                                          const std::string& name) override {
    // A bad id or file name fails before the read is counted.
    if (auto bad = check(doc, name)) return fail(*bad);
    ++reads;
    auto d = files.find(doc);
    // A missing document or file is an empty optional, not a failure.
    if (d == files.end()) return std::optional<std::string>();
    auto f = d->second.find(name);
    if (f == d->second.end()) return std::optional<std::string>();
    return std::optional<std::string>(f->second);
  }
  Status write(const std::string& doc, const std::string& name, std::string_view bytes) override {
    if (auto bad = check(doc, name)) return fail(*bad);
    // Checked after validation but before counting or storing, so a failed write leaves every file
    // as it was.
    if (failWrites) return fail("No space left on device");
    ++writes;
    files[doc][name] = std::string(bytes);
    return done();
  }
  Status remove(const std::string& doc, const std::vector<std::string>& names) override {
    // Names are checked one at a time, and each is erased before the next is checked.
    if (auto bad = history::checkDocumentId(doc)) return fail(*bad);
    for (const auto& name : names) {
      if (auto bad = history::checkFileName(name)) return fail(*bad);
      files[doc].erase(name);
    }
    return done();
  }
  Status copy(const std::string& from, const std::string& to) override {
    if (auto bad = history::checkDocumentId(from)) return fail(*bad);
    if (auto bad = history::checkDocumentId(to)) return fail(*bad);
    // Nothing is copied unless the source holds at least one blob. View files are never copied,
    // and same-named entries already under `to` are overwritten.
    bool blobs = false;
    for (const auto& [name, bytes] : files[from]) blobs = blobs || name.starts_with("blobs/");
    if (!blobs) return done();
    for (const auto& [name, bytes] : files[from])
      if (name != "view.xml" && name != "view.json") files[to][name] = bytes;
    return done();
  }
  // The bytes of every file of every document, plus otherUsage.
  double usage() override {
    double total = otherUsage;
    for (const auto& [doc, named] : files)
      for (const auto& [name, bytes] : named) total += static_cast<double>(bytes.size());
    return total;
  }
  // Counts names starting with "blobs/"; an unknown document gives 0.
  std::size_t blobCount(const std::string& doc) const {
    std::size_t n = 0;
    auto d = files.find(doc);
    if (d == files.end()) return 0;
    for (const auto& [name, bytes] : d->second) n += name.starts_with("blobs/");
    return n;
  }

  // Document id, then file name, then bytes. This is public so tests can read, corrupt or delete
  // entries directly.
  std::map<std::string, std::map<std::string, std::string>> files;
  double otherUsage = 0;  // what other documents' histories take
  bool failWrites = false;
  int writes = 0;
  int reads = 0;

 private:
  static std::optional<std::string> check(const std::string& doc, const std::string& name) {
    if (auto bad = history::checkDocumentId(doc)) return bad;
    return history::checkFileName(name);
  }
};

// The host's folder store, as the front end reaches it.
class FolderHistoryStore final : public file::HistoryStore {
 public:
  // Each call goes straight to a HistoryFolder rooted at `appData`.
  explicit FolderHistoryStore(std::string appData) : folder(std::move(appData)) {}
  Result<std::optional<std::string>> read(const std::string& doc,
                                          const std::string& name) override {
    return folder.read(doc, name);
  }
  Status write(const std::string& doc, const std::string& name, std::string_view bytes) override {
    return folder.write(doc, name, bytes);
  }
  Status remove(const std::string& doc, const std::vector<std::string>& names) override {
    return folder.remove(doc, names);
  }
  Status copy(const std::string& from, const std::string& to) override {
    return folder.copy(from, to);
  }
  double usage() override { return folder.usage(); }
  history::HistoryFolder folder;
};

}  // namespace vexa::test
