// Document -> parts: screens, components, document.xml and the side parts.
#include <glib.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_set>

#include "base/js.h"
#include "document/xml/design_xml.h"
#include "document/xml/parts_internal.h"
#include "document/xml/writer_internal.h"

namespace vexa::xml {

using namespace detail;

// Holds everything needed to reuse parts between calls: the fingerprint of the shared context, the
// values that fingerprint names by address, and the last text and notes of each part.
struct ConversionCache::Impl {
  struct Part {
    Value node;  // held, so identity comparisons stay meaningful
    std::string text;
    Report notes;
  };
  std::string context;
  // Keeping these values alive stops their addresses, which are written into the fingerprint, from
  // being reused by new values and matching by accident.
  std::vector<Value> contextHeld;
  std::unordered_map<std::string, Part> parts;  // by part name
  std::size_t converted = 0;
};

ConversionCache::ConversionCache() : impl_(std::make_unique<Impl>()) {}
ConversionCache::~ConversionCache() = default;
// Counts the screen and component parts that were actually converted, not served from cache, in
// the most recent docToFiles.
std::size_t ConversionCache::convertedLastTime() const {
  return impl_->converted;
}

namespace {

// Every node with a readable id, by uid, with the top-level node whose scope holds it.
void planIds(const Value& list, const std::string& scopeUid, WriteContext& ctx, bool topLevel) {
  // For each node with a uid, ctx.plan stores its readable id and the uid of its scope. The scope
  // is empty for top-level and component nodes, which each open their own. Components are also
  // indexed by uid in ctx.components.
  for (const auto& node : list.asArray()) {
    if (!node.isObject()) continue;
    const std::string& uid = node["uid"].asString();
    const bool component = node["component"].asBool();
    // Components open a scope of their own wherever they sit.
    std::string scope = (topLevel || component) ? uid : scopeUid;
    if (!uid.empty())
      ctx.plan[uid] = PlannedId{node["id"].asString(), topLevel || component ? "" : scopeUid};
    if (component && !uid.empty()) ctx.components[uid] = node;
    planIds(node["children"], scope, ctx, false);
    // Swapped-in layers and slot children live in the instance's scope.
    for (const auto& [key, change] : node["overrides"].asObject()) {
      (void)key;
      // An override change that has a type is itself a layer and is planned. Its children are
      // planned in either case.
      if (change["type"].isString()) planIds(Value::array({change}), scope, ctx, false);
      planIds(change["children"], scope, ctx, false);
    }
  }
}

// Components in the order a depth-first walk of the canvas, then of the
// unplaced components, meets them.
void collectComponents(const Value& list, std::vector<Value>& out,
                       std::unordered_set<std::string>& seen) {
  for (const auto& node : list.asArray()) {
    if (!node.isObject()) continue;
    // A component is kept only the first time its uid is met, so repeats deeper in the tree are
    // dropped.
    if (node["component"].asBool() && seen.insert(node["uid"].asString()).second)
      out.push_back(node);
    collectComponents(node["children"], out, seen);
  }
}

struct FontFace {
  std::string family;
  int weight;
  bool italic;
};

// Numbers are truncated, "bold" is 700, and numeric strings are parsed ("600" gives 600). Anything
// else, including "normal" and a missing weight, is 400.
int weightNumber(const Value& w) {
  if (w.isNumber()) return static_cast<int>(w.asNumber());
  const std::string& s = w.asString();
  if (s == "bold") return 700;
  if (auto n = parseNumber(s)) return static_cast<int>(*n);
  return 400;
}

// Each text node adds one face, and each span that sets any font member adds another, with unset
// members taken from the node. A node in Roboto 400 with a span {fontWeight: "bold"} adds Roboto
// 400 and Roboto 700. Families that are token references ("$...") count as Inter.
void collectFonts(const Value& list, std::vector<FontFace>& out) {
  for (const auto& node : list.asArray()) {
    if (!node.isObject()) continue;
    if (node["type"].asString() == "text") {
      auto familyOf = [](const Value& f, const std::string& fallback) {
        if (!f.isString() || f.asString().empty()) return fallback;
        if (f.asString().starts_with("$")) return std::string("Inter");
        return f.asString();
      };
      std::string family = familyOf(node["fontFamily"], "Inter");
      int weight = weightNumber(node["fontWeight"]);
      bool italic = node["fontStyle"].asString() == "italic";
      out.push_back({family, weight, italic});
      for (const auto& span : node["spans"].asArray()) {
        if (!span.isObject()) continue;
        if (!span.has("fontFamily") && !span.has("fontWeight") && !span.has("fontStyle")) continue;
        out.push_back({familyOf(span["fontFamily"], family),
                       span.has("fontWeight") ? weightNumber(span["fontWeight"]) : weight,
                       span.has("fontStyle") ? span["fontStyle"].asString() == "italic" : italic});
      }
    }
    collectFonts(node["children"], out);
  }
}

Element fontsAndPages(const Value& doc, const std::string& documentId, WriteContext& ctx,
                      const std::vector<Element>& topLevel) {
  Element root;
  root.tag = "Document";
  root.set("format", std::string(kFormatVersion));
  root.set("id", documentId);
  for (const auto& [alias, src] : doc["imports"].asObject()) {
    if (!src.isString()) continue;
    Element imp;
    imp.tag = "Import";
    imp.set("alias", alias);
    imp.set("src", src.asString());
    root.add(std::move(imp));
  }

  // Inter 400 upright is always listed, even in a document with no text.
  std::vector<FontFace> all{{"Inter", 400, false}};
  collectFonts(doc["children"], all);
  collectFonts(doc["components"], all);
  // Distinct faces first: collation is slow and most text shares a few faces.
  std::set<std::tuple<std::string, int, bool>> distinct;
  for (const auto& f : all) distinct.emplace(f.family, f.weight, f.italic);
  std::vector<FontFace> fonts;
  for (const auto& [family, weight, italic] : distinct) fonts.push_back({family, weight, italic});
  std::sort(fonts.begin(), fonts.end(), [](const FontFace& a, const FontFace& b) {
    // Collation orders families for people. Families that collate equal but differ in bytes fall
    // back to byte order, then weight, then upright before italic, so the order does not depend on
    // input order.
    int c = g_utf8_collate(a.family.c_str(), b.family.c_str());
    if (c != 0) return c < 0;
    if (a.family != b.family) return a.family < b.family;
    if (a.weight != b.weight) return a.weight < b.weight;
    return !a.italic && b.italic;
  });
  fonts.erase(std::unique(fonts.begin(), fonts.end(),
                          [](const FontFace& a, const FontFace& b) {
                            return a.family == b.family && a.weight == b.weight &&
                                   a.italic == b.italic;
                          }),
              fonts.end());
  for (const auto& f : fonts) {
    Element font;
    font.tag = "Font";
    font.set("family", f.family);
    font.set("weight", std::to_string(f.weight));
    if (f.italic) font.set("italic", "true");
    root.add(std::move(font));
  }

  const Value pages = pagesOf(doc);
  const Array& children = doc["children"].asArray();
  std::unordered_set<std::string> listed;  // a node is listed once, under the first such page
  // Each page lists its own top-level nodes. A Main element is copied in for a top-level
  // component, and an ItemRef naming its screen file for anything else. Only the first page with a
  // given id gets entries, and later pages with that id are written empty.
  for (const auto& page : pages.asArray()) {
    Element p;
    p.tag = "Page";
    const std::string pageId = page["id"].asString();
    p.set("id", pageId);
    p.set("name", page["name"].asString());
    const bool first = listed.insert(pageId).second;
    std::size_t index = 0;
    for (const auto& node : children) {
      if (!node.isObject()) continue;
      // index moves on for every object child, on any page, because topLevel has exactly one entry
      // per object child in canvas order.
      const Element& written = topLevel[index++];
      if (!first || pageOf(doc, node) != pageId) continue;
      if (written.tag == "Main") {
        p.add(written);
      } else {
        Element ref;
        ref.tag = "ItemRef";
        ref.set("id", node["id"].asString());
        p.add(std::move(ref));
      }
    }
    root.add(std::move(p));
  }
  // The package lists component files by name; the order of the components
  // off the canvas (a variant set's member order) is said here when it differs.
  std::vector<std::string> ids;
  for (const auto& c : doc["components"].asArray())
    if (c.isObject() && c["id"].isString()) ids.push_back(c["id"].asString());
  // Extra is written only when the component ids are out of sorted order. With ids [b, a], Extra
  // says components [b, a], and the reader sorts by it.
  if (!std::is_sorted(ids.begin(), ids.end())) {
    Array order;
    for (auto& id : ids) order.push_back(Value(id));
    root.add(extraElement(Value::object({{"components", Value(std::move(order))}})));
  }
  (void)ctx;
  return root;
}

// What every part depends on besides its own node: the top-level ids and uids,
// the components (by the caller's records, held so identities stay unique),
// the token tables and the libraries.
std::string contextFingerprint(const Value& doc, const Value& original, const Libraries& libraries,
                               std::vector<Value>& held) {
  // Every piece of context that can change a part's text goes into one string. Components and
  // libraries are named by record address, so any edit that replaces such a record changes the
  // fingerprint and empties the cache.
  std::string fp;
  for (const auto& node : doc["children"].asArray())
    fp += node["id"].asString() + "|" + node["uid"].asString() + ";";
  fp += "#";
  std::vector<Value> components;
  std::unordered_set<std::string> seen;
  collectComponents(original["children"], components, seen);
  collectComponents(original["components"], components, seen);
  for (const auto& component : components) {
    fp += component["uid"].asString() + "@" +
          std::to_string(reinterpret_cast<std::uintptr_t>(component.identity())) + ";";
    held.push_back(component);
  }
  fp += "#" + canonicalJson(doc["variables"]) + canonicalJson(doc["themes"]);
  for (const auto& [alias, lib] : libraries) {
    fp += "#" + alias + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(lib.identity()));
    held.push_back(lib);
  }
  return fp;
}

}  // namespace

WrittenFiles docToFiles(const Value& document, const Libraries& libraries, ConversionCache* cache) {
  // All later work uses doc, the copy with readable ids assigned. document, the caller's own
  // value, is used only for cache identity, which requires the two children lists to line up one
  // to one.
  const Value doc = assignIds(document);
  WriteContext ctx;
  ctx.document = &doc;
  ctx.libraries = &libraries;
  ctx.refs.document = TokenTable::of(doc);
  for (const auto& [alias, lib] : libraries) ctx.refs.libraries[alias] = TokenTable::of(lib);
  planIds(doc["children"], "", ctx, true);
  planIds(doc["components"], "", ctx, true);

  WrittenFiles out;
  const std::string& id = doc["documentId"].asString();
  // A well-formed stored id is kept, and any other gets a fresh one.
  out.documentId = isWellFormedUid(id) ? id : newDocumentId();

  ConversionCache::Impl scratch;
  // Without a cache, a scratch Impl runs the same path, and its results are dropped on return.
  ConversionCache::Impl& c = cache ? cache->impl() : scratch;
  std::vector<Value> held;
  std::string context = contextFingerprint(doc, document, libraries, held);
  if (context != c.context) {
    c.parts.clear();
    c.context = std::move(context);
  }
  // held is replaced even when the context is unchanged. The new values have the same addresses,
  // so the fingerprint stays valid.
  c.contextHeld = std::move(held);
  c.converted = 0;
  std::unordered_map<std::string, ConversionCache::Impl::Part> nextParts;

  // Parts are cached by the caller's node records: the planned copies are new
  // whenever ids are assigned, the caller's stay the same while nothing changes.
  std::unordered_set<std::string> onCanvas;  // top-level uids: their comments go to comments.xml
  for (const auto& node : doc["children"].asArray()) onCanvas.insert(node["uid"].asString());
  auto part = [&](const std::string& name, const Value& node, const Value& original,
                  RootKind root) {
    auto it = c.parts.find(name);
    // A part is reused only when the cached record is the very same value as the caller's record.
    // Its notes are replayed so the report reads as if it had been converted again.
    if (it != c.parts.end() && it->second.node.sameAs(original)) {
      for (const auto& n : it->second.notes) ctx.note(n);
      out.files.emplace_back(name, it->second.text);
      nextParts[name] = std::move(it->second);
      return;
    }
    ++c.converted;
    // The running report is set aside so this part's notes can be captured alone for the cache,
    // then appended after it.
    Report before = std::move(ctx.report);
    ctx.report.clear();
    Place place;
    place.nested = false;
    place.root = root;
    place.commentsApart = onCanvas.contains(node["uid"].asString());
    std::string text = writeXml(writeNode(node, place, ctx));
    Report notes = std::move(ctx.report);
    ctx.report = std::move(before);
    for (const auto& n : notes) ctx.note(n);
    out.files.emplace_back(name, text);
    nextParts[name] = ConversionCache::Impl::Part{original, std::move(text), std::move(notes)};
  };

  // Screens, and the page entries of top-level nodes.
  std::vector<Element> topLevel;
  const Array& originals = document["children"].asArray();
  std::size_t index = 0;
  for (const auto& node : doc["children"].asArray()) {
    const Value& original = originals[index++];
    if (!node.isObject()) continue;
    // A top-level component is written inline as an element for document.xml and bypasses the
    // cache. A screen gets an empty placeholder, so topLevel stays aligned with the children.
    if (node["component"].asBool()) {
      Place place;
      place.nested = false;
      place.commentsApart = true;
      topLevel.push_back(writeNode(node, place, ctx));
      continue;
    }
    topLevel.emplace_back();
    part("screens/" + node["id"].asString() + ".xml", node, original, RootKind::Screen);
  }

  std::vector<Value> components, originalComponents;
  std::unordered_set<std::string> seen, seenOriginal;
  collectComponents(doc["children"], components, seen);
  collectComponents(doc["components"], components, seen);
  collectComponents(document["children"], originalComponents, seenOriginal);
  collectComponents(document["components"], originalComponents, seenOriginal);
  for (std::size_t i = 0; i < components.size(); ++i)
    part("components/" + components[i]["id"].asString() + ".xml", components[i],
         i < originalComponents.size() ? originalComponents[i] : components[i],
         RootKind::Component);

  // document.xml is written after the screens and components, because it needs the finished
  // topLevel elements. comments, rules and reviews appear only when their writers return text,
  // while tokens.xml is always written.
  out.files.emplace_back("document.xml",
                         writeXml(fontsAndPages(doc, out.documentId, ctx, topLevel)));
  if (auto comments = writeCommentsPart(doc)) out.files.emplace_back("comments.xml", *comments);
  if (auto rules = writeRulesPart(doc)) out.files.emplace_back("rules.xml", *rules);
  if (auto reviews = writeReviewsPart(doc)) out.files.emplace_back("reviews.xml", *reviews);
  out.files.emplace_back("tokens.xml", writeTokensPart(doc, ctx.refs));

  // Only parts produced in this call stay in the cache, so parts of deleted nodes are dropped.
  c.parts = std::move(nextParts);
  out.report = std::move(ctx.report);
  out.document = doc.with("documentId", out.documentId);
  return out;
}

}  // namespace vexa::xml
