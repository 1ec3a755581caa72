// The .vexa file: a ZIP package whose first entry names its media type, holding
// the design XML parts, the assets they use, an optional layout cache and any
// entries a later version wrote that this one does not know.
//
// `VexaFiles` is the front end's file session: it opens and saves documents and
// keeps, per target path and per document id, the caches that make an
// unchanged save reconvert and recompress nothing. The disk is reached only
// through `FileAccess`, the host's file commands as the front end sees them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "document/xml/design_xml.h"

namespace vexa {
class Libraries;
}

namespace vexa::file {

class VersionHistory;
struct VersionRequest;

inline constexpr std::string_view kMimeType = "application/vnd.vexa+zip";

enum class Compression : std::uint8_t { Stored, Deflated };

// One package entry; `data` holds raw bytes.
struct PackageEntry {
  std::string name;
  std::string data;
  Compression compression = Compression::Deflated;
};

// ---------------------------------------------------------------------------
// The package

struct Unpacked {
  // Every entry whose name ends ".xml" or ".json" and does not begin "assets/",
  // decoded as UTF-8.
  std::map<std::string, std::string> files;
  // All other entries, in package order.
  std::vector<PackageEntry> other;
  // The first entry as stored, to check the media type.
  std::string firstName;
  std::string firstData;
};
Result<Unpacked> unpackVexa(std::string_view bytes);

// Rank of an entry name in the package order (mimetype 0 … everything else 9).
int entryRank(std::string_view name);
// Package order: by rank, then by name in code-unit order.
bool entryBefore(std::string_view a, std::string_view b);

// Compressed bytes per entry, reused while an entry's name, text and compression
// stay the same. One per target path.
class PackCache {
 public:
  PackCache();
  ~PackCache();
  PackCache(const PackCache&) = delete;
  PackCache& operator=(const PackCache&) = delete;
  struct Impl;
  Impl& impl() { return *impl_; }
  // Entries compressed (not found in the cache) by the last pack.
  std::size_t compressedLastTime() const;

 private:
  std::unique_ptr<Impl> impl_;
};

// `mimetype` (stored), the generated parts (deflated), then `extra` entries
// (their own compression), all in package order; a generated part replaces an
// extra entry of the same name, and `mimetype` is always generated.
std::string packEntries(const std::vector<std::pair<std::string, std::string>>& generated,
                        const std::vector<PackageEntry>& extra, PackCache* cache = nullptr);

// ---------------------------------------------------------------------------
// Assets

// "assets/" + the first 6 bytes of the SHA-256 as 12 hex digits + "." + the
// extension in lower case ("jpeg" becomes "jpg").
std::string assetNameFor(std::string_view bytes, std::string_view extension);
// "assets/", 12 of 0-9a-f, ".", one or more of a-z and 0-9.
bool isAssetName(std::string_view name);
std::string mediaTypeForExtension(std::string_view extension);
// The extension a media type is saved under: from the table, else the subtype.
std::string extensionForMediaType(std::string_view mediaType);

struct DataUrl {
  std::string mediaType;
  std::string bytes;
};
// "data:<type>[;base64],<data>"; none when the text is not a data URL.
std::optional<DataUrl> decodeDataUrl(std::string_view url);

// Image and media bytes by asset name, with the time each was added.
class AssetStore {
 public:
  using Clock = std::chrono::steady_clock;
  void add(const std::string& name, std::string bytes, Clock::time_point added = Clock::now());
  const std::string* find(std::string_view name) const;
  // Drops entries no open document references that were added more than 60 s ago.
  void tidy(const std::vector<std::string>& referenced, Clock::time_point now = Clock::now());
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string bytes;
    Clock::time_point added;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// ---------------------------------------------------------------------------
// Disk

// The host's file commands as the front end uses them. Paths use "/".
class FileAccess {
 public:
  virtual ~FileAccess() = default;
  virtual Result<std::string> readBytes(const std::string& path) = 0;
  // All or nothing: a temporary file beside the target, renamed over it.
  virtual Status writeBytes(const std::string& path, std::string_view bytes) = 0;
  virtual bool exists(const std::string& path) = 0;
};
// The local disk, directly.
class LocalFileAccess final : public FileAccess {
 public:
  Result<std::string> readBytes(const std::string& path) override;
  Status writeBytes(const std::string& path, std::string_view bytes) override;
  bool exists(const std::string& path) override;
};
FileAccess& localFiles();

// Writes through a temporary file beside the target, renamed over it.
Status writeFileAtomically(const std::string& path, std::string_view bytes);

std::string toBase64(std::string_view bytes);
Result<std::string> fromBase64(std::string_view text);

// ---------------------------------------------------------------------------
// Layout cache

// Laid-out boxes of one screen: per node of the screen's tree (depth-first,
// the screen first), its uid and [x, y, width, height] relative to the screen.
using LayoutBox = xml::LayoutBox;
// The renderer's current layout, as the saver asks for it. Wired to the
// renderer by the editor; absent, no layout cache is written.
class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  // The document currently drawn on the canvas is this one.
  virtual bool isOnCanvas(const Value& document) const = 0;
  virtual std::vector<LayoutBox> boxesOf(const Value& screen) const = 0;
};

// ---------------------------------------------------------------------------
// Opening and saving

enum class SaveReason { Autosave, Save };

struct OpenedDocument {
  Value doc;
  std::shared_ptr<const Libraries> libraries;
  std::vector<std::string> report;
};

struct SavedDocument {
  std::string bytes;
  std::string documentId;  // the document takes it
  std::vector<std::string> report;
  std::string base64() const { return toBase64(bytes); }
};

// The parts of a document as a version keeps them: every XML part but the
// comments and the layout cache, and the assets under their names.
struct DocumentParts {
  std::string documentId;
  std::map<std::string, std::string> parts;
};

class VexaFiles {
 public:
  explicit VexaFiles(FileAccess& files = localFiles());
  ~VexaFiles();
  VexaFiles(const VexaFiles&) = delete;
  VexaFiles& operator=(const VexaFiles&) = delete;

  Result<OpenedDocument> openDocument(const std::string& path, std::string_view bytes);
  Result<OpenedDocument> openDocumentBase64(const std::string& path, std::string_view base64);
  // Reads the file through FileAccess and opens it.
  Result<OpenedDocument> openFile(const std::string& path);
  // What the command-line tools read: a .json document (any document-shaped
  // object, normalised; the libraries' log lines in the report) or else a
  // .vexa file as openFile opens it.
  Result<OpenedDocument> openDesignFile(const std::string& path);

  Result<SavedDocument> saveDocument(const Value& doc, const Libraries& libraries,
                                     const std::string& path,
                                     SaveReason reason = SaveReason::Autosave,
                                     const LayoutSource* layout = nullptr);
  // saveDocument, then writes the bytes to `path` through FileAccess.
  Result<SavedDocument> saveFile(const Value& doc, const Libraries& libraries,
                                 const std::string& path, SaveReason reason = SaveReason::Save,
                                 const LayoutSource* layout = nullptr);

  // --- Version history (version_history.h). Without one, saves record
  // nothing and "history/…" entries are carried through unchanged.
  void setHistory(VersionHistory* history);
  VersionHistory* history() const;
  // Where failures to record a version are logged ("History: could not record
  // a version"); nowhere by default.
  void setHistoryLog(std::function<void(const std::string&)> log);

  // The document's parts as a version keeps them, converted and with its
  // assets embedded as a save would (through the caches of `path`).
  Result<DocumentParts> versionParts(const Value& doc, const Libraries& libraries,
                                     const std::string& path);
  // Records a version of the document now; the document id it was recorded
  // under (the document takes it).
  Result<std::string> recordVersion(const Value& doc, const Libraries& libraries,
                                    const std::string& path, const VersionRequest& request);
  // A version of a document, read back as a document: its assets go into the
  // store and its libraries are loaded from beside `path`.
  Result<OpenedDocument> openVersion(const std::string& documentId, int n, const std::string& path);
  // saveDocument, then the package again with the history's entries appended:
  // the log without its path and every blob a version uses.
  Result<SavedDocument> saveCopyWithHistory(const Value& doc, const Libraries& libraries,
                                            const std::string& path,
                                            const LayoutSource* layout = nullptr);

  // Loads the libraries a document imports, from beside `documentPath`.
  std::shared_ptr<const Libraries> loadLibraries(const std::string& documentPath, const Value& doc,
                                                 std::vector<std::string>* log = nullptr);

  AssetStore& assets();
  // Drops caches for paths and documents no longer open (carried entries
  // survive while they are non-empty).
  void forget(const std::vector<std::string>& openPaths,
              const std::vector<std::string>& openDocumentIds);

  struct Stats {
    std::size_t partsConverted = 0;     // parts written afresh by the last save
    std::size_t entriesCompressed = 0;  // entries deflated afresh by the last save
    std::size_t assetsScanned = 0;      // parts scanned for assets by the last save
  };
  const Stats& lastSave() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexa::file
