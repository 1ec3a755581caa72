// Parts -> document.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "document/xml/design_xml.h"
#include "document/xml/parts_internal.h"
#include "document/xml/prototype_xml.h"
#include "document/xml/reader_internal.h"

namespace vexa::xml {

using namespace detail;

namespace detail {

// Returns the finished record of a local component, building it on first request and keeping it in
// componentsBuilt, so later calls return the stored value. It returns nullptr when no components/
// file has this id, or when the component is asked for while it is still being built.
const Value* ReadContext::component(const std::string& id) {
  if (auto it = componentsBuilt.find(id); it != componentsBuilt.end()) return &it->second;
  auto file = componentFiles.find(id);
  if (file == componentFiles.end()) return nullptr;
  // The building set is the recursion guard: a component that reaches itself through its own
  // children gets nullptr instead of being read again without end.
  if (building.count(id)) return nullptr;  // a component inside itself: read once
  building.insert(id);
  // The scope is the component's own id, because a component opens a readable-id scope of its own.
  ReadPlace place;
  place.scope = id;
  Value node = readNode(file->second, place, *this);
  node = node.with("component", true);
  if (node["metadata"].isObject()) node = node.with("metadata", withMetadataTag(node["metadata"]));
  // The id leaves building before the value is stored, so a later request finds it in
  // componentsBuilt instead of hitting the guard.
  building.erase(id);
  return &(componentsBuilt[id] = node);
}

// Turns a component reference into a uid. For "alias:id" with a loaded library, it searches that
// library's children, then its components, and returns "alias:uid" (e.g. "ui:Button" with
// component id Button, uid u1 gives "ui:u1"). If the alias is a library but no component matches,
// it returns empty and the local lookup is not tried. An unknown alias falls through and the whole
// text is treated as a local id.
std::string ReadContext::componentUid(const std::string& ofText) {
  std::size_t colon = ofText.find(':');
  if (colon != std::string::npos && libraries) {
    const std::string alias = ofText.substr(0, colon);
    if (const Value* lib = libraries->find(alias)) {
      // The library's own readable id names the component there.
      const std::string id = ofText.substr(colon + 1);
      std::string found;
      std::function<void(const Value&)> walk = [&](const Value& list) {
        for (const auto& n : list.asArray()) {
          // The first match in a depth-first, parent-before-children walk wins. After a match,
          // each remaining level of the walk stops at its next item.
          if (!found.empty()) return;
          if (n["component"].asBool() && n["id"].asString() == id) found = n["uid"].asString();
          walk(n["children"]);
        }
      };
      walk((*lib)["children"]);
      walk((*lib)["components"]);
      return found.empty() ? std::string() : alias + ":" + found;
    }
  }
  // A component being read right now already has its uid in its file.
  if (auto it = componentsBuilt.find(ofText); it != componentsBuilt.end())
    return it->second["uid"].asString();
  // While the component is being built, component() would return nullptr, so the uid is taken
  // straight from its file's root attribute. It is used only if it is well formed, and is empty
  // otherwise.
  if (building.count(ofText)) {
    auto file = componentFiles.find(ofText);
    if (file != componentFiles.end()) {
      const std::string* uid = file->second.attribute("uid");
      if (uid && isWellFormedUid(*uid)) return *uid;
    }
    return std::string();
  }
  if (const Value* c = component(ofText)) return (*c)["uid"].asString();
  return std::string();
}

// Tells whether the referenced component's size under key (e.g. width) is a string starting with
// "fill". A file not yet built is judged from its Extra element alone, without reading the whole
// component.
bool ReadContext::componentFills(const std::string& ofText, const std::string& key) {
  auto fills = [&](const Value& record) {
    const Value& size = record[key];
    return size.isString() && size.asString().starts_with("fill");
  };
  std::size_t colon = ofText.find(':');
  if (colon != std::string::npos && libraries && libraries->find(ofText.substr(0, colon))) {
    std::string uid = componentUid(ofText);
    if (uid.empty()) return false;
    // The uid returned for a library begins with the same alias as ofText, so cutting at the same
    // colon offset leaves the library-local uid.
    auto c = findComponent(*libraries->find(ofText.substr(0, colon)), uid.substr(colon + 1));
    return c && fills(*c);
  }
  if (auto it = componentsBuilt.find(ofText); it != componentsBuilt.end()) return fills(it->second);
  auto file = componentFiles.find(ofText);
  if (file == componentFiles.end()) return false;
  const Element* extra = file->second.child("Extra");
  return extra && fills(readExtra(*extra));
}

// Gives the referenced component's type from the same three sources as componentFills. A local
// file whose Extra has no string type counts as "frame". An unknown reference gives "".
std::string ReadContext::componentKind(const std::string& ofText) {
  std::size_t colon = ofText.find(':');
  if (colon != std::string::npos && libraries && libraries->find(ofText.substr(0, colon))) {
    std::string uid = componentUid(ofText);
    if (uid.empty()) return "";
    auto c = findComponent(*libraries->find(ofText.substr(0, colon)), uid.substr(colon + 1));
    return c ? (*c)["type"].asString() : "";
  }
  if (auto it = componentsBuilt.find(ofText); it != componentsBuilt.end())
    return it->second["type"].asString();
  auto file = componentFiles.find(ofText);
  if (file == componentFiles.end()) return "";
  if (const Element* extra = file->second.child("Extra")) {
    Value rec = readExtra(*extra);
    if (rec["type"].isString()) return rec["type"].asString();
  }
  return "frame";
}

}  // namespace detail

namespace {

// Fails with a readable message when the part is absent or does not parse; otherwise it passes the
// parsed root through.
Result<Element> parsePart(const std::map<std::string, std::string>& files,
                          const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return fail("The package has no " + name + ".");
  auto parsed = parseXml(it->second);
  if (!parsed) return fail(name + ": " + parsed.error());
  return parsed;
}

// parseInt of the text before the first "." (NaN reads as no objection).
bool majorAboveOne(const std::string& format) {
  // Leading blanks are skipped and the digits are read up to the first non-digit. "2.0" gives 2
  // (refused), "1.1" gives 1 (accepted). Text with no leading number, such as "x", is accepted.
  const char* s = format.c_str();
  while (*s == ' ' || *s == '\t' || *s == '\n') ++s;
  char* end = nullptr;
  long major = std::strtol(s, &end, 10);
  if (end == s) return false;
  return major > 1;
}

// Links and motion clocks written by hand may name their target by readable id
// only: such targets become uids (the layer's own scope first, then the screens
// and components).
class TargetResolver {
 public:
  // topLevel_ maps the readable id of each top-level screen and component to its uid. If two share
  // an id, the later one wins, so a component overrides a screen. uids_ gathers every uid in all
  // those trees, so a target that is already a uid is left alone.
  explicit TargetResolver(const Value& doc) {
    for (const char* list : {"children", "components"})
      for (const auto& node : doc[list].asArray()) {
        topLevel_[node["id"].asString()] = node["uid"].asString();
        collect(node);
      }
  }

  // scope_ is rebuilt for each top-level node from its descendants alone. When no node changes,
  // the very same list value is returned, so identity checks made on it later still hold.
  Value resolveList(const Value& list) {
    Array out;
    bool changed = false;
    for (const auto& node : list.asArray()) {
      scope_.clear();
      scopeOf(node);
      Value fixed = resolveNode(node);
      changed = changed || !fixed.sameAs(node);
      out.push_back(fixed);
    }
    return changed ? Value(std::move(out)) : list;
  }

 private:
  void collect(const Value& node) {
    uids_.insert(node["uid"].asString());
    for (const auto& c : node["children"].asArray()) collect(c);
  }
  void scopeOf(const Value& node) {
    for (const auto& c : node["children"].asArray()) {
      // emplace keeps the first descendant with a given id, so a repeated id inside one scope
      // resolves to the earlier node in the walk.
      if (c["id"].isString()) scope_.emplace(c["id"].asString(), c["uid"].asString());
      scopeOf(c);
    }
  }
  // Example: a link target "home" that is no uid, is absent from the current scope, and is a
  // top-level screen id with uid u9 becomes "u9". Unknown targets and empty ones stay as written.
  std::optional<std::string> lookup(const std::string& target) {
    if (target.empty() || uids_.count(target)) return std::nullopt;
    if (auto it = scope_.find(target); it != scope_.end()) return it->second;
    if (auto it = topLevel_.find(target); it != topLevel_.end()) return it->second;
    return std::nullopt;
  }
  // New values are built only where something was rewritten, so unchanged subtrees keep their
  // identity.
  Value resolveNode(const Value& node) {
    Value out = node;
    const Value& metadata = node["metadata"];
    const Value& links = metadata["prototype"]["links"];
    if (links.isArray()) {
      Value fixedLinks = links;
      for (std::size_t i = 0; i < links.size(); ++i)
        if (auto uid = lookup(links[i]["target"].asString()))
          fixedLinks = fixedLinks.withAt(i, links[i].with("target", *uid));
      if (!fixedLinks.sameAs(links))
        out = out.with("metadata",
                       metadata.with("prototype", metadata["prototype"].with("links", fixedLinks)));
    }
    if (auto uid = lookup(metadata["motion"]["clock"].asString())) {
      // The motion clock is set on out's metadata, which may already carry the rewritten links, so
      // neither change overwrites the other.
      const Value& m = out["metadata"];
      out = out.with("metadata", m.with("motion", m["motion"].with("clock", *uid)));
    }
    if (node["children"].isArray()) {
      Array kids;
      bool changed = false;
      for (const auto& c : node["children"].asArray()) {
        Value fixed = resolveNode(c);
        changed = changed || !fixed.sameAs(c);
        kids.push_back(fixed);
      }
      if (changed) out = out.with("children", Value(std::move(kids)));
    }
    return out;
  }

  std::unordered_set<std::string> uids_;
  std::unordered_map<std::string, std::string> topLevel_;
  std::unordered_map<std::string, std::string> scope_;
};

}  // namespace

// Only direct children of the root are looked at, and an Import lacking either alias or src is
// skipped silently.
Result<std::vector<std::pair<std::string, std::string>>> readImports(std::string_view documentXml) {
  auto parsed = parseXml(documentXml);
  if (!parsed) return fail("document.xml: " + parsed.error());
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& c : parsed->children) {
    if (c.isText() || c.tag != "Import") continue;
    const std::string* alias = c.attribute("alias");
    const std::string* src = c.attribute("src");
    if (alias && src) out.emplace_back(*alias, *src);
  }
  return out;
}

Result<ReadDocument> vexaToDoc(const std::map<std::string, std::string>& files,
                               const Libraries& libraries) {
  // Order matters: the format is checked first, token tables come before any node is read (nodes
  // resolve token references against ctx.refs), and all component files are parsed before screens,
  // so components can be built on demand.
  auto document = parsePart(files, "document.xml");
  if (!document) return fail(document.error());
  const Element& root = *document;
  // A document.xml without a format attribute counts as 1.0.
  const std::string format = root.has("format") ? *root.attribute("format") : "1.0";
  if (majorAboveOne(format))
    return fail("This file uses Vexa format " + format + "; this editor reads 1.x.");

  ReadContext ctx;
  ctx.libraries = &libraries;
  ctx.files = &files;
  for (const auto& [alias, lib] : libraries) ctx.refs.libraries[alias] = TokenTable::of(lib);

  Object doc;
  doc.set("version", "3.0");
  if (const std::string* id = root.attribute("id")) doc.set("documentId", *id);

  TokensRead tokens;
  // tokens.xml is optional, but when present it must parse or the whole read fails.
  if (files.count("tokens.xml")) {
    auto parsed = parsePart(files, "tokens.xml");
    if (!parsed) return fail(parsed.error());
    tokens = readTokensPart(*parsed);
  }
  ctx.refs.document = tokens.table;

  // Every component file is parsed before anything is read.
  for (const auto& [name, text] : files) {
    if (!name.starts_with("components/") || !name.ends_with(".xml")) continue;
    // This strips "components/" (11 characters) and ".xml" (4): "components/Button.xml", 21
    // characters long, gives substr(11, 6), which is "Button". Files in subfolders are skipped.
    std::string id = name.substr(11, name.size() - 15);
    if (id.find('/') != std::string::npos) continue;
    auto parsed = parseXml(text);
    if (!parsed) return fail(name + ": " + parsed.error());
    ctx.componentFiles.emplace(id, std::move(parsed).value());
  }

  Object imports;
  Array pages, children;
  std::unordered_set<std::string> pageIds;
  for (const auto& c : root.children) {
    if (c.isText()) continue;
    if (c.tag == "Import") {
      if (c.has("alias") && c.has("src")) imports.set(*c.attribute("alias"), *c.attribute("src"));
    } else if (c.tag == "Page") {
      // Page ids name where each top-level node belongs, so two pages never
      // share one: a page without an id, or with a taken one, gets a free one.
      const std::string given = c.has("id") ? *c.attribute("id") : "page";
      std::string pageId = given;
      // Example: three pages all given id "home" are read as "home", "home-2" and "home-3". Pages
      // without ids start from "page".
      for (int k = 2; pageIds.contains(pageId); ++k) pageId = given + "-" + std::to_string(k);
      if (pageId != given)
        ctx.note("page \"" + given + "\" on line " + std::to_string(c.line) +
                 ": the id is taken; read as \"" + pageId + "\"");
      pageIds.insert(pageId);
      pages.push_back(
          Value::object({{"id", pageId}, {"name", c.has("name") ? *c.attribute("name") : ""}}));
      for (const auto& item : c.children) {
        if (item.isText()) continue;
        Value node;
        // A Main element is read in place from document.xml. An ItemRef points to
        // screens/<id>.xml, and a missing file there is only a note, while a file that does not
        // parse fails the read.
        if (item.tag == "Main") {
          node = readMain(item, false, ctx);
        } else if (item.tag == "ItemRef") {
          const std::string id = item.has("id") ? *item.attribute("id") : "";
          const std::string name = "screens/" + id + ".xml";
          if (!files.count(name)) {
            ctx.note("page \"" + pageId + "\": no file for \"" + id + "\"");
            continue;
          }
          auto screen = parsePart(files, name);
          if (!screen) return fail(screen.error());
          ReadPlace place;
          node = readNode(*screen, place, ctx);
        }
        // Items that read as undefined, or that have an unknown tag, add no node.
        if (node.isUndefined()) continue;
        children.push_back(node.with("page", pageId));
      }
    }
  }

  // A lone page with id "page" and name "Page 1" counts as no pages at all. Its nodes lose their
  // page member and no "pages" list is stored.
  const bool defaultPageOnly = pages.size() == 1 && pages[0]["id"].asString() == "page" &&
                               pages[0]["name"].asString() == "Page 1";
  if (pages.empty() || defaultPageOnly) {
    for (auto& node : children) node = node.without("page");
  } else {
    doc.set("pages", Value(pages));
  }

  // Comments go back to their screens.
  auto comments = readCommentsPart(files, ctx.report);
  for (auto& node : children) {
    auto it = comments.find(node["uid"].asString());
    Value metadata = node["metadata"];
    if (it != comments.end()) {
      // The tag the other members implied gives way to the one comments imply.
      if (metadata["type"].isString() &&
          metadata["type"].asString() == metadataTypeTag(metadata.without("type")))
        metadata = metadata.without("type");
      metadata = metadata.with("comments", it->second);
    }
    // Every node with object metadata gets its tag recomputed, whether or not it has comments.
    if (metadata.isObject()) node = node.with("metadata", withMetadataTag(metadata));
  }
  doc.set("children", Value(std::move(children)));

  Array unplaced;
  for (const auto& [id, file] : ctx.componentFiles) {
    (void)file;
    // Components already placed through a Main on a page are skipped. Each remaining one is built
    // through component(), so this reuses any record made while reading screens.
    if (ctx.mainsSeen.count(id)) continue;
    if (const Value* c = ctx.component(id)) unplaced.push_back(*c);
  }
  // In the order document.xml's Extra gives, when it gives one (the files
  // come in name order); components it does not name follow in name order.
  if (const Element* extra = root.child("Extra")) {
    const Value said = readExtra(*extra)["components"];
    // A component's rank is its position in the Extra list, and unlisted ones get the list's
    // length. With Extra [B, A] and unplaced [A, B, C], the stable sort gives [B, A, C].
    auto rank = [&](const Value& c) {
      const Array& ids = said.asArray();
      for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == c["id"]) return i;
      return ids.size();
    };
    std::stable_sort(unplaced.begin(), unplaced.end(),
                     [&](const Value& a, const Value& b) { return rank(a) < rank(b); });
  }
  if (!unplaced.empty()) doc.set("components", Value(std::move(unplaced)));
  if (tokens.variables.isDefined()) doc.set("variables", tokens.variables);
  if (tokens.themes.isDefined()) doc.set("themes", tokens.themes);
  if (!imports.empty()) doc.set("imports", Value(std::move(imports)));
  if (auto it = files.find("rules.xml"); it != files.end()) {
    Value rules = readRulesPart(it->second, ctx.report);
    // An empty or non-array rules result stores nothing.
    if (rules.isArray() && rules.size() > 0) doc.set("rules", rules);
  }
  Value reviews = readReviewsPart(files, ctx.report);
  if (reviews.isObject() && reviews.size() > 0) doc.set("reviews", reviews);

  ReadDocument out;
  out.doc = Value(std::move(doc));
  // Targets are resolved last, once every screen and component with its uid is in the document.
  TargetResolver targets(out.doc);
  out.doc = out.doc.with("children", targets.resolveList(out.doc["children"]));
  if (out.doc["components"].isArray())
    out.doc = out.doc.with("components", targets.resolveList(out.doc["components"]));
  out.report = std::move(ctx.report);
  return out;
}

}  // namespace vexa::xml
