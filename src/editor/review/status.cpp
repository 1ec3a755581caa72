// Where each change of a set stands against the document on show.
#include <algorithm>
#include <functional>

#include "document/document.h"
#include "editor/review/review.h"
#include "editor/review/review_internal.h"

namespace vexa::review {

// A layer whose parent is not an object stands at the top level. It gets an empty parent, and its
// siblings are the document's own children. The index comes as findNode reports it.
std::optional<Place> placeOf(const Value& document, const std::string& uid) {
  auto found = findNode(document["children"], uid);
  if (!found) return std::nullopt;
  Place place;
  place.record = found->node;
  place.index = found->index;
  const Value& list = found->parent.isObject() ? found->parent["children"] : document["children"];
  if (found->parent.isObject()) place.parent = uidOf(found->parent);
  for (const Value& sibling : list.asArray()) place.siblings.push_back(uidOf(sibling));
  return place;
}

namespace {

// Filters `list` to the uids also found in `other`, keeping `list`'s order, and returns the
// neighbours of `uid` in that filtered list. An end gives "". When `uid` is absent, both are "".
// For example, list [a,x,b,c], other [b,x,a] and uid x give shared [a,x,b], so the result is
// {a,b}.
std::pair<std::string, std::string> sharedNeighbours(const std::vector<std::string>& list,
                                                     const std::vector<std::string>& other,
                                                     const std::string& uid) {
  std::vector<std::string> shared;
  for (const std::string& s : list)
    if (std::find(other.begin(), other.end(), s) != other.end()) shared.push_back(s);
  auto it = std::find(shared.begin(), shared.end(), uid);
  if (it == shared.end()) return {};
  return {it == shared.begin() ? "" : *(it - 1), it + 1 == shared.end() ? "" : *(it + 1)};
}

// Every changed key must match `after` for Pending, or else every key must match `before` for
// Reverted. Any mix is Changed. A change with no keys counts as Pending.
Status documentStatus(const Change& change, const ChangeSet& set, const Value& current) {
  bool asAfter = true, asBefore = true;
  for (const std::string& key : change.keys) {
    asAfter = asAfter && current[key] == set.after[key];
    asBefore = asBefore && current[key] == set.before[key];
  }
  if (asAfter) return Status::Pending;
  if (asBefore) return Status::Reverted;
  return Status::Changed;
}

// Compares the layer's record on show with its record in `after` and in `before`, leaving children
// out. An added layer that is gone is Reverted. A deleted layer that is absent is Pending. An
// edited layer that is missing is Changed.
Status layerStatus(const Change& change, const ChangeSet& set, const Value& current) {
  auto now = placeOf(current, change.id);
  switch (change.kind) {
    case ChangeKind::Added: {
      if (!now) return Status::Reverted;
      auto after = placeOf(set.after, change.id);
      return after && sameOwnFields(now->record, after->record) ? Status::Pending : Status::Changed;
    }
    case ChangeKind::Deleted: {
      if (!now) return Status::Pending;
      auto before = placeOf(set.before, change.id);
      return before && sameOwnFields(now->record, before->record) ? Status::Reverted
                                                                  : Status::Changed;
    }
    case ChangeKind::Edited: {
      if (!now) return Status::Changed;
      auto after = placeOf(set.after, change.id);
      // `after` is tried first, so when the layer matches both versions it counts as Pending.
      if (after && sameOwnFields(now->record, after->record) &&
          standsAsIn(*now, *after, change.moved))
        return Status::Pending;
      auto before = placeOf(set.before, change.id);
      if (before && sameOwnFields(now->record, before->record) &&
          standsAsIn(*now, *before, change.moved))
        return Status::Reverted;
      return Status::Changed;
    }
    // Document changes fall through to the key comparison below.
    case ChangeKind::Document:
      break;
  }
  return documentStatus(change, set, current);
}

}  // namespace

// Compares neighbours both ways, each in its own list's order, and one matching side is enough.
// For example, version siblings [a,x,b] against current [a,b,x] give now {b,""} and then {a,b}.
// Neither side matches, so the result is false.
bool standsAsIn(const Place& current, const Place& version, bool moved) {
  if (current.parent != version.parent) return false;
  if (!moved) return true;
  const std::string uid = uidOf(current.record);
  auto now = sharedNeighbours(current.siblings, version.siblings, uid);
  auto then = sharedNeighbours(version.siblings, current.siblings, uid);
  return now.first == then.first || now.second == then.second;
}

// Every change starts as Pending. Only changes whose layer, or whose document keys, were touched
// by an edit since `set.after` are worked out again. The early returns cover a document on show
// that is the same as, or no different from, `after`.
std::vector<Status> statuses(const ChangeSet& set, const Value& current) {
  std::vector<Status> out(set.changes.size(), Status::Pending);
  if (current.sameAs(set.after)) return out;
  std::vector<Change> since = compareDocuments(set.after, current);
  if (since.empty()) return out;
  std::set<std::string> touched;
  std::vector<std::string> touchedKeys;
  // A layer added or deleted since takes everything inside it along: the
  // changes of those layers are looked at too, not taken as still pending.
  std::function<void(const Value&)> inside = [&](const Value& layer) {
    touched.insert(uidOf(layer));
    for (const Value& child : layer["children"].asArray()) inside(child);
  };
  for (const Change& c : since) {
    if (c.kind == ChangeKind::Document) {
      // The keys that Document changes since then touched are stored here for the key test below.
      touchedKeys = c.keys;
      continue;
    }
    touched.insert(c.id);
    // A layer deleted since is absent from `current`, so its subtree is read from `after`. A layer
    // added since is read from `current`.
    const Value& where = c.kind == ChangeKind::Deleted ? set.after : current;
    if (c.kind == ChangeKind::Deleted || c.kind == ChangeKind::Added)
      if (auto place = placeOf(where, c.id)) inside(place->record);
  }
  for (std::size_t i = 0; i < set.changes.size(); ++i) {
    const Change& change = set.changes[i];
    if (change.kind == ChangeKind::Document) {
      // A document change is looked at again only when it shares a key with the document edits
      // made since.
      bool shares = std::any_of(change.keys.begin(), change.keys.end(), [&](const std::string& k) {
        return std::find(touchedKeys.begin(), touchedKeys.end(), k) != touchedKeys.end();
      });
      if (shares) out[i] = documentStatus(change, set, current);
      continue;
    }
    if (touched.count(change.id)) out[i] = layerStatus(change, set, current);
  }
  return out;
}

// True when some change is Pending and its id is not among the kept ones. The loop stops at the
// shorter of the two lists.
bool needsReview(const ChangeSet& set, const std::vector<Status>& statuses) {
  for (std::size_t i = 0; i < set.changes.size() && i < statuses.size(); ++i)
    if (statuses[i] == Status::Pending && !(set.reviewed && set.reviewed->count(set.changes[i].id)))
      return true;
  return false;
}

}  // namespace vexa::review
