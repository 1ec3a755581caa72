// Finding nodes and the copy-on-write edits of the tree.
#include <list>

#include "base/record_ref.h"
#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

namespace detail {

// Applies f to each item and returns the very same list value when f returns every item unchanged
// (by sameAs), so callers detect "no change" by identity. Nothing is copied until the first
// changed item is found. For [a, b, c] where only b changes, the loop stops at i = 1, a is copied,
// f(b) is pushed, and then f(c) is pushed.
Value mapList(const Value& list, const std::function<Value(const Value&)>& f) {
  const Array& items = list.asArray();
  std::size_t i = 0;
  Value first;
  for (; i < items.size(); ++i) {
    first = f(items[i]);
    if (!first.sameAs(items[i])) break;
  }
  // Every item came back as itself, so the original list is returned and keeps its identity.
  if (i == items.size()) return list;
  Array out;
  out.reserve(items.size());
  out.insert(out.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i));
  out.push_back(std::move(first));
  for (++i; i < items.size(); ++i) out.push_back(f(items[i]));
  return Value(std::move(out));
}

// Returns the node itself when it has no children array, an empty one, or f changes none of the
// children; otherwise returns a copy with the new children.
Value mapChildren(const Value& node, const std::function<Value(const Value&)>& f) {
  const Value& children = node["children"];
  if (!children.isArray() || children.size() == 0) return node;
  Value mapped = mapList(children, f);
  return mapped.sameAs(children) ? node : node.with("children", mapped);
}

// Rebuilds only the nodes along the path; siblings are shared. `depth` counts the positions left,
// and f runs at depth 1. For positions [2, 0] and depth 2, list[2] gets new children with f
// applied to children[0], then list.withAt(2, …) is returned. The positions must be valid and
// depth must be at least 1.
Value replaceAt(const Value& list, const std::size_t* positions, std::size_t depth,
                const std::function<Value(const Value&)>& f) {
  std::size_t at = positions[0];
  const Value& node = list[at];
  Value replaced =
      depth == 1 ? f(node)
                 : node.with("children", replaceAt(node["children"], positions + 1, depth - 1, f));
  return list.withAt(at, std::move(replaced));
}

// Patch keys overwrite the node's fields. A non-object or empty patch returns the node itself, so
// updateNode sees sameAs and returns the document untouched.
Value mergeFields(const Value& node, const Value& patch) {
  if (!patch.isObject() || patch.size() == 0) return node;
  Object merged = node.asObject();
  for (const auto& [key, value] : patch.asObject()) merged.set(key, value);
  return Value(std::move(merged));
}

// Depth-first pre-order: each node is visited before its children.
void forEachNode(const Value& list, const std::function<void(const Value&)>& f) {
  for (const Value& node : list.asArray()) {
    f(node);
    if (node["children"].isArray()) forEachNode(node["children"], f);
  }
}

}  // namespace detail

using detail::uidOf;

namespace {

// Where every uid sits below one top-level node: entries in depth-first order,
// each with its parent entry (-1 for the node's own children) and position.
// Looks strings up by string_view without building a std::string each time.
struct StringHash {
  using is_transparent = void;
  // Together with is_transparent and std::equal_to<>, this lets byUid.find take a string_view
  // directly.
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// `parent` is an index into `entries` (-1 for a direct child of the top-level node), and
// `position` is the index within that parent's children array.
struct TreeIndex {
  struct Entry {
    std::int32_t parent;
    std::uint32_t position;
  };
  std::vector<Entry> entries;
  // Filled with emplace, so when a uid appears twice the first entry in depth-first order stays.
  std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>>
      byUid;  // first in depth-first order
};

// The entry number is taken before the push, so it is this child's own index and is passed down as
// its children's parent. For a root with children [A, B], where A holds C: A=0 (parent -1, pos 0),
// C=1 (parent 0, pos 0), B=2 (parent -1, pos 1).
void indexChildren(const Value& node, std::int32_t parent, TreeIndex& index) {
  const Array& children = node["children"].asArray();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Value& child = children[i];
    auto entry = static_cast<std::uint32_t>(index.entries.size());
    index.entries.push_back({parent, static_cast<std::uint32_t>(i)});
    index.byUid.emplace(uidOf(child), entry);
    if (child["children"].isArray()) indexChildren(child, static_cast<std::int32_t>(entry), index);
  }
}

// Indexes are built once per top-level node value and found again by its
// identity. The weak pointer tells a live node from a new one that happens to
// reuse a freed node's address.
class TreeIndexCache {
 public:
  // The index built earlier for this very node, or null.
  std::shared_ptr<const TreeIndex> find(const Value& root) {
    // A slot whose weak owner no longer points at this address belongs to a freed node. It is
    // erased, and the caller builds a fresh index.
    const void* key = root.identity();
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    if (it == cache_.end()) return nullptr;
    if (it->second.owner.lock().get() == key) return it->second.index;
    cache_.erase(it);
    return nullptr;
  }

  // The index is built outside the lock. insert_or_assign replaces any stale slot at the same
  // identity.
  std::shared_ptr<const TreeIndex> build(const Value& root) {
    auto index = std::make_shared<TreeIndex>();
    indexChildren(root, -1, *index);
    std::lock_guard lock(mutex_);
    if (sweep_.due(cache_.size()) || cache_.size() >= kLimit) prune();
    cache_.insert_or_assign(root.identity(), Slot{root.objectPtr(), index});
    return index;
  }

 private:
  struct Slot {
    std::weak_ptr<const Object> owner;
    std::shared_ptr<const TreeIndex> index;
  };
  // Drops slots whose node is gone. If the map is still at kLimit, everything is cleared. The
  // remaining size is then reported to sweep_.
  void prune() {
    for (auto it = cache_.begin(); it != cache_.end();)
      it = it->second.owner.expired() ? cache_.erase(it) : std::next(it);
    if (cache_.size() >= kLimit) cache_.clear();
    sweep_.swept(cache_.size());
  }
  static constexpr std::size_t kLimit = 4096;
  SweepSchedule sweep_;
  std::mutex mutex_;
  std::unordered_map<const void*, Slot> cache_;
};

// One cache shared by every findNode call; mutex_ guards its map.
TreeIndexCache& treeIndexCache() {
  static TreeIndexCache cache;
  return cache;
}

// Below this many children a top-level node is searched directly; indexing it
// would cost more than it saves.
constexpr std::size_t kIndexThreshold = 8;

// Pre-order search that pushes each position and pops it on backtrack. On success, `positions`
// holds the path from the top-level index down. Like the index, it finds the first match in
// depth-first order.
bool searchDirect(const Value& node, std::string_view uid, std::vector<std::size_t>& positions) {
  const Array& children = node["children"].asArray();
  for (std::size_t i = 0; i < children.size(); ++i) {
    positions.push_back(i);
    if (uidOf(children[i]) == uid) return true;
    if (searchDirect(children[i], uid, positions)) return true;
    positions.pop_back();
  }
  return false;
}

// Returns as soon as the count reaches `limit`, so the result is exact only below it.
std::size_t countUpTo(const Value& node, std::size_t limit) {
  std::size_t n = 0;
  for (const Value& child : node["children"].asArray()) {
    n += 1 + countUpTo(child, limit);
    if (n >= limit) return n;
  }
  return n;
}

// Walks `positions` from `nodes`, joining the uids with '/' into `path`. `parent` stays empty for
// a top-level node, which has one position. The positions must be non-empty and valid.
FoundNode foundAt(const Value& nodes, std::vector<std::size_t> positions) {
  FoundNode found;
  const Value* parent = nullptr;
  const Value* current = nullptr;
  const Value* list = &nodes;
  std::string path;
  for (std::size_t p : positions) {
    parent = current;
    current = &(*list)[p];
    if (!path.empty()) path += '/';
    path += uidOf(*current);
    list = &(*current)["children"];
  }
  found.node = *current;
  if (parent) found.parent = *parent;
  found.index = positions.back();
  found.path = std::move(path);
  found.positions = std::move(positions);
  return found;
}

}  // namespace

// Top-level nodes are tried in order, and each subtree is searched before the next one. A cached
// index is used when present. Without one, a subtree with fewer than kIndexThreshold descendants
// is searched directly (5 descendants gives 5 < 8, so nothing is cached); a larger subtree is
// indexed.
std::optional<FoundNode> findNode(const Value& nodes, std::string_view uid) {
  const Array& list = nodes.asArray();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Value& root = list[i];
    if (uidOf(root) == uid) return foundAt(nodes, {i});
    if (!root["children"].isArray() || root["children"].size() == 0) continue;
    std::vector<std::size_t> positions{i};
    std::shared_ptr<const TreeIndex> index = treeIndexCache().find(root);
    if (!index) {
      if (countUpTo(root, kIndexThreshold) < kIndexThreshold) {
        if (searchDirect(root, uid, positions)) return foundAt(nodes, std::move(positions));
        continue;
      }
      index = treeIndexCache().build(root);
    }
    auto it = index->byUid.find(uid);
    if (it == index->byUid.end()) continue;
    // Follows parent links from the match up to -1, collecting positions deepest first. For C
    // above: entry 1 gives position 0, entry 0 gives position 0, then parent -1 stops. That yields
    // reversed [0, 0] and positions [i, 0, 0].
    std::vector<std::size_t> reversed;
    for (std::int32_t e = static_cast<std::int32_t>(it->second); e >= 0;
         e = index->entries[static_cast<std::size_t>(e)].parent)
      reversed.push_back(index->entries[static_cast<std::size_t>(e)].position);
    positions.insert(positions.end(), reversed.rbegin(), reversed.rend());
    return foundAt(nodes, std::move(positions));
  }
  return std::nullopt;
}

// An empty uid never matches. Children are searched before components, so a uid present in both
// resolves to the children list.
std::optional<NodeLocation> locateNode(const Value& document, std::string_view uid) {
  if (uid.empty()) return std::nullopt;
  if (auto found = findNode(document["children"], uid))
    return NodeLocation{NodeList::Children, std::move(*found)};
  if (auto found = findNode(document["components"], uid))
    return NodeLocation{NodeList::Components, std::move(*found)};
  return std::nullopt;
}

namespace {

const char* listKey(NodeList list) {
  return list == NodeList::Children ? "children" : "components";
}

// Rebuilds only the path to the located node inside the list named by at.list. The location must
// come from this same document.
Value replaceNode(const Value& document, const NodeLocation& at,
                  const std::function<Value(const Value&)>& f) {
  const char* key = listKey(at.list);
  const auto& positions = at.found.positions;
  return document.with(key,
                       detail::replaceAt(document[key], positions.data(), positions.size(), f));
}

// The index must be in range.
Value withoutAt(const Value& list, std::size_t index) {
  Array items = list.asArray();
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  return Value(std::move(items));
}

// An index past the end is clamped, which appends: for a list of size 3, index 10 inserts at 3.
Value insertedAt(const Value& list, std::size_t index, const Value& node) {
  Array items = list.asArray();
  if (index > items.size()) index = items.size();
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), node);
  return Value(std::move(items));
}

// Used in error messages; "layer" stands in when the node has no type.
std::string kindWord(const Value& node) {
  const std::string& type = detail::typeOf(node);
  return type.empty() ? std::string("layer") : type;
}

}  // namespace

Value newDocument() {
  return Value::object({{"version", "3.0"}, {"children", Value(Array{})}});
}

bool isContainer(const Value& node) {
  return detail::isContainerType(detail::typeOf(node));
}

// An unknown uid, or a change that returns the same node (sameAs), gives back the original
// document value, so no new document is made.
Value updateNode(const Value& document, std::string_view uid,
                 const std::function<Value(const Value&)>& change) {
  auto at = locateNode(document, uid);
  if (!at) return document;
  Value before = at->found.node;
  Value after = change(before);
  if (after.sameAs(before)) return document;
  return replaceNode(document, *at, [&](const Value&) { return after; });
}

Value updateNode(const Value& document, std::string_view uid, const Value& patch) {
  return updateNode(document, uid,
                    [&](const Value& node) { return detail::mergeFields(node, patch); });
}

// An empty parentUid inserts at the top of the children list, never into components; a missing
// children array counts as empty. A named parent may sit in either list but must exist and be a
// container, else an Error is thrown.
Value insertNode(const Value& document, std::string_view parentUid, const Value& node,
                 std::size_t index) {
  if (parentUid.empty()) {
    Value children = document["children"].isArray() ? document["children"] : Value(Array{});
    return document.with("children", insertedAt(children, index, node));
  }
  auto at = locateNode(document, parentUid);
  if (!at) throw Error("No layer " + std::string(parentUid) + ".");
  if (!isContainer(at->found.node))
    throw Error("A " + kindWord(at->found.node) + " layer cannot hold children.");
  return replaceNode(document, *at, [&](const Value& parent) {
    Value children = parent["children"].isArray() ? parent["children"] : Value(Array{});
    return parent.with("children", insertedAt(children, index, node));
  });
}

// An unknown uid is a no-op. A nested node is removed by rebuilding the path one level short
// (depth size-1), up to its parent, and erasing positions.back() from that parent's children.
Value removeNode(const Value& document, std::string_view uid) {
  auto at = locateNode(document, uid);
  if (!at) return document;
  const char* key = listKey(at->list);
  const auto& positions = at->found.positions;
  if (positions.size() == 1) return document.with(key, withoutAt(document[key], positions[0]));
  Value list = detail::replaceAt(
      document[key], positions.data(), positions.size() - 1, [&](const Value& parent) {
        return parent.with("children", withoutAt(parent["children"], positions.back()));
      });
  return document.with(key, list);
}

// The target is checked against the node itself and its subtree by searching a one-element list
// that holds the node. Removal happens before insertion, so `index` counts in the list without the
// node. Moving A to index 2 in [A, B, C] leaves [B, C] and then gives [B, C, A].
Value moveNode(const Value& document, std::string_view uid, std::string_view newParentUid,
               std::size_t index) {
  auto at = locateNode(document, uid);
  if (!at) throw Error("No layer " + std::string(uid) + ".");
  if (!newParentUid.empty()) {
    if (newParentUid == uid || findNode(Value(Array{at->found.node}), newParentUid))
      throw Error("Cannot move a node into itself or its own descendant");
    auto parent = locateNode(document, newParentUid);
    if (!parent) throw Error("No layer " + std::string(newParentUid) + ".");
    if (!isContainer(parent->found.node))
      throw Error("A " + kindWord(parent->found.node) + " layer cannot hold children.");
  }
  Value node = at->found.node;
  // Only top-level nodes carry a page; a node moved down leaves it behind, and a
  // node moved up gets one when the pages are settled after the edit.
  if (!newParentUid.empty() && at->found.positions.size() == 1 && at->list == NodeList::Children)
    node = node.without("page");
  return insertNode(removeNode(document, uid), newParentUid, node, index);
}

}  // namespace vexa
