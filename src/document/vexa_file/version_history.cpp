// Recording, thinning, capping, reading back and carrying versions.
#include "document/vexa_file/version_history.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "base/js.h"

#include "document/document.h"
#include "document/vexa_file/file_internal.h"
#include "document/vexa_file/vexa_file.h"
#include "document/vexa_file/zip.h"

namespace vexa::file {

namespace {

// Stripped from package entry names to get store names, e.g. "history/log.xml" becomes "log.xml".
constexpr std::string_view kPackagePrefix = "history/";
// A blob larger than this when inflated is taken for damage, not content.
constexpr std::size_t kBlobLimit = std::size_t{2} << 30;

// 8 to 16 of 0-9 and a-z, as the store takes them.
bool isDocumentId(std::string_view id) {
  if (id.size() < 8 || id.size() > 16) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

std::string blobName(const std::string& hash) {
  return "blobs/" + hash;
}

// Matches the form sha256Hex produces: exactly 64 characters of 0-9 and a-f.
bool isBlobHash(std::string_view hash) {
  if (hash.size() != 64) return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// "2024-05-01" and "2024-05" of a time, in UTC.
std::string calendarKey(double ms, bool monthOnly) {
  // floor rounds negative times down as well, so every millisecond of one second maps to the same
  // second.
  std::time_t t = static_cast<std::time_t>(std::floor(ms / 1000));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  // The "m" and "d" prefixes keep a month key from ever equalling a day key.
  if (monthOnly)
    std::snprintf(buf, sizeof buf, "m%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
  else
    std::snprintf(buf, sizeof buf, "d%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// Every blob hash referenced by any of the versions, with duplicates merged.
std::set<std::string> hashesOf(const std::vector<Version>& versions) {
  std::set<std::string> used;
  for (const Version& v : versions)
    for (const auto& [path, hash] : v.files) used.insert(hash);
  return used;
}

double systemNow() {
  using namespace std::chrono;
  return static_cast<double>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

// ---------------------------------------------------------------------------
// The rules

std::vector<Version> thinVersions(const std::vector<Version>& versions, double now) {
  constexpr double kKeepAll = 7 * kDayMs, kByDay = 90 * kDayMs;
  std::map<std::string, int> lastOfGroup;  // group -> highest n
  // Returns no group for versions that always stay: named ones and those at most 7 days old.
  // Otherwise the key is the version's UTC day when it is at most 90 days old, or its UTC month
  // when older.
  auto groupOf = [&](const Version& v) -> std::optional<std::string> {
    double age = now - v.time;
    if (!v.message.empty() || age <= kKeepAll) return std::nullopt;
    return calendarKey(v.time, age > kByDay);
  };
  // First pass: finds the highest n in each group.
  for (const Version& v : versions)
    if (auto group = groupOf(v)) {
      auto [it, added] = lastOfGroup.emplace(*group, v.n);
      if (!added) it->second = std::max(it->second, v.n);
    }
  std::vector<Version> kept;
  for (const Version& v : versions) {
    auto group = groupOf(v);
    // Second pass keeps the input order. A grouped version survives only if it holds its group's
    // highest n. For example, unnamed versions n=4, 5 and 6, all 10 days old and from the same UTC
    // day, leave only n=6.
    if (!group || lastOfGroup[*group] == v.n) kept.push_back(v);
  }
  return kept;
}

Capped capVersions(const std::vector<Version>& versions, const std::map<std::string, double>& sizes,
                   double cap) {
  Capped out{versions, 0};
  // How many kept versions use each blob, and what those blobs take.
  std::map<std::string, int> users;
  double total = 0;
  auto sizeOf = [&](const std::string& hash) {
    auto it = sizes.find(hash);
    return it == sizes.end() ? 0.0 : it->second;
  };
  // `users` counts the references to each blob. A blob's size is added once, when its first user
  // is seen, and a hash with no size counts as 0.
  for (const Version& v : out.kept)
    for (const auto& [path, hash] : v.files)
      if (users[hash]++ == 0) total += sizeOf(hash);
  while (total > cap && out.kept.size() > 1) {
    // The oldest unnamed version that is not the newest.
    std::size_t oldest = out.kept.size();
    // Stops before the last element, so the newest version is never a candidate. Among equal
    // times, the earliest index wins.
    for (std::size_t i = 0; i + 1 < out.kept.size(); ++i)
      if (out.kept[i].message.empty() &&
          (oldest == out.kept.size() || out.kept[i].time < out.kept[oldest].time))
        oldest = i;
    // Only named versions and the newest are left: the loop stops even though the total is still
    // over the cap.
    if (oldest == out.kept.size()) break;
    for (const auto& [path, hash] : out.kept[oldest].files)
      if (--users[hash] == 0) total -= sizeOf(hash);
    out.kept.erase(out.kept.begin() + static_cast<std::ptrdiff_t>(oldest));
    ++out.removed;
  }
  return out;
}

double sizeCapFor(double usage, double documentBlobs) {
  const double limit = 5 * kGiB;
  // Example: with usage of 5.5 GiB and 0.8 GiB of this document's blobs, the cap is 0.8 - 0.5 =
  // 0.3 GiB. When the excess is larger than documentBlobs, the cap is 0.
  if (usage <= limit) return kGiB;
  return std::max(0.0, std::min(kGiB, documentBlobs - (usage - limit)));
}

std::string historyFullNotice(std::size_t removed) {
  return "History is full: " + std::to_string(removed) + " older version" +
         (removed == 1 ? " was" : "s were") + " removed. Named versions are kept.";
}

// A blob listed under two paths of the same version is counted once. Unknown hashes add nothing.
double versionSize(const Version& version, const std::map<std::string, double>& sizes) {
  std::set<std::string> counted;
  double total = 0;
  for (const auto& [path, hash] : version.files) {
    if (!counted.insert(hash).second) continue;
    if (auto it = sizes.find(hash); it != sizes.end()) total += it->second;
  }
  return total;
}

// ---------------------------------------------------------------------------
// The history

VersionHistory::VersionHistory(HistoryStore& store, Clock clock)
    : store_(store), clock_(clock ? std::move(clock) : Clock(systemNow)) {}
VersionHistory::~VersionHistory() = default;

double VersionHistory::now() const {
  return clock_();
}

VersionLog VersionHistory::log(const std::string& doc) {
  // log.xml wins over log.json. An error or missing bytes falls through to the next file, and with
  // neither file the log is empty.
  auto xml = store_.read(doc, "log.xml");
  if (xml && *xml) return readVersionLog(**xml);
  auto json = store_.read(doc, "log.json");
  if (json && *json) return readVersionLogJson(**json);
  return {};
}

Status VersionHistory::writeLog(const std::string& doc, const VersionLog& log) {
  // Always writes log.xml, so log.json is read only while no log.xml exists.
  return store_.write(doc, "log.xml", writeVersionLog(log));
}

// Makes sure the blob of `hash` is in the store and whole: written when no
// version uses it yet, else read back once per session and written again when
// it is missing or damaged.
Status VersionHistory::ensureBlob(const std::string& doc, const std::string& hash,
                                  const std::string& bytes, VersionLog& log,
                                  const std::set<std::string>& used) {
  std::set<std::string>& verified = verified_[doc];
  if (verified.count(hash)) return done();
  // Only a blob that some version already used is read back. A hash new to this log is written
  // straight away, without a read.
  if (used.count(hash)) {
    auto stored = store_.read(doc, blobName(hash));
    if (stored && *stored) {
      auto inflated = inflateRawUpTo(**stored, kBlobLimit);
      if (inflated && sha256Hex(*inflated) == hash) {
        // The recorded size is the stored, compressed size, not the inflated one.
        log.sizes[hash] = static_cast<double>((*stored)->size());
        verified.insert(hash);
        return done();
      }
    }
  }
  std::string compressed = deflateRaw(bytes);
  if (Status written = store_.write(doc, blobName(hash), compressed); !written) return written;
  // Updates the caller's log in place, so the size reaches the store only with the next writeLog.
  log.sizes[hash] = static_cast<double>(compressed.size());
  verified.insert(hash);
  return done();
}

Result<Recorded> VersionHistory::record(const std::string& doc,
                                        const std::map<std::string, std::string>& parts,
                                        const VersionRequest& request) {
  if (!isDocumentId(doc)) return fail("not a document id: " + doc);
  const double time = now();
  VersionLog log = this->log(doc);
  const Version* newest = log.versions.empty() ? nullptr : &log.versions.back();
  // Example: with minimumGapMs 300000 and a newest version 120000 ms old, this returns a Recorded
  // with no n, and nothing is written.
  if (newest && request.minimumGapMs > 0 && time - newest->time < request.minimumGapMs)
    return Recorded{};

  Version version;
  // Keyed by hash, so parts with identical bytes share one blob. emplace keeps the first part's
  // pointer.
  std::map<std::string, const std::string*> bytesOf;
  for (const auto& [name, bytes] : parts) {
    std::string hash = sha256Hex(bytes);
    version.files.emplace_back(name, hash);
    bytesOf.emplace(hash, &bytes);
  }
  // Sorted with js::less, which is the order the log keeps, so the equality test against the
  // newest version's files is meaningful.
  std::sort(version.files.begin(), version.files.end(),
            [](const auto& a, const auto& b) { return js::less(a.first, b.first); });

  // Same content with no message records nothing. Only a new path is saved.
  if (newest && newest->files == version.files && request.message.empty()) {
    if (!request.path.empty() && request.path != log.path) {
      log.path = request.path;
      if (Status written = writeLog(doc, log); !written) return fail(written.error());
    }
    return Recorded{};
  }

  // Blobs first, then the log that names them, then what no version needs: a
  // crash anywhere leaves a log whose versions all have their blobs.
  const std::set<std::string> usedBefore = hashesOf(log.versions);
  // A failure here leaves freshly written blobs that no log names, which costs only space.
  for (const auto& [hash, bytes] : bytesOf)
    if (Status ensured = ensureBlob(doc, hash, *bytes, log, usedBefore); !ensured)
      return fail(ensured.error());

  // One above the highest n in the log, or 1 for an empty log.
  version.n = newest ? std::max_element(
                           log.versions.begin(), log.versions.end(),
                           [](const Version& a, const Version& b) {
                             return a.n < b.n;
                           })->n +
                           1
                     : 1;
  version.time = time;
  version.by = request.by;
  version.agent = request.agent;
  version.message = request.message;
  log.versions.push_back(std::move(version));
  // The new version is 0 ms old, so thinning always keeps it.
  log.versions = thinVersions(log.versions, time);

  double documentBlobs = 0;
  // The sum of every blob size this document's log knows, used to share out the excess over the
  // overall limit.
  for (const auto& [hash, bytes] : log.sizes) documentBlobs += bytes;
  Capped capped = capVersions(log.versions, log.sizes, sizeCapFor(store_.usage(), documentBlobs));
  log.versions = std::move(capped.kept);

  const std::set<std::string> used = hashesOf(log.versions);
  std::vector<std::string> unused;
  for (const auto& [hash, bytes] : log.sizes)
    if (!used.count(hash)) unused.push_back(hash);
  // Also catches blobs that earlier versions used but whose size the log never held, so they get
  // deleted too.
  for (const std::string& hash : usedBefore)
    if (!used.count(hash) && !log.sizes.count(hash)) unused.push_back(hash);
  for (const std::string& hash : unused) {
    log.sizes.erase(hash);
    // Forgets the verification, so if the hash is used again later, its blob is written afresh.
    verified_[doc].erase(hash);
  }
  if (!request.path.empty()) log.path = request.path;
  // The log is written before any blob is removed, so a stored log never names a deleted blob.
  if (Status written = writeLog(doc, log); !written) return fail(written.error());
  if (!unused.empty()) {
    std::vector<std::string> names;
    for (const std::string& hash : unused) names.push_back(blobName(hash));
    (void)store_.remove(doc, names);  // a blob left behind costs space, nothing else
  }
  Recorded out;
  // Thinning keeps the new version and capping never drops the last one, so back() is the version
  // just recorded.
  out.n = log.versions.back().n;
  out.removedByCap = capped.removed;
  if (capped.removed > 0 && notice_) notice_(historyFullNotice(capped.removed));
  return out;
}

Result<std::map<std::string, std::string>> VersionHistory::contents(const std::string& doc, int n) {
  VersionLog log = this->log(doc);
  const Version* version = nullptr;
  // If n appears more than once, the last match wins.
  for (const Version& v : log.versions)
    if (v.n == n) version = &v;
  if (!version) return fail("There is no version " + std::to_string(n) + ".");
  std::map<std::string, std::string> parts;
  for (const auto& [path, hash] : version->files) {
    auto stored = store_.read(doc, blobName(hash));
    std::optional<std::string> inflated;
    if (stored && *stored) {
      auto bytes = inflateRawUpTo(**stored, kBlobLimit);
      // A blob whose inflated content does not hash to its name is treated as missing.
      if (bytes && sha256Hex(*bytes) == hash) inflated = std::move(*bytes);
    }
    // One missing part fails the whole call, and no partial map is returned.
    if (!inflated) return fail("Version " + std::to_string(n) + " is missing " + path);
    parts.emplace(path, std::move(*inflated));
  }
  return parts;
}

Status VersionHistory::name(const std::string& doc, int n, const std::string& message) {
  VersionLog log = this->log(doc);
  for (Version& v : log.versions)
    if (v.n == n) {
      // An empty message makes the version unnamed again, so thinning and the cap can drop it
      // later.
      v.message = message;
      return writeLog(doc, log);
    }
  return fail("There is no version " + std::to_string(n) + ".");
}

Status VersionHistory::remove(const std::string& doc, int n) {
  VersionLog log = this->log(doc);
  auto it = std::find_if(log.versions.begin(), log.versions.end(),
                         [n](const Version& v) { return v.n == n; });
  if (it == log.versions.end()) return fail("There is no version " + std::to_string(n) + ".");
  std::set<std::string> before;
  for (const auto& [path, hash] : it->files) before.insert(hash);
  log.versions.erase(it);
  const std::set<std::string> used = hashesOf(log.versions);
  std::vector<std::string> names;
  // Only blobs that no remaining version uses are forgotten and deleted.
  for (const std::string& hash : before)
    if (!used.count(hash)) {
      log.sizes.erase(hash);
      verified_[doc].erase(hash);
      names.push_back(blobName(hash));
    }
  // Log first, then blobs, in the same order as record.
  if (Status written = writeLog(doc, log); !written) return written;
  if (!names.empty()) (void)store_.remove(doc, names);
  return done();
}

Result<std::string> VersionHistory::associate(
    const std::string& doc, const std::string& target,
    const std::function<bool(const std::string&)>& exists) {
  // An invalid id is handed back unchanged, without touching the store.
  if (!isDocumentId(doc)) return doc;
  VersionLog log = this->log(doc);
  if (log.path == target) return doc;
  // The history still belongs to another file that exists. The copy gets a new id, and this
  // history keeps its old path.
  if (!log.path.empty() && exists(log.path)) {
    // Saved under a new name while the first file is still there: the copy
    // starts a history of its own, from this one.
    std::string copy = newUid();
    if (Status copied = store_.copy(doc, copy); !copied) return fail(copied.error());
    return copy;
  }
  // An empty log with no path has nothing worth writing.
  if (log.versions.empty() && log.path.empty()) return doc;  // nothing recorded yet
  // In every other case, including when the old file is gone, the target becomes the path.
  log.path = target;
  if (Status written = writeLog(doc, log); !written) return fail(written.error());
  return doc;
}

bool VersionHistory::isPackageEntry(std::string_view name) {
  if (name == "history/log.xml" || name == "history/log.json") return true;
  constexpr std::string_view kBlobs = "history/blobs/";
  return name.starts_with(kBlobs) && isBlobHash(name.substr(kBlobs.size()));
}

Result<bool> VersionHistory::importEntries(const std::string& doc,
                                           const std::vector<PackageEntry>& entries) {
  if (!isDocumentId(doc)) return false;
  if (!log(doc).versions.empty()) return false;
  const PackageEntry* xmlLog = nullptr;
  const PackageEntry* jsonLog = nullptr;
  // Blobs are written as they are met, and the log only after the loop, so a failed blob write
  // leaves no log that names it.
  for (const PackageEntry& e : entries) {
    if (!isPackageEntry(e.name)) continue;
    if (e.name == "history/log.xml") {
      xmlLog = &e;
    } else if (e.name == "history/log.json") {
      jsonLog = &e;
    } else if (Status written = store_.write(doc, e.name.substr(kPackagePrefix.size()), e.data);
               !written) {
      return fail(written.error());
    }
  }
  // log.xml wins over log.json, and only the chosen one is written. With neither present, the
  // blobs already written stay, but the result is false.
  const PackageEntry* chosen = xmlLog ? xmlLog : jsonLog;
  if (!chosen) return false;
  if (Status written = store_.write(doc, chosen->name.substr(kPackagePrefix.size()), chosen->data);
      !written)
    return fail(written.error());
  return true;
}

std::vector<PackageEntry> VersionHistory::packageEntries(const std::string& doc) {
  std::vector<PackageEntry> out;
  if (!isDocumentId(doc)) return out;
  VersionLog log = this->log(doc);
  // The copy must not point at this file's path.
  log.path.clear();
  // Always packaged as log.xml, even when the store holds only log.json.
  out.push_back(PackageEntry{"history/log.xml", writeVersionLog(log), Compression::Deflated});
  for (const std::string& hash : hashesOf(log.versions)) {
    auto stored = store_.read(doc, blobName(hash));
    // Blobs that cannot be read are left out without an error. They go in Stored because the store
    // already holds them deflated.
    if (stored && *stored)
      out.push_back(
          PackageEntry{"history/" + blobName(hash), std::move(**stored), Compression::Stored});
  }
  return out;
}

std::optional<ViewState> VersionHistory::view(const std::string& doc) {
  if (!isDocumentId(doc)) return std::nullopt;
  auto xml = store_.read(doc, "view.xml");
  // view.xml wins over view.json, and a read error counts as no view.
  if (xml && *xml) return readViewState(**xml);
  auto json = store_.read(doc, "view.json");
  if (json && *json) return readViewStateJson(**json);
  return std::nullopt;
}

Status VersionHistory::writeView(const std::string& doc, const ViewState& view) {
  // Always writes view.xml, so view.json is read only while no view.xml exists.
  return store_.write(doc, "view.xml", writeViewState(view));
}

}  // namespace vexa::file
