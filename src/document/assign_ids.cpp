// Readable ids, assigned per scope with a memory of past holders.
//
// The document's top-level scope holds the top-level nodes and every component
// (placed anywhere or off-canvas); each of those is in turn a scope for its
// descendants, which do not descend into nested components but do include the
// nodes that instance overrides swap in or put in slots. The same walks are
// used to collect a scope's members and to write the chosen ids back, so the
// order of the two always agrees.
#include <unordered_map>
#include <unordered_set>

#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

using detail::isComponentNode;
using detail::isInstanceNode;
using detail::mapChildren;
using detail::mapList;
using detail::uidOf;

namespace {

using Visit = std::function<Value(const Value&)>;

// Nested components below a node (not the node itself), outermost first, each
// passed through `visit`, and the nested components inside them in turn.
Value walkNestedComponents(const Value& node, const Visit& visit) {
  return mapChildren(node, [&](const Value& child) {
    if (!child.isObject()) return child;
    if (isComponentNode(child)) return walkNestedComponents(visit(child), visit);
    return walkNestedComponents(child, visit);
  });
}

// The top-level scope's members within one top-level node.
Value walkTopLevelMembers(const Value& root, const Visit& visit) {
  if (!root.isObject()) return root;  // not a layer: no id to give
  return walkNestedComponents(visit(root), visit);
}

Value walkScopeNode(const Value& node, const Visit& visit);

// Nodes inside an instance's overrides that belong to the instance's scope:
// whole replacement records (swaps) and the children put into slots.
Value walkOverrideMembers(const Value& instance, const Visit& visit) {
  const Value& overrides = instance["overrides"];
  if (!overrides.isObject()) return instance;
  Object changed;
  bool any = false;
  for (const auto& [key, change] : overrides.asObject()) {
    Value next = change;
    if (change.isObject()) {
      if (change.has("type")) {
        next = walkScopeNode(change, visit);
      } else if (change["children"].isArray()) {
        next = change.with("children", mapList(change["children"], [&](const Value& child) {
                             return walkScopeNode(child, visit);
                           }));
        if (next["children"].sameAs(change["children"])) next = change;
      }
    }
    any = any || !next.sameAs(change);
    changed.set(key, next);
  }
  return any ? instance.with("overrides", Value(std::move(changed))) : instance;
}

// One member of an inner scope and the members below it.
Value walkScopeNode(const Value& node, const Visit& visit) {
  if (!node.isObject() || isComponentNode(node)) return node;  // not a member here
  Value visited = visit(node);
  if (isInstanceNode(visited)) return walkOverrideMembers(visited, visit);
  return mapChildren(visited, [&](const Value& child) { return walkScopeNode(child, visit); });
}

// The members of the scope rooted at `scopeRoot` (not the root itself).
Value walkInnerMembers(const Value& scopeRoot, const Visit& visit) {
  Value visited = scopeRoot;
  if (isInstanceNode(scopeRoot)) return walkOverrideMembers(scopeRoot, visit);
  return mapChildren(visited, [&](const Value& child) { return walkScopeNode(child, visit); });
}

struct Member {
  std::string uid;
  std::string id;
  std::string name;
  std::string prefix;
};

// An id names a file ("screens/<id>.xml") and is a step of a readable path:
// one holding a path separator is none, and a new one is made from the name.
Member memberOf(const Value& node) {
  std::string id = node["id"].asString();
  if (id.find_first_of("/\\") != std::string::npos) id.clear();
  return Member{uidOf(node), id, node["name"].asString(), idPrefixFor(node)};
}

// The three passes over one scope's members; returns the chosen ids in order.
std::vector<std::string> chooseIds(const std::vector<Member>& members, const std::string& scope,
                                   const std::string& scopeOwnId, IdMemory& memory) {
  std::unordered_set<std::string> taken;
  if (!scopeOwnId.empty()) taken.insert(scopeOwnId);
  std::vector<std::string> chosen(members.size());
  std::vector<bool> done(members.size(), false);

  // Pass 1: a node keeps a free id it held last.
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (m.id.empty() || taken.count(m.id)) continue;
    if (!m.uid.empty() && memory.lastHolder(scope, m.id) == m.uid) {
      chosen[i] = m.id;
      done[i] = true;
      taken.insert(m.id);
    }
  }
  // Pass 2: a node keeps a free id nobody in this scope has held.
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (done[i] || m.id.empty() || taken.count(m.id)) continue;
    if (memory.lastHolder(scope, m.id).empty()) {
      chosen[i] = m.id;
      done[i] = true;
      taken.insert(m.id);
    }
  }
  // Pass 3: everyone else, from the current id or the name, made unique.
  // Ids are only ever added to `taken`, so the numbers below the last one
  // given for a base stay taken; counting on from there keeps many layers of
  // the same name from costing quadratic time.
  std::unordered_map<std::string, std::size_t> nextNumber;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (done[i]) continue;
    const Member& m = members[i];
    std::string base = m.id.empty() ? readableIdFromName(m.name, m.prefix) : m.id;
    std::string id = base;
    if (taken.count(id)) {
      std::size_t& n = nextNumber.try_emplace(base, 2).first->second;
      do id = base + "-" + std::to_string(n++);
      while (taken.count(id));
    }
    chosen[i] = id;
    taken.insert(std::move(id));
  }
  for (std::size_t i = 0; i < members.size(); ++i)
    if (!members[i].uid.empty()) memory.remember(scope, chosen[i], members[i].uid);
  return chosen;
}

// Collects the members a walk visits, chooses their ids and writes them back.
template <class Walk>
Value assignInScope(const Value& subject, Walk walk, const std::string& scope,
                    const std::string& scopeOwnId, IdMemory& memory) {
  std::vector<Member> members;
  walk(subject, [&](const Value& node) {
    members.push_back(memberOf(node));
    return node;
  });
  if (members.empty()) return subject;
  std::vector<std::string> ids = chooseIds(members, scope, scopeOwnId, memory);
  std::size_t next = 0;
  return walk(subject, [&](const Value& node) {
    const std::string& id = ids[next++];
    if (node["id"].isString() && node["id"].asString() == id) return node;
    return node.with("id", Value(id));
  });
}

// Assigns the ids of the inner scopes of `node` (a top-level node or a nested
// component) and of the components nested in it.
Value assignInnerScopes(const Value& node, const std::string& scopePrefix, IdMemory& memory) {
  Value done = assignInScope(node, walkInnerMembers, scopePrefix + uidOf(node),
                             node["id"].asString(), memory);
  return mapChildren(done, [&](const Value& child) {
    std::function<Value(const Value&)> descend = [&](const Value& n) -> Value {
      if (isComponentNode(n)) return assignInnerScopes(n, scopePrefix, memory);
      return mapChildren(n, descend);
    };
    return descend(child);
  });
}

}  // namespace

Value assignIds(const Value& document, IdMemory& memory) {
  const std::string scopePrefix = document["documentId"].asString() + "|";

  // The top-level scope spans both lists, so it is collected across them.
  auto walkTop = [](const Value& doc, const Visit& visit) {
    Value out = doc;
    for (const char* list : {"children", "components"}) {
      if (!doc[list].isArray()) continue;
      Value mapped =
          mapList(doc[list], [&](const Value& root) { return walkTopLevelMembers(root, visit); });
      if (!mapped.sameAs(doc[list])) out = out.with(list, mapped);
    }
    return out;
  };
  Value out = assignInScope(document, walkTop, scopePrefix, std::string(), memory);

  for (const char* list : {"children", "components"}) {
    if (!out[list].isArray()) continue;
    Value mapped = mapList(out[list], [&](const Value& root) {
      return root.isObject() ? assignInnerScopes(root, scopePrefix, memory) : root;
    });
    if (!mapped.sameAs(out[list])) out = out.with(list, mapped);
  }
  return out;
}

}  // namespace vexa
