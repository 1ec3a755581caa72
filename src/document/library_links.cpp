// Linked libraries: loading them through the file module's loader, the path
// rules, old ".zeph"/".json" libraries, and aliases for pasted layers.
#include <deque>
#include <map>
#include <optional>
#include <unordered_set>

#include "base/js.h"
#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

namespace {

// Loads linked libraries and keeps references to them consistent. Import paths are given forward
// slashes, resolved against the importing file's folder and redirected from ".zeph" or ".json" to
// ".vexa". loadLibraries then loads them breadth-first, follows each library's own imports up to
// kMaxLibraryLevels and loads each resolved path once. fixLegacyLibraryImports rewrites legacy
// import paths and the "alias:uid" references whose uids were hashed in conversion. The
// pasted-layer helpers choose or add an import alias for a source library and rename alias
// prefixes inside copied nodes.
std::string slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool hasDriveLetter(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

bool isAbsolutePath(std::string_view p) {
  return (!p.empty() && p[0] == '/') || hasDriveLetter(p);
}

// The root of a path ("/", "C:/", "C:" or "") and its segments with "." and
// ".." applied.
struct SplitPath {
  std::string root;
  std::vector<std::string> segments;
};

// "C:" and a leading run of slashes form the root; "." and empty segments are dropped, and ".."
// removes the previous segment. A ".." that cannot remove anything is kept only in a relative
// path. Examples: "a/./b/../c" gives "a/c", "../x" stays "../x", and "/../x" gives root "/" and
// "x".
SplitPath splitPath(const std::string& path) {
  SplitPath out;
  std::string_view rest = path;
  if (hasDriveLetter(rest)) {
    out.root = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  if (!rest.empty() && rest[0] == '/') {
    out.root += '/';
    while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
  }
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    std::string segment(rest.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (segment == "..") {
      if (!out.segments.empty() && out.segments.back() != "..")
        out.segments.pop_back();
      else if (out.root.empty())
        out.segments.push_back(segment);  // above a relative start
    } else if (!segment.empty() && segment != ".") {
      out.segments.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

std::string joinSplit(const SplitPath& path) {
  std::string out = path.root;
  for (std::size_t i = 0; i < path.segments.size(); ++i) {
    if (i) out += '/';
    out += path.segments[i];
  }
  return out;
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::string folderOf(std::string_view path) {
  std::string p = slashes(path);
  std::size_t slash = p.rfind('/');
  // Without a slash the folder is the drive ("C:" from "C:file") or empty; a file directly under
  // the root gets "/".
  if (slash == std::string::npos) return hasDriveLetter(p) ? p.substr(0, 2) : std::string();
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

// Absolute and drive paths only have their slashes converted. Relative ones are joined to the
// importing file's folder and normalised, so "../lib/ui.vexa" imported from "/work/app/main.vexa"
// becomes "/work/lib/ui.vexa".
std::string resolveImportPath(std::string_view importingFile, std::string_view importPath) {
  std::string path = slashes(importPath);
  if (isAbsolutePath(path)) return path;
  std::string folder = folderOf(importingFile);
  std::string combined =
      folder.empty() ? path : (folder.back() == '/' ? folder : folder + "/") + path;
  return joinSplit(splitPath(combined));
}

bool isLegacyLibraryPath(std::string_view path) {
  std::string lower = js::lower(path);
  return endsWith(lower, ".zeph") || endsWith(lower, ".json");
}

std::string vexaLibraryPath(std::string_view path) {
  if (!isLegacyLibraryPath(path)) return std::string(path);
  std::size_t dot = path.rfind('.');
  // Only the last extension is replaced: "ui.zeph" becomes "ui.vexa".
  return std::string(path.substr(0, dot)) + ".vexa";
}

std::string relativePath(std::string_view folder, std::string_view target) {
  SplitPath from = splitPath(slashes(folder));
  SplitPath to = splitPath(slashes(target));
  // Roots are compared without regard to case. Different roots, such as another drive or an
  // absolute path against a relative one, give the target's normalised form instead of a relative
  // path.
  if (js::lower(from.root) != js::lower(to.root)) return joinSplit(to);
  std::size_t common = 0;
  while (common < from.segments.size() && common < to.segments.size() &&
         from.segments[common] == to.segments[common])
    ++common;
  std::string out;
  // One "../" for each folder segment past the common prefix, then the target's remaining
  // segments: from "/a/b" to "/a/c/d.vexa" gives "../c/d.vexa".
  for (std::size_t i = common; i < from.segments.size(); ++i) out += "../";
  for (std::size_t i = common; i < to.segments.size(); ++i) {
    out += to.segments[i];
    if (i + 1 < to.segments.size()) out += '/';
  }
  return out;
}

Libraries loadLibraries(std::string_view documentPath, const Value& imports, LibraryLoader& loader,
                        std::vector<std::string>* log,
                        std::vector<std::pair<std::string, std::string>>* paths) {
  struct Pending {
    std::string alias;
    std::string importPath;
    std::string importingFile;
    int level;
  };
  Libraries libraries;
  // A failed path is remembered as well, so it is attempted only once and later imports of it are
  // skipped without another log line.
  std::map<std::string, std::optional<Value>> visited;  // path -> library, or none when it failed
  std::deque<Pending> queue;
  for (const auto& [alias, path] : imports.asObject())
    if (path.isString()) queue.push_back({alias, path.asString(), std::string(documentPath), 0});

  while (!queue.empty()) {
    Pending item = std::move(queue.front());
    queue.pop_front();
    // The first item to claim an alias keeps it. Breadth-first order means the document's own
    // imports claim their aliases before any nested library can. Items at kMaxLibraryLevels or
    // deeper are dropped.
    if (item.level >= kMaxLibraryLevels || libraries.contains(item.alias)) continue;
    std::string path = vexaLibraryPath(resolveImportPath(item.importingFile, item.importPath));
    auto seen = visited.find(path);
    // A path already loaded under another alias is shared under this one without loading it again;
    // paths records it only when the alias was newly added.
    if (seen != visited.end()) {
      if (seen->second && libraries.add(item.alias, *seen->second) && paths)
        paths->emplace_back(item.alias, path);
      continue;
    }
    Result<Value> loaded = loader.loadLibrary(path, libraries);
    if (!loaded) {
      visited.emplace(path, std::nullopt);
      if (log) log->push_back("Failed to load import " + item.alias + " -> " + path);
      continue;
    }
    Value library = std::move(loaded.value());
    visited.emplace(path, library);
    libraries.add(item.alias, library);
    if (paths) paths->emplace_back(item.alias, path);
    for (const auto& [alias, importPath] : library["imports"].asObject())
      if (importPath.isString())
        queue.push_back({alias, importPath.asString(), path, item.level + 1});
  }
  return libraries;
}

// ---------------------------------------------------------------------------
// Old libraries converted to .vexa

namespace {

using RefRewrite = std::function<std::string(const std::string& reference)>;

std::string rewriteSegments(const std::string& key, const RefRewrite& rewrite) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = key.find('/', start);
    out +=
        rewrite(key.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

Value rewriteNodeRefs(const Value& node, const RefRewrite& rewrite);

Value rewriteOverrides(const Value& overrides, const RefRewrite& rewrite) {
  Object out;
  bool changed = false;
  for (const auto& [key, change] : overrides.asObject()) {
    std::string newKey = rewriteSegments(key, rewrite);
    Value next = change;
    // A record with a type is a swap, a whole node to rewrite; a plain record has only its
    // children rewritten.
    if (change.has("type"))
      next = rewriteNodeRefs(change, rewrite);
    else if (change["children"].isArray())
      next =
          detail::mapChildren(change, [&](const Value& c) { return rewriteNodeRefs(c, rewrite); });
    changed = changed || newKey != key || !next.sameAs(change);
    out.set(newKey, next);
  }
  // The original object is returned when nothing moved, so callers can detect no change with
  // sameAs.
  return changed ? Value(std::move(out)) : overrides;
}

Value rewriteNodeRefs(const Value& node, const RefRewrite& rewrite) {
  Value out = node;
  if (detail::isInstanceNode(node)) {
    if (node["of"].isString()) {
      std::string of = rewrite(node["of"].asString());
      if (of != node["of"].asString()) out = out.with("of", Value(of));
    }
    if (node["overrides"].isObject()) {
      Value overrides = rewriteOverrides(node["overrides"], rewrite);
      if (!overrides.sameAs(node["overrides"])) out = out.with("overrides", overrides);
    }
  }
  return detail::mapChildren(out, [&](const Value& c) { return rewriteNodeRefs(c, rewrite); });
}

Value rewriteDocumentRefs(const Value& document, const RefRewrite& rewrite) {
  Value out = document;
  for (const char* list : {"children", "components"}) {
    if (!document[list].isArray()) continue;
    Value mapped = detail::mapList(document[list],
                                   [&](const Value& n) { return rewriteNodeRefs(n, rewrite); });
    if (!mapped.sameAs(document[list])) out = out.with(list, mapped);
  }
  return out;
}

}  // namespace

// Only imports with a legacy extension are touched. For each one, the uids in its loaded library
// are collected. A reference "alias:x" moves to "alias:" plus seedHash(x) only when x is not a uid
// there and the hash is, so references that are already valid, and ones with no hashed
// counterpart, stay as they are.
LegacyLibraryFix fixLegacyLibraryImports(const Value& document, const Libraries& libraries) {
  LegacyLibraryFix fix{document, 0, {}};
  std::map<std::string, std::unordered_set<std::string>>
      legacyUids;  // alias -> uids of its library
  Value imports = document["imports"];
  for (const auto& [alias, path] : document["imports"].asObject()) {
    if (!path.isString() || !isLegacyLibraryPath(path.asString())) continue;
    imports = imports.with(alias, Value(vexaLibraryPath(path.asString())));
    // An alias whose library did not load still has its path rewritten, but its uid set stays
    // empty, so none of its references move.
    std::unordered_set<std::string>& uids = legacyUids[alias];
    if (const Value* library = libraries.find(alias)) {
      auto collect = [&](const Value& n) { uids.insert(detail::uidOf(n)); };
      detail::forEachNode((*library)["children"], collect);
      detail::forEachNode((*library)["components"], collect);
    }
  }
  // With no legacy import, the document is returned as given, with zero moved references and an
  // empty report.
  if (legacyUids.empty()) return fix;
  fix.document = document.with("imports", imports);
  fix.document = rewriteDocumentRefs(fix.document, [&](const std::string& reference) {
    std::size_t colon = reference.find(':');
    if (colon == std::string::npos) return reference;
    auto uids = legacyUids.find(reference.substr(0, colon));
    if (uids == legacyUids.end()) return reference;
    std::string rest = reference.substr(colon + 1);
    if (uids->second.count(rest)) return reference;
    std::string derived = seedHash(rest);
    if (!uids->second.count(derived)) return reference;
    ++fix.movedRefs;
    return reference.substr(0, colon + 1) + derived;
  });
  if (fix.movedRefs > 0)
    fix.report =
        std::to_string(fix.movedRefs) + " library refs moved to the converted .vexa library";
  return fix;
}

// ---------------------------------------------------------------------------
// Pasted layers from another document

std::string aliasFromFileName(std::string_view path) {
  std::string p = slashes(path);
  std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string lower = js::lower(name);
  std::string alias;
  bool inRun = false;
  for (char c : lower) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      alias.push_back(c);
      inRun = false;
    } else if (!inRun) {
      alias.push_back('-');
      inRun = true;
    }
  }
  std::size_t start = alias.find_first_not_of('-');
  if (start == std::string::npos) return "lib";
  std::size_t end = alias.find_last_not_of('-');
  return alias.substr(start, end - start + 1);
}

PastedLibrary aliasForPastedLibrary(const Value& targetImports, std::string_view targetDocumentPath,
                                    std::string_view libraryPath, std::string_view sourceAlias) {
  // An existing import whose resolved path equals the library's normalised path is reused, and the
  // imports are left unchanged.
  std::string wanted = joinSplit(splitPath(slashes(libraryPath)));
  for (const auto& [alias, path] : targetImports.asObject())
    if (path.isString() && resolveImportPath(targetDocumentPath, path.asString()) == wanted)
      return PastedLibrary{alias, targetImports};
  auto taken = [&](std::string_view alias) { return targetImports.has(alias); };
  // The source document's alias is kept when it is free; otherwise one is made from the file name
  // and numbered, as in "icons", then "icons-2".
  std::string alias = !sourceAlias.empty() && !taken(sourceAlias)
                          ? std::string(sourceAlias)
                          : uniqueReadableId(aliasFromFileName(libraryPath), taken);
  // The new import is stored relative to the target document's folder.
  std::string relative = relativePath(folderOf(targetDocumentPath), libraryPath);
  Value imports = targetImports.isObject() ? targetImports : Value(Object{});
  return PastedLibrary{alias, imports.with(alias, Value(relative))};
}

namespace {

// Renames the alias in three places: string values starting with "$from:", keeping the dollar
// sign; an instance's "of" starting with "from:"; and each segment of its override keys that
// starts with "from:". Other values are walked recursively, and unchanged subtrees are returned as
// they were.
Value renameInValue(const Value& value, const std::string& from, const std::string& to) {
  if (value.isString()) {
    const std::string& s = value.asString();
    std::string prefix = "$" + from + ":";
    if (s.rfind(prefix, 0) == 0) return Value("$" + to + ":" + s.substr(prefix.size()));
    return value;
  }
  if (value.isArray())
    return detail::mapList(value, [&](const Value& v) { return renameInValue(v, from, to); });
  if (!value.isObject()) return value;
  std::string aliasPrefix = from + ":";
  auto renameRef = [&](const std::string& ref) {
    return ref.rfind(aliasPrefix, 0) == 0 ? to + ":" + ref.substr(aliasPrefix.size()) : ref;
  };
  Object out;
  bool changed = false;
  bool instance = detail::isInstanceNode(value);
  for (const auto& [key, member] : value.asObject()) {
    Value next;
    if (instance && key == "of" && member.isString()) {
      next = Value(renameRef(member.asString()));
      // The original member is kept when its text is unchanged, so the sameAs check below sees no
      // change.
      if (next.asString() == member.asString()) next = member;
    } else if (instance && key == "overrides" && member.isObject()) {
      Object overrides;
      bool renamed = false;
      for (const auto& [path, change] : member.asObject()) {
        std::string newPath = rewriteSegments(path, renameRef);
        Value newChange = renameInValue(change, from, to);
        renamed = renamed || newPath != path || !newChange.sameAs(change);
        overrides.set(newPath, newChange);
      }
      next = renamed ? Value(std::move(overrides)) : member;
    } else {
      next = renameInValue(member, from, to);
    }
    changed = changed || !next.sameAs(member);
    out.set(key, next);
  }
  return changed ? Value(std::move(out)) : value;
}

}  // namespace

Value renameLibraryAlias(const Value& nodes, std::string_view from, std::string_view to) {
  if (from == to) return nodes;
  return renameInValue(nodes, std::string(from), std::string(to));
}

}  // namespace vexa
