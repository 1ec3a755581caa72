// The version history of documents, as the front end keeps it: which parts
// made up each saved state, stored once per distinct content in the host's
// history store, the log of versions, and the rules that decide when a version
// is recorded, which old ones are thinned out and how large a history may grow.
//
// The store itself is the host's (history_read, history_write, …); here it is
// `HistoryStore`, so the rules run the same over the host's commands and over
// a store in memory in tests. Time comes from a clock handed in.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vexa::file {

struct PackageEntry;

// The host's history store: files by document id and name ("log.xml",
// "log.json", "view.xml", "view.json", "blobs/<64 hex>").
class HistoryStore {
 public:
  virtual ~HistoryStore() = default;
  // The bytes, or none when the file cannot be read; fails only on a bad id or name.
  virtual Result<std::optional<std::string>> read(const std::string& doc,
                                                  const std::string& name) = 0;
  virtual Status write(const std::string& doc, const std::string& name, std::string_view bytes) = 0;
  virtual Status remove(const std::string& doc, const std::vector<std::string>& names) = 0;
  virtual Status copy(const std::string& from, const std::string& to) = 0;
  // Bytes of all histories together.
  virtual double usage() = 0;
};

// ---------------------------------------------------------------------------
// The log

struct Version {
  int n = 0;
  double time = 0;      // milliseconds since 1970
  std::string by;       // the author, when known
  std::string agent;    // the agent's label, for a version an agent made
  std::string message;  // a name the person gave it
  // Part name -> blob hash, in part-name order.
  std::vector<std::pair<std::string, std::string>> files;
  friend bool operator==(const Version&, const Version&) = default;
};

struct VersionLog {
  std::string path;                     // the document's file, when known
  std::vector<Version> versions;        // in the order of `n`
  std::map<std::string, double> sizes;  // blob hash -> compressed bytes
};

// log.xml: `History` (path) with a `Version` (n, time, by, agent, message) of
// `File` (path, hash) elements each, then a `Size` (hash, bytes) per blob.
std::string writeVersionLog(const VersionLog& log);
// Reads what can be read: a log damaged in the middle keeps the versions that
// are whole; anything that is no log gives an empty one.
VersionLog readVersionLog(std::string_view xml);
// The older log.json: {versions, sizes, path}.
VersionLog readVersionLogJson(std::string_view json);

// "2024-05-01T12:34:56.789Z", and back (any ISO-8601 time with a zone).
std::string isoTime(double ms);
std::optional<double> parseIsoTime(std::string_view text);

// ---------------------------------------------------------------------------
// The rules

inline constexpr double kDayMs = 86400000;
inline constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
// Automatic saves record a version only when the newest is at least this old.
inline constexpr double kAutosaveVersionGapMs = 300000;

// Named versions and those at most 7 days old stay; older ones keep the last
// of each day (UTC) while at most 90 days old, then the last of each month.
std::vector<Version> thinVersions(const std::vector<Version>& versions, double now);

struct Capped {
  std::vector<Version> kept;
  std::size_t removed = 0;
};
// Drops the oldest unnamed version (never the newest) while the blobs the kept
// versions use take more than `cap` bytes.
Capped capVersions(const std::vector<Version>& versions, const std::map<std::string, double>& sizes,
                   double cap);
// 1 GiB, less when all histories together take more than 5 GiB: this
// document gives up the excess, down to nothing.
double sizeCapFor(double usage, double documentBlobs);
// "History is full: N older version(s) were removed. Named versions are kept."
std::string historyFullNotice(std::size_t removed);
// The compressed bytes of a version's blobs.
double versionSize(const Version& version, const std::map<std::string, double>& sizes);

// ---------------------------------------------------------------------------
// The view state (view.xml): zoom, pan, page and the theme values shown.

struct ViewState {
  double zoom = 1;
  double panX = 0;
  double panY = 0;
  std::string page;
  std::vector<std::pair<std::string, std::string>> theme;  // axis -> value
  friend bool operator==(const ViewState&, const ViewState&) = default;
};
std::string writeViewState(const ViewState& view);
std::optional<ViewState> readViewState(std::string_view xml);
std::optional<ViewState> readViewStateJson(std::string_view json);

// ---------------------------------------------------------------------------
// The history of every document

struct VersionRequest {
  std::string path = {};     // the document's file, when known
  std::string by = {};       // author
  std::string agent = {};    // agent label
  std::string message = {};  // a name for the version
  // Recorded only when there is no version yet or the newest is at least this
  // old (automatic saves); 0: always.
  double minimumGapMs = 0;
};

struct Recorded {
  std::optional<int> n;  // the new version's number; none when nothing changed
  std::size_t removedByCap = 0;
};

class VersionHistory {
 public:
  using Clock = std::function<double()>;  // milliseconds since 1970
  explicit VersionHistory(HistoryStore& store, Clock clock = {});
  ~VersionHistory();
  VersionHistory(const VersionHistory&) = delete;
  VersionHistory& operator=(const VersionHistory&) = delete;

  // Where the person is told that the cap removed versions (an information
  // message); nobody by default.
  void onNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

  // Records the document's parts (part name -> bytes: the XML parts and the
  // assets under their names) as a new version unless it equals the newest one
  // and has no message; then thins and caps the log and removes the blobs no
  // version uses any more. Blobs the version needs that are missing or damaged
  // are written again.
  Result<Recorded> record(const std::string& doc, const std::map<std::string, std::string>& parts,
                          const VersionRequest& request);

  // The log as stored (log.xml, else log.json), read as far as it can be.
  VersionLog log(const std::string& doc);
  // A version's parts, inflated; "Version N is missing <path>" when a blob
  // cannot be read.
  Result<std::map<std::string, std::string>> contents(const std::string& doc, int n);
  Status name(const std::string& doc, int n, const std::string& message);
  Status remove(const std::string& doc, int n);

  // Before a save to `target`: when the history belongs to another file that
  // still exists (`exists`), it is copied under a new id, which is returned
  // for the document to take; otherwise the target becomes its file.
  Result<std::string> associate(const std::string& doc, const std::string& target,
                                const std::function<bool(const std::string&)>& exists);

  // The "history/…" entries of a package: taken in when this document's
  // history is still empty (true then).
  Result<bool> importEntries(const std::string& doc, const std::vector<PackageEntry>& entries);
  // The entries a copy saved with its history carries: the log without its
  // path and every blob a version uses.
  std::vector<PackageEntry> packageEntries(const std::string& doc);
  // Whether an entry name is one of the history's in a package.
  static bool isPackageEntry(std::string_view name);

  std::optional<ViewState> view(const std::string& doc);
  Status writeView(const std::string& doc, const ViewState& view);

  double now() const;

 private:
  Status writeLog(const std::string& doc, const VersionLog& log);
  Status ensureBlob(const std::string& doc, const std::string& hash, const std::string& bytes,
                    VersionLog& log, const std::set<std::string>& used);

  HistoryStore& store_;
  Clock clock_;
  std::function<void(const std::string&)> notice_;
  // Blobs read back and found whole in this session, per document.
  std::map<std::string, std::set<std::string>> verified_;
};

}  // namespace vexa::file
