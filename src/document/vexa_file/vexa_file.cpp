// The file session: opening and saving .vexa files with the caches that make
// an unchanged save cost almost nothing.
#include "document/vexa_file/vexa_file.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "base/js.h"
#include "document/document.h"
#include "document/vexa_file/file_internal.h"
#include "document/vexa_file/version_history.h"
#include "document/vexa_file/zip.h"

namespace vexa::file {

namespace {

// Stored as the engine of every layout cache written. A previous cache is reused only when its
// engine string matches this one, so changing it makes every saved box be measured again.
constexpr std::string_view kLayoutEngine = "vexa-layout 1";

// Checks the last five characters after js::lower, so "Design.VEXA" counts as a .vexa path.
bool endsWithVexa(std::string_view path) {
  if (path.size() < 5) return false;
  return js::lower(path.substr(path.size() - 5)) == ".vexa";
}

// The entries that open turns into the document or its caches. Those are not carried on into later
// saves.
bool isKnownTextEntry(std::string_view name) {
  static constexpr std::string_view kKnown[] = {
      "mimetype",      "document.xml", "tokens.xml",   "rules.xml",        "comments.xml",
      "comments.json", "reviews.xml",  "reviews.json", "cache/layout.xml", "cache/layout.json"};
  for (auto k : kKnown)
    if (name == k) return true;
  // Screen and component parts must sit directly in their folder with a non-empty name. For
  // example, "screens/a.xml" matches, while "screens/.xml" and "screens/a/b.xml" do not.
  for (std::string_view folder : {std::string_view("screens/"), std::string_view("components/")}) {
    if (name.starts_with(folder) && name.ends_with(".xml") &&
        name.substr(folder.size()).find('/') == std::string_view::npos &&
        name.size() > folder.size() + 4)
      return true;
  }
  return false;
}

// Returns the lowercased text after the last dot of the last path segment, or "" when there is
// none. For example, "img/Photo.JPG" gives "jpg", while "dir.v2/file", "a.tar-gz" and "file." all
// give "".
std::string extensionOf(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.rfind('.');
  // A dot before the last slash or backslash belongs to a folder name, not to the file.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext;
  for (char c : path.substr(dot + 1)) {
    char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // Any character other than a letter or digit makes the whole extension count as absent.
    if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9'))) return "";
    ext.push_back(l);
  }
  return ext;
}

// Only the first eight characters are lowercased, which is enough for the longest prefix tested.
// Text beginning with '{' is grouped with these, so embed leaves it untouched.
bool isWebAddress(std::string_view s) {
  auto lower = js::lower(s.substr(0, 8));
  return lower.starts_with("http:") || lower.starts_with("https:") || lower.starts_with("blob:") ||
         s.starts_with("{");
}

// Every asset name an XML part refers to, in any attribute.
void collectAssetNames(const xml::Element& e, std::set<std::string>& out) {
  // Every attribute on every non-text descendant is tested with isAssetName, so the set also picks
  // up names that were already asset names before the save.
  for (const auto& [k, v] : e.attributes)
    if (isAssetName(v)) out.insert(v);
  for (const auto& c : e.children)
    if (!c.isText()) collectAssetNames(c, out);
}

}  // namespace

// Shared state of one VexaFiles, kept across its opens and saves.
struct VexaFiles::Impl {
  explicit Impl(FileAccess& f) : files(f) {}
  FileAccess& files;
  AssetStore assets;
  Stats stats;
  // Not owned, and null when no history is attached; every history step checks it before use.
  VersionHistory* history = nullptr;
  // Optional sink for history failures. Saves and opens go on when the history fails, and only
  // this line reports it.
  std::function<void(const std::string&)> historyLog;

  void logHistory(const std::string& line) const {
    if (historyLog) historyLog(line);
  }

  // Caches kept per document path, created on first use by caches() and dropped by forget when the
  // path is no longer open.
  struct PathCaches {
    xml::ConversionCache conversion;
    PackCache pack;
    // Lets a second save map a source to its asset name without decoding or reading it again.
    std::unordered_map<std::string, std::string> assetBySource;  // source text -> asset name
    struct ScannedPart {
      std::string rewritten;
      std::set<std::string> assetNames;
    };
    // Keyed by the whole part text, so an unchanged part is neither parsed nor rewritten again.
    std::unordered_map<std::string, ScannedPart> scanned;  // part text -> result
    // Normalised top-level nodes by the identity of the caller's record (held).
    std::unordered_map<const void*, std::pair<Value, Value>> normalized;
  };
  // unique_ptr keeps each PathCaches at a fixed address, so Built::caches stays valid while the
  // map grows.
  std::unordered_map<std::string, std::unique_ptr<PathCaches>> byPath;
  // Package entries this code does not understand, kept per document so each save writes them back
  // into the file.
  std::unordered_map<std::string, std::vector<PackageEntry>> carried;  // by document id
  std::unordered_map<std::string, xml::LayoutCache> layouts;           // by document id

  // Creates an empty cache set on the first request for a path.
  PathCaches& caches(const std::string& path) {
    auto& slot = byPath[path];
    if (!slot) slot = std::make_unique<PathCaches>();
    return *slot;
  }

  // A source as an asset name, or none when it stays as it is.
  std::optional<std::string> embed(const std::string& source, const std::string& documentPath,
                                   PathCaches& c) {
    // Sources that are empty, web-like or already asset names stay as they are.
    if (source.empty() || isWebAddress(source) || isAssetName(source)) return std::nullopt;
    // A source seen before on this path returns its earlier asset name without being read again.
    if (auto it = c.assetBySource.find(source); it != c.assetBySource.end()) return it->second;
    std::string bytes, extension;
    if (auto data = decodeDataUrl(source)) {
      bytes = std::move(data->bytes);
      extension = extensionForMediaType(data->mediaType);
    } else {
      // Sources that are not data URLs are read as files, resolved against the document's own
      // path.
      std::string path = resolveImportPath(documentPath, source);
      auto read = files.readBytes(path);
      if (!read) return std::nullopt;  // a source that cannot be read stays as it is
      bytes = std::move(read).value();
      extension = extensionOf(source);
      // A file source with no usable extension is stored with "png".
      if (extension.empty()) extension = "png";
    }
    // The asset name is derived from the bytes and extension by assetNameFor, then the bytes go to
    // the shared store under that name.
    std::string name = assetNameFor(bytes, extension);
    assets.add(name, std::move(bytes));
    c.assetBySource[source] = name;
    return name;
  }

  // Walks the element tree, replacing image sources with asset names in place.
  void embedInElement(xml::Element& e, const std::string& documentPath, PathCaches& c) {
    auto rewrite = [&](const char* attr) {
      const std::string* v = e.attribute(attr);
      if (!v) return;
      if (auto name = embed(*v, documentPath, c)) e.set(attr, *name);
    };
    // On Fill and Stroke, src is embedded only for kind "image" or "lottie"; on Image, the value
    // attribute is embedded.
    if (e.tag == "Fill" || e.tag == "Stroke") {
      const std::string* kind = e.attribute("kind");
      if (kind && (*kind == "image" || *kind == "lottie")) rewrite("src");
    } else if (e.tag == "Image") {
      rewrite("value");
    }
    for (auto& child : e.children)
      if (!child.isText()) embedInElement(child, documentPath, c);
  }

  // The part with its sources turned into asset names; cached by the part's text.
  const PathCaches::ScannedPart& scan(const std::string& text, const std::string& documentPath,
                                      PathCaches& c) {
    // The returned reference points into an unordered_map, whose element references stay valid as
    // it grows, so a later scan does not invalidate it.
    if (auto it = c.scanned.find(text); it != c.scanned.end()) return it->second;
    // Counts only the parts actually parsed, so an unchanged save reports 0.
    ++stats.assetsScanned;
    PathCaches::ScannedPart part;
    auto parsed = xml::parseXml(text);
    // A part that does not parse is written back verbatim and names no assets.
    if (!parsed) {
      part.rewritten = text;
    } else {
      xml::Element root = std::move(parsed).value();
      embedInElement(root, documentPath, c);
      part.rewritten = xml::writeXml(root);
      collectAssetNames(root, part.assetNames);
    }
    // The result is cached under the original text, not the rewritten one, because the next save
    // will produce the original text again.
    return c.scanned.emplace(text, std::move(part)).first->second;
  }
};

namespace {

// Normalisation works node by node, so a top-level node the caller did not
// change is normalised once and then reused, keeping its identity (which the
// conversion cache keys on).
Value normalizeCached(const Value& doc, VexaFiles::Impl::PathCaches& c) {
  // The document minus its top-level lists is normalised once for its own fields. The lists are
  // then normalised node by node below.
  Value lists = doc.with("children", Value(Array{}));
  if (doc["components"].isArray()) lists = lists.with("components", Value(Array{}));
  Value out = normalizeDocument(lists);
  std::unordered_map<const void*, std::pair<Value, Value>> next;
  auto normalizeList = [&](const Value& list) {
    Array result;
    result.reserve(list.size());
    for (const auto& node : list.asArray()) {
      // Nodes with no identity are normalised on every call, because they have no key to cache
      // under.
      const void* key = node.identity();
      if (key) {
        if (auto it = c.normalized.find(key); it != c.normalized.end()) {
          // A cached node that normalised to nothing is still remembered, and is still left out of
          // the list.
          if (it->second.second.isDefined()) result.push_back(it->second.second);
          // Only nodes seen in this call are moved to next, so nodes the caller removed drop out
          // of the cache.
          next.emplace(key, std::move(it->second));
          continue;
        }
      }
      // Each node is wrapped as a one-child document, so normalisation sees it as it would inside
      // the whole document.
      Value one =
          normalizeDocument(Value::object({{"children", Value::array({node})}}))["children"];
      // Normalisation may drop the node, and an undefined Value records that outcome.
      Value normalizedNode = one.size() == 1 ? one[0] : Value();
      if (normalizedNode.isDefined()) result.push_back(normalizedNode);
      // The caller's node is kept next to its result, so the identity used as the key belongs to a
      // value the cache still holds.
      if (key) next.emplace(key, std::make_pair(node, normalizedNode));
    }
    return Value(std::move(result));
  };
  out = out.with("children", normalizeList(doc["children"]));
  if (doc["components"].isArray()) out = out.with("components", normalizeList(doc["components"]));
  // Replacing, rather than merging, keeps the cache to the nodes of the latest document.
  c.normalized = std::move(next);
  return out;
}

}  // namespace

// The file access passed in is held by reference and must outlive this object.
VexaFiles::VexaFiles(FileAccess& files) : impl_(std::make_unique<Impl>(files)) {}
VexaFiles::~VexaFiles() = default;
AssetStore& VexaFiles::assets() {
  return impl_->assets;
}
const VexaFiles::Stats& VexaFiles::lastSave() const {
  return impl_->stats;
}

namespace {

// Loads an imported library from another .vexa file, using the file access of the document being
// opened.
class PackageLibraryLoader final : public LibraryLoader {
 public:
  explicit PackageLibraryLoader(FileAccess& files) : files_(files) {}
  // loaded is passed into the conversion so the library can use libraries already loaded.
  Result<Value> loadLibrary(const std::string& path, const Libraries& loaded) override {
    auto bytes = files_.readBytes(path);
    if (!bytes) return fail(bytes.error());
    auto unpacked = unpackVexa(*bytes);
    if (!unpacked) return fail(unpacked.error());
    // A library must begin with its mimetype entry, as a document must in openDocument.
    if (unpacked->firstName != "mimetype" || unpacked->firstData != kMimeType)
      return fail("Not a Vexa file (the first entry is not its mimetype).");
    // Only the converted document is returned; the conversion's report is not passed on.
    auto read = xml::vexaToDoc(unpacked->files, loaded);
    if (!read) return fail(read.error());
    return read->doc;
  }

 private:
  FileAccess& files_;
};

// The document of a set of XML parts: the libraries it imports first (its
// instances and references need them), then the conversion.
Result<OpenedDocument> readParts(const std::string& path,
                                 const std::map<std::string, std::string>& files,
                                 FileAccess& access) {
  // Converts a set of named part texts into an opened document. Open, and the opening of history
  // versions, both go through this.
  OpenedDocument out;
  Value imports;
  // Imports are read from document.xml before conversion. Without document.xml, imports stays
  // undefined.
  if (auto doc = files.find("document.xml"); doc != files.end()) {
    auto list = xml::readImports(doc->second);
    if (!list) return fail(list.error());
    Object map;
    for (const auto& [alias, src] : *list) map.set(alias, src);
    imports = Value(std::move(map));
  }
  std::vector<std::string> log;
  PackageLibraryLoader loader(access);
  // The library loader's messages go to log and are appended to the report after the conversion's
  // own lines.
  auto libraries = std::make_shared<Libraries>(vexa::loadLibraries(path, imports, loader, &log));

  // The conversion receives the loaded libraries, which its instances and references need.
  auto read = xml::vexaToDoc(files, *libraries);
  if (!read) return fail(read.error());
  // What the parts hold in a loose form (a size "39 ", an rgb() colour) is put
  // in today's shape here, as for every document the editor is given: the
  // canvas and the next save see one form.
  out.doc = normalizeDocument(read->doc);
  out.report = std::move(read->report);
  for (auto& line : log) out.report.push_back(std::move(line));
  // The legacy import fix runs only when at least one library loaded.
  if (!libraries->empty()) {
    LegacyLibraryFix fix = fixLegacyLibraryImports(out.doc, *libraries);
    out.doc = fix.document;
    if (!fix.report.empty()) out.report.push_back(fix.report);
  }
  out.libraries = std::move(libraries);
  return out;
}

}  // namespace

// Loads the libraries named by a document's imports value, relative to documentPath, through the
// package loader.
std::shared_ptr<const Libraries> VexaFiles::loadLibraries(const std::string& documentPath,
                                                          const Value& doc,
                                                          std::vector<std::string>* log) {
  PackageLibraryLoader loader(impl_->files);
  return std::make_shared<const Libraries>(
      vexa::loadLibraries(documentPath, doc["imports"], loader, log));
}

// Opens the bytes of a .vexa package. The document comes from its XML parts; assets, history,
// unknown entries and the layout cache are kept in this object's state for later saves.
Result<OpenedDocument> VexaFiles::openDocument(const std::string& path, std::string_view bytes) {
  if (!endsWithVexa(path))
    return fail(
        "Vexa opens .vexa files only. Convert a JSON design first: vexa convert design.json "
        "design.vexa");
  // The raw entry list is read first to check that the first entry is the mimetype, and it is kept
  // for the loop below; unpackVexa then supplies the parts by name.
  auto entries = readZip(bytes);
  if (!entries) return fail(entries.error());
  if (entries->empty() || (*entries)[0].name != "mimetype" || (*entries)[0].data != kMimeType)
    return fail("Not a Vexa file (the first entry is not its mimetype).");

  auto unpacked = unpackVexa(bytes);
  if (!unpacked) return fail(unpacked.error());
  const auto& files = unpacked->files;
  auto converted = readParts(path, files, impl_->files);
  if (!converted) return fail(converted.error());
  OpenedDocument out = std::move(*converted);

  // The other entries: assets to the store, the version history to the
  // history, everything unknown carried.
  const std::string documentId = out.doc["documentId"].asString();
  // history collects entries for the attached history. carried collects entries written back on
  // each save of this document id.
  std::vector<PackageEntry> carried, history;
  // unknown counts the carried entries that are not history entries, and only that count goes into
  // the report.
  std::size_t unknown = 0;
  for (auto& e : *entries) {
    // The mimetype is left out because packing writes its own.
    if (e.name == "mimetype") continue;
    if (e.name.starts_with("assets/")) {
      impl_->assets.add(e.name, e.data);
      continue;
    }
    // History entries go to the history only when one is attached; otherwise they fall through and
    // are carried.
    if (impl_->history && VersionHistory::isPackageEntry(e.name)) {
      history.push_back(std::move(e));
      continue;
    }
    // Known text parts were already converted, so they are not carried. A known name that is not
    // .xml or .json would still be carried.
    const bool text = (e.name.ends_with(".xml") || e.name.ends_with(".json"));
    if (text && isKnownTextEntry(e.name)) continue;
    // Without a history to take it in, the version history travels with the file.
    if (!e.name.starts_with("history/")) ++unknown;
    // Everything else is kept byte for byte for the next save.
    carried.push_back(std::move(e));
  }
  if (!history.empty()) {
    auto imported = impl_->history->importEntries(documentId, history);
    // A failed import is only logged; the document still opens.
    if (!imported) impl_->logHistory("History: could not take in the history of " + path);
  }
  if (unknown > 0)
    out.report.push_back(std::to_string(unknown) +
                         " package entries this version does not know are kept as they are");
  // An open that carries nothing clears any entries left under this id by an earlier open, so they
  // are not written into the new save.
  if (!carried.empty())
    impl_->carried[documentId] = std::move(carried);
  else
    impl_->carried.erase(documentId);

  // cache/layout.xml is preferred, and cache/layout.json is read only when it is absent. The
  // result seeds the previous layout for this id's next save.
  std::optional<xml::LayoutCache> layout;
  if (auto it = files.find("cache/layout.xml"); it != files.end())
    layout = xml::readLayoutXml(it->second);
  else if (auto j = files.find("cache/layout.json"); j != files.end())
    layout = xml::readLayoutJson(j->second);
  if (layout) impl_->layouts[documentId] = std::move(*layout);

  return out;
}

// Decodes base64 and opens the bytes as openDocument would, with the same path check.
Result<OpenedDocument> VexaFiles::openDocumentBase64(const std::string& path,
                                                     std::string_view base64) {
  auto bytes = fromBase64(base64);
  if (!bytes) return fail(bytes.error());
  return openDocument(path, *bytes);
}

// The extension is checked before reading, so a non-.vexa path is never read.
Result<OpenedDocument> VexaFiles::openFile(const std::string& path) {
  if (!endsWithVexa(path))
    return fail(
        "Vexa opens .vexa files only. Convert a JSON design first: vexa convert design.json "
        "design.vexa");
  auto bytes = impl_->files.readBytes(path);
  if (!bytes) return fail(bytes.error());
  return openDocument(path, *bytes);
}

// A path not ending in ".json" (in any case) is opened as a .vexa file.
Result<OpenedDocument> VexaFiles::openDesignFile(const std::string& path) {
  // Design JSON must be an object. It is normalised, and its libraries are loaded, but it gets no
  // carried entries, layout cache or history.
  if (path.size() < 5 || js::lower(path.substr(path.size() - 5)) != ".json") return openFile(path);
  auto bytes = impl_->files.readBytes(path);
  if (!bytes) return fail(bytes.error());
  JsonParse parsed = parseJson(*bytes);
  if (!parsed.ok()) return fail(path + ": " + parsed.error);
  if (!parsed.value.isObject())
    return fail(path + ": not a design document (the JSON is not an object).");
  OpenedDocument opened;
  opened.doc = normalizeDocument(parsed.value);
  opened.libraries = loadLibraries(path, opened.doc, &opened.report);
  // An empty library set stands in when loading returned none, so callers always get a non-null
  // pointer.
  if (!opened.libraries) opened.libraries = std::make_shared<const Libraries>();
  return opened;
}

namespace {

// The layout cache of a save: screens whose parts did not change keep their
// boxes; the others are asked of the renderer.
std::optional<std::string> layoutPart(const xml::WrittenFiles& written, const LayoutSource& layout,
                                      const xml::LayoutCache* previous) {
  // Screens are the top-level objects whose component flag is not true.
  const Value& doc = written.document;
  std::vector<const Value*> screens;
  // The cache is skipped when the document has no screens.
  for (const auto& node : doc["children"].asArray())
    if (node.isObject() && !node["component"].asBool()) screens.push_back(&node);
  if (screens.empty()) return std::nullopt;

  // Font tags, component part hashes and the tokens hash are gathered so that a screen's hash
  // changes when anything that can move its boxes changes.
  std::string fontTags, shared, tokens;
  std::map<std::string, std::string> partHash;
  for (const auto& [name, text] : written.files) {
    if (name == "document.xml") {
      // Every "<Font" tag in document.xml, up to its '>', is appended in order; the hash of that
      // text decides whether previous boxes can be trusted at all.
      for (std::size_t at = text.find("<Font"); at != std::string::npos;
           at = text.find("<Font", at + 1)) {
        std::size_t close = text.find('>', at);
        if (close == std::string::npos) break;
        fontTags += text.substr(at, close - at + 1);
      }
    } else if (name.starts_with("components/")) {
      // Component hashes are concatenated in the order the parts were written.
      shared += sha256Hex(text);
    } else if (name == "tokens.xml") {
      tokens = sha256Hex(text);
    } else if (name.starts_with("screens/")) {
      partHash[name] = sha256Hex(text);
    }
  }
  // shared holds the component hashes followed by the tokens hash, and each screen hash includes
  // it.
  shared += tokens;
  xml::LayoutCache cache;
  cache.engine = std::string(kLayoutEngine);
  cache.fonts = sha256Hex(fontTags);
  // A different engine or different fonts discards all previous boxes.
  const bool trustPrevious =
      previous && previous->engine == cache.engine && previous->fonts == cache.fonts;
  for (const Value* screen : screens) {
    xml::LayoutScreen s;
    s.uid = (*screen)["uid"].asString();
    // A screen's part is looked up by its id; a screen with no written part gets no cache entry.
    auto part = partHash.find("screens/" + (*screen)["id"].asString() + ".xml");
    if (part == partHash.end()) continue;
    // The hash covers the screen's own part and everything shared. Editing any component part, or
    // tokens.xml, therefore re-measures every screen.
    s.hash = sha256Hex(part->second + shared);
    const xml::LayoutScreen* old = nullptr;
    // Old boxes are reused only when both the uid and the hash match.
    if (trustPrevious)
      for (const auto& p : previous->screens)
        if (p.uid == s.uid && p.hash == s.hash) old = &p;
    // Only screens that changed are sent to the renderer through boxesOf.
    s.boxes = old ? old->boxes : layout.boxesOf(*screen);
    cache.screens.push_back(std::move(s));
  }
  return xml::writeLayoutXml(cache);
}

}  // namespace

namespace {

// A document converted for writing: its parts (with sources turned into asset
// names, and the layout cache when asked for) and the assets they name.
struct Built {
  // The SavedDocument being built; the entries it is packed from are the fields below.
  SavedDocument out;
  // Name and text of each part in write order, after asset rewriting; the layout cache is appended
  // last.
  std::vector<std::pair<std::string, std::string>> generated;
  // The asset entries the parts name, stored uncompressed.
  std::vector<PackageEntry> assets;
  // Points into Impl::byPath for the saved path. It stays valid while that path is open and forget
  // has not dropped it.
  VexaFiles::Impl::PathCaches* caches = nullptr;
};

// Comments and cache entries are left out of versions, so a change in either alone does not count
// as a new version.
bool isVersionPart(std::string_view name) {
  return name != "comments.xml" && !name.starts_with("cache/");
}

// Parts are keyed by name, so the map is ordered by name and a duplicate name keeps its first
// entry.
std::map<std::string, std::string> versionPartsOf(const Built& built) {
  std::map<std::string, std::string> parts;
  for (const auto& [name, text] : built.generated)
    if (isVersionPart(name)) parts.emplace(name, text);
  // Assets are part of a version, so the version can be opened later without the file.
  for (const PackageEntry& asset : built.assets) parts.emplace(asset.name, asset.data);
  return parts;
}

// Converts a document for writing to path, using and updating that path's caches. Every save and
// every version snapshot runs through it.
Built build(VexaFiles::Impl& m, const Value& doc, const Libraries& libraries,
            const std::string& path, const LayoutSource* layout) {
  Built built;
  VexaFiles::Impl::PathCaches& c = m.caches(path);
  built.caches = &c;
  // Stats are reset here, so lastSave reflects the most recent build, including one made only to
  // record a version.
  m.stats = VexaFiles::Stats{};

  // Normalised per node, so unchanged nodes keep their identity for the conversion cache.
  const Value normalized = normalizeCached(doc, c);
  // The conversion cache reuses parts for nodes it has already converted; partsConverted counts
  // those it had to redo.
  xml::WrittenFiles written = xml::docToFiles(normalized, libraries, &c.conversion);
  m.stats.partsConverted = c.conversion.convertedLastTime();

  SavedDocument& out = built.out;
  out.documentId = written.documentId;
  out.report = written.report;

  std::set<std::string> assetNames;
  // Each part is scanned, which may embed sources as assets; the asset names across all parts are
  // merged.
  for (const auto& [name, text] : written.files) {
    const auto& part = m.scan(text, path, c);
    built.generated.emplace_back(name, part.rewritten);
    assetNames.insert(part.assetNames.begin(), part.assetNames.end());
  }
  // Parts are rewritten only where a source became an asset name.
  written.files = built.generated;

  // written.files now holds the rewritten parts, so layout hashes see the same text that is saved.
  // A layout is built only when a layout source is given and reports this document as on canvas.
  if (layout && layout->isOnCanvas(doc)) {
    auto previous = m.layouts.find(out.documentId);
    auto part =
        layoutPart(written, *layout, previous == m.layouts.end() ? nullptr : &previous->second);
    if (part) {
      built.generated.emplace_back("cache/layout.xml", *part);
      // The new cache becomes the previous one for this id's next save.
      if (auto parsed = xml::readLayoutXml(*part)) m.layouts[out.documentId] = std::move(*parsed);
    }
  }

  // A named asset missing from the store is reported, but the save still succeeds and the entry is
  // left out.
  for (const auto& name : assetNames) {
    if (const std::string* bytes = m.assets.find(name))
      built.assets.push_back(PackageEntry{name, *bytes, Compression::Stored});
    else
      out.report.push_back(
          name + ": the asset's bytes are not in memory; the file refers to it without them");
  }
  return built;
}

}  // namespace

// Builds the package bytes without writing them; saveFile writes them. With a history attached,
// the history is associated and a version recorded first.
Result<SavedDocument> VexaFiles::saveDocument(const Value& doc, const Libraries& libraries,
                                              const std::string& path, SaveReason reason,
                                              const LayoutSource* layout) {
  if (!endsWithVexa(path)) return fail("Vexa saves .vexa files only");
  Impl& m = *impl_;
  // The id before any reassignment, used below to move carried entries.
  const std::string oldId = doc["documentId"].asString();

  // The history follows the file: saved under a new name while the old file
  // is still there, the document takes a copy of its history under a new id.
  Value source = doc;
  // associate receives an existence check on the file system. When it returns a different id, the
  // document is built under that id.
  if (m.history) {
    auto kept =
        m.history->associate(oldId, path, [&m](const std::string& p) { return m.files.exists(p); });
    // A failed association is logged, and the save goes on under the old id.
    if (!kept)
      m.logHistory("History: could not record a version");
    else if (*kept != oldId)
      source = doc.with("documentId", *kept);
  }

  Built built = build(m, source, libraries, path, layout);
  SavedDocument out = std::move(built.out);

  if (m.history) {
    VersionRequest request;
    request.path = path;
    // Autosaves pass a minimum gap to the history; other saves record with no gap.
    if (reason == SaveReason::Autosave) request.minimumGapMs = kAutosaveVersionGapMs;
    if (!m.history->record(out.documentId, versionPartsOf(built), request))
      m.logHistory("History: could not record a version");
  }

  // Assets come first, followed by any carried entries.
  std::vector<PackageEntry> extra = std::move(built.assets);
  // Entries carried from the opened file follow the document to its new id.
  if (oldId != out.documentId) {
    auto it = m.carried.find(oldId);
    if (it != m.carried.end()) {
      m.carried[out.documentId] = std::move(it->second);
      m.carried.erase(it);
    }
  }
  // Carried entries are copied, not moved, so every later save writes them again.
  if (auto it = m.carried.find(out.documentId); it != m.carried.end())
    for (const auto& e : it->second) extra.push_back(e);

  // The path's pack cache lets unchanged entries skip recompression; entriesCompressed reports how
  // many were compressed.
  out.bytes = packEntries(built.generated, extra, &built.caches->pack);
  m.stats.entriesCompressed = built.caches->pack.compressedLastTime();
  return out;
}

// Writes a copy whose package includes the history of the original, with the current state
// recorded as its latest version.
Result<SavedDocument> VexaFiles::saveCopyWithHistory(const Value& doc, const Libraries& libraries,
                                                     const std::string& path,
                                                     const LayoutSource* layout) {
  if (!endsWithVexa(path)) return fail("Vexa saves .vexa files only");
  Impl& m = *impl_;
  const std::string id = doc["documentId"].asString();
  std::vector<PackageEntry> history;
  if (m.history) {
    // The state being copied is in the history the copy carries.
    auto parts = versionParts(doc, libraries, path);
    // Unlike saveDocument, a history failure here fails the copy.
    if (!parts) return fail(parts.error());
    // The current state is recorded under the original's id, and that id's history entries are
    // then taken for the copy.
    auto recorded = m.history->record(parts->documentId, parts->parts, VersionRequest{});
    if (!recorded) return fail(recorded.error());
    history = m.history->packageEntries(parts->documentId);
  }
  // The copy is a document of its own: opened, it takes the history in under
  // its own id instead of sharing the original's.
  Built built = build(m, doc.with("documentId", newUid()), libraries, path, layout);
  SavedDocument out = std::move(built.out);
  std::vector<PackageEntry> extra = std::move(built.assets);
  // Carried entries come from the original's id, but its old history entries are dropped, since
  // the freshly packaged history replaces them. The build under a new uid means the copy, when
  // opened, takes in the history under its own id.
  if (auto it = m.carried.find(id); it != m.carried.end())
    for (const auto& e : it->second)
      if (!e.name.starts_with("history/")) extra.push_back(e);
  for (auto& e : history) extra.push_back(std::move(e));
  // No pack cache is passed, so every entry is compressed.
  out.bytes = packEntries(built.generated, extra);
  return out;
}

// Builds without a layout and returns the version parts. This resets stats and fills the path's
// caches as a side effect.
Result<DocumentParts> VexaFiles::versionParts(const Value& doc, const Libraries& libraries,
                                              const std::string& path) {
  // The id comes from the conversion, not directly from doc.
  Built built = build(*impl_, doc, libraries, path, nullptr);
  return DocumentParts{built.out.documentId, versionPartsOf(built)};
}

// Returns the document id that the version was recorded under.
Result<std::string> VexaFiles::recordVersion(const Value& doc, const Libraries& libraries,
                                             const std::string& path,
                                             const VersionRequest& request) {
  if (!impl_->history) return fail("There is no version history here.");
  auto parts = versionParts(doc, libraries, path);
  if (!parts) return fail(parts.error());
  VersionRequest r = request;
  // An empty request path defaults to the save path.
  if (r.path.empty()) r.path = path;
  auto recorded = impl_->history->record(parts->documentId, parts->parts, r);
  if (!recorded) return fail(recorded.error());
  return parts->documentId;
}

// Rebuilds a recorded version as an opened document. Its assets are added to the shared store so
// the document's asset names resolve.
Result<OpenedDocument> VexaFiles::openVersion(const std::string& documentId, int n,
                                              const std::string& path) {
  if (!impl_->history) return fail("There is no version history here.");
  auto contents = impl_->history->contents(documentId, n);
  if (!contents) return fail(contents.error());
  std::map<std::string, std::string> files;
  // Entries that are neither assets nor .xml or .json are ignored.
  for (auto& [name, bytes] : *contents) {
    if (name.starts_with("assets/"))
      impl_->assets.add(name, std::move(bytes));
    else if (name.ends_with(".xml") || name.ends_with(".json"))
      files.emplace(name, std::move(bytes));
  }
  // Nothing is carried and no layout cache is seeded, unlike openDocument.
  return readParts(path, files, impl_->files);
}

// Not owned; the caller keeps the history alive while it is set, and null detaches it.
void VexaFiles::setHistory(VersionHistory* history) {
  impl_->history = history;
}
VersionHistory* VexaFiles::history() const {
  return impl_->history;
}
// Replaces any earlier sink; an empty function silences history messages.
void VexaFiles::setHistoryLog(std::function<void(const std::string&)> log) {
  impl_->historyLog = std::move(log);
}

// Writes only after a successful build.
Result<SavedDocument> VexaFiles::saveFile(const Value& doc, const Libraries& libraries,
                                          const std::string& path, SaveReason reason,
                                          const LayoutSource* layout) {
  auto saved = saveDocument(doc, libraries, path, reason, layout);
  if (!saved) return saved;
  // The version has already been recorded by saveDocument when this write runs, so a failed write
  // still leaves that version in the history.
  auto written = impl_->files.writeBytes(path, saved->bytes);
  if (!written) return fail(written.error());
  return saved;
}

// Drops path caches and layout caches for paths and ids no longer open.
void VexaFiles::forget(const std::vector<std::string>& openPaths,
                       const std::vector<std::string>& openDocumentIds) {
  auto open = [](const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
  };
  // Dropping a path's caches makes the next save of that path convert, scan and compress
  // everything again.
  std::erase_if(impl_->byPath, [&](const auto& kv) { return !open(openPaths, kv.first); });
  // Once dropped, a layout cache is rebuilt from scratch on the next save of that document.
  std::erase_if(impl_->layouts, [&](const auto& kv) { return !open(openDocumentIds, kv.first); });
  // Carried entries stay while they hold anything: dropping them would lose data.
  std::erase_if(impl_->carried, [&](const auto& kv) { return kv.second.empty(); });
}

}  // namespace vexa::file
