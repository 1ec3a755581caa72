// The design document: an immutable tree of plain records (vexa::Value) and the
// operations every other part of the editor reads and changes it with.
//
// A document is a Value object {version, documentId, children, components,
// variables, themes, imports, pages, rules, reviews}; a node is a Value object
// with at least `uid` and `type`. Every operation here is a free function that
// takes values and returns new ones: an edit copies only the path from the root
// to the changed node, so untouched subtrees keep their identity (undo keeps
// whole earlier documents cheaply, and caches may be keyed by identity).
//
// Tokens and themes (tokens.h) and prototype and motion data (prototype.h) are
// part of this module's interface and are included at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/value.h"

namespace vexa {

// ---------------------------------------------------------------------------
// Ids and uids

// Digits and lower-case letters without i, l, o and u.
inline constexpr std::string_view kIdAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";

// 8 to 16 characters of the id alphabet: a usable uid or document id.
bool isWellFormedUid(std::string_view text);
// 16 characters, each from a cryptographically random byte.
std::string newUid();
// 8 characters drawn uniformly from the alphabet.
std::string newDocumentId();
// The 16-character hash of a seed over its UTF-16 code units (same on every run).
std::string seedHash(std::string_view seed);
// The seed itself when it is already a well-formed uid, else its hash.
std::string uidFromSeed(std::string_view seed);
// A uid from a seed that is not in `taken` (seed, hash, then hashes of seed#1,
// seed#2, …); the result is added to `taken`.
std::string uniqueUidFromSeed(std::string_view seed, std::unordered_set<std::string>& taken);

// The id prefix of a node's kind ("rect" for rectangles, "use" for instances,
// "component" for components, "layer" for unknown kinds).
std::string idPrefixFor(const Value& node);
// A readable id made from a name (no uniqueness): NFKD, marks removed,
// lower-case, runs of other characters than a-z and 0-9 as "-", at most 56
// characters; the prefix when no letter is left, prefix-result when it starts
// with a digit.
std::string readableIdFromName(std::string_view name, std::string_view prefix);
// `base` when `isTaken` says it is free, else base-2, base-3, … (first free).
std::string uniqueReadableId(std::string_view base,
                             const std::function<bool(std::string_view)>& isTaken);

// Which uid last held each readable id in each scope. Ids stay stable across
// saves and renames because a node that held an id keeps it when a copy
// appears. The editor owns one for the life of the program; processIdMemory()
// is the shared default. Safe to use from several threads.
class IdMemory {
 public:
  // The uid that last held `id` in `scope`; empty when it was never held.
  std::string lastHolder(const std::string& scope, const std::string& id) const;
  void remember(const std::string& scope, const std::string& id, const std::string& uid);
  void clear();

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> scopes_;
};
IdMemory& processIdMemory();

// Gives every node a readable id unique in its scope (top-level nodes and all
// components across the document; each of those is a scope for its
// descendants) and writes it into the node's `id`. Nodes whose id does not
// change keep their identity.
Value assignIds(const Value& document, IdMemory& memory = processIdMemory());

// ---------------------------------------------------------------------------
// Documents and nodes

// {version: "3.0", children: []}
Value newDocument();
// Frame and group hold children; no other kind does.
bool isContainer(const Value& node);
// Makes any document-shaped record a document: legacy keys replaced, fields a
// kind cannot have dropped, sizes, radii, paddings, paints and effects tidied.
Value normalizeDocument(const Value& record);
// Text as layers keep it: "\r\n", "\r" and U+0085 each become "\n". Texts
// that arrive later (through variables) are read the same way.
std::string normalizeLineBreaks(std::string_view text);
// New uids for every node, readable ids and `component` dropped; instance `of`
// and override keys that point into the copied set follow the new uids.
// `uidMap`, when given, receives old uid -> new uid.
Value freshCopy(const Value& nodes, std::unordered_map<std::string, std::string>* uidMap = nullptr);

// The `type` tag of a metadata record: the tag of the first member set, in
// the order prototype, motion, comments, variant, source fields, code marks,
// lens ("vexa.prototype", …, "source", "vexa.code", "vexa.lens"); "" when
// none is set.
std::string metadataTypeTag(const Value& metadata);

// ---------------------------------------------------------------------------
// Pages

inline constexpr std::string_view kDefaultPageId = "page";
inline constexpr std::string_view kDefaultPageName = "Page 1";

// `pages`, or [{id: "page", name: "Page 1"}] when the document has none.
Value pagesOf(const Value& document);
// The node's `page` when it names a page of the document, else the first page.
std::string pageOf(const Value& document, const Value& node);
// The document as one page shows it: only that page's top-level nodes, with
// every component inside the other pages' nodes added to `components`.
Value documentForPage(const Value& document, std::string_view pageId);
// Top-level nodes without a valid `page` go to `viewedPage` (or the first page
// when that names no page). Nothing changes for a document without pages.
Value settlePages(const Value& document, std::string_view viewedPage = {});

struct PageEdit {
  Value document;
  std::string pageId;  // the page added or made
};
// A page "page-N" / "Page N" after `currentPage` (N from the page count plus one
// up, until neither is taken).
PageEdit addPage(const Value& document, std::string_view currentPage = {});
// A page "<id>-K" / "<name> copy" after `pageId` holding fresh copies of its layers.
PageEdit duplicatePage(const Value& document, std::string_view pageId);
// Removes the page and its layers; throws Error("A document keeps at least one
// page") for the last one.
Value deletePage(const Value& document, std::string_view pageId);

// ---------------------------------------------------------------------------
// Finding and editing nodes

struct FoundNode {
  Value node;
  Value parent;                        // undefined for a node of the list itself
  std::size_t index = 0;               // position in the parent's children (or the list)
  std::string path;                    // uids from the list down to the node, joined by "/"
  std::vector<std::size_t> positions;  // child positions from the list down to the node
};
// Depth-first search of a node list (an array Value) for a uid, through frames
// and groups. Indexes are cached per top-level node, keyed by its identity.
// The result is returned by value: keep `findNode(…)->node` in a Value, not a
// reference, or it dangles at the end of the statement.
std::optional<FoundNode> findNode(const Value& nodes, std::string_view uid);

// Where a node lives in a document: in `children` (the canvas) or `components`.
enum class NodeList { Children, Components };
struct NodeLocation {
  NodeList list = NodeList::Children;
  FoundNode found;
};
// findNode over `children`, then `components`.
std::optional<NodeLocation> locateNode(const Value& document, std::string_view uid);

class Libraries;
struct PathMatch {
  Value node;
  Value parent;
  Value document;     // the document the node lives in (a library for library components)
  std::string alias;  // "" for the current document
};
// A path of uids joined by "/"; each step below an instance searches the
// instance's resolved component (with overrides applied).
std::optional<PathMatch> findByPath(const Value& document, const Libraries& libraries,
                                    std::string_view path);

// Copy-on-write edits. A uid that names no node leaves the document as it is
// (the same value). The parent uid "" means the top of the canvas.
Value updateNode(const Value& document, std::string_view uid,
                 const std::function<Value(const Value& node)>& change);
// Lays the members of `patch` over the node.
Value updateNode(const Value& document, std::string_view uid, const Value& patch);
inline constexpr std::size_t kAtEnd = static_cast<std::size_t>(-1);
// Inserts at `index` (clamped; kAtEnd appends). Throws Error when the parent
// does not exist or cannot hold children.
Value insertNode(const Value& document, std::string_view parentUid, const Value& node,
                 std::size_t index = kAtEnd);
Value removeNode(const Value& document, std::string_view uid);
// Moves a node under a new parent at `index` in the parent's children counted
// without the moved node. Throws Error("Cannot move a node into itself or its
// own descendant") for a move into its own subtree.
Value moveNode(const Value& document, std::string_view uid, std::string_view newParentUid,
               std::size_t index = kAtEnd);

// ---------------------------------------------------------------------------
// Components, instances and variants

// The libraries linked to a document, alias -> library document, in load
// order. Held beside the document, never inside it.
class Libraries {
 public:
  using Entry = std::pair<std::string, Value>;
  Libraries() = default;
  Libraries(std::initializer_list<Entry> entries);

  const Value* find(std::string_view alias) const;
  bool contains(std::string_view alias) const { return find(alias) != nullptr; }
  // Adds the library when the alias is free; returns whether it was added.
  bool add(std::string alias, Value library);
  // Adds or replaces.
  void set(std::string_view alias, Value library);
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

struct ResolvedInstance {
  Value node;         // the component overlaid with the instance, overrides applied
  Value document;     // where the component lives
  std::string alias;  // the library alias, "" for the current document
  Value base;         // the component record itself
};
// None when the component cannot be found (callers draw a placeholder).
std::optional<ResolvedInstance> resolveInstance(const Value& instance, const Value& document,
                                                const Libraries& libraries);
// Finds the node an instance's `of` names in a document (children trees, then
// components trees); `of` without its alias prefix.
std::optional<Value> findComponent(const Value& document, std::string_view uid);
// A component's children with an instance's `overrides` applied in stored order.
Value applyOverrides(const Value& children, const Value& overrides);
// Writes `change` into the overrides of the first instance on the uid path,
// under the rest of the path (merged with an existing entry unless either is a
// swap). A path that ends at the instance itself updates the instance.
// Throws Error when the path does not lead into an instance.
Value setOverride(const Value& document, std::string_view instancePath, const Value& change);

struct VariantSet {
  std::string key;  // the set name, or alias:set for a library's set
  std::vector<Value> members;
  // Property name -> the values it takes, gathered in member order.
  std::vector<std::pair<std::string, std::vector<std::string>>> properties;
};
// Components grouped by `metadata.variant.set`, the document first, then each library.
std::vector<VariantSet> variantSets(const Value& document, const Libraries& libraries);
// A member's props as strings (numbers and booleans written as text).
std::vector<std::pair<std::string, std::string>> variantProps(const Value& member);
// The member with the changed value that agrees with most of the other current
// props (earliest wins ties); none when no member has the changed value.
std::optional<Value> chooseVariant(const std::vector<Value>& members, const Value& currentProps,
                                   std::string_view changedName, std::string_view changedValue);

struct LoopRepair {
  Value document;
  Libraries libraries;
  std::vector<std::string> broken;  // one text per cycle: "A → B → A" (+ library note)
  bool mainChanged = false;
};
// Turns each instance that closes a component cycle into an empty frame named
// "<name> (removed: reference loop)" (up to 64 rounds).
LoopRepair breakReferenceLoops(const Value& document, const Libraries& libraries);
// "Removed a component that contained itself: …." (+ " Save to keep the fix."
// when the main document changed); empty when nothing was broken.
std::string referenceLoopNotice(const LoopRepair& repair);

// ---------------------------------------------------------------------------
// Design rules

// {kind, params} for a rule written in words.
Value classifyRule(std::string_view text);
// "rule-" and the current time in milliseconds in base 36; an agent's rule
// also appends the number of rules the document already has.
std::string newRuleId(std::optional<std::size_t> existingRules = std::nullopt);
// Today's local date as "YYYY-MM-DD", the `at` of a new rule.
std::string ruleDate();

}  // namespace vexa

#include "document/prototype.h"
#include "document/tokens.h"
