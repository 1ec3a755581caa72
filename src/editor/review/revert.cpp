// Taking back an agent's call, or chosen changes of it, from the document as
// it is now, leaving alone what was edited since.
#include <algorithm>
#include <functional>

#include "document/document.h"
#include "editor/review/review.h"
#include "editor/review/review_internal.h"

namespace vexa::review {

namespace {

// Collects the layer's uid and the uids of everything inside it.
void uidsInside(const Value& layer, std::set<std::string>& into) {
  into.insert(uidOf(layer));
  for (const Value& child : layer["children"].asArray()) uidsInside(child, into);
}

// The chosen changes and the moves inside the layers they add or delete.
std::set<std::string> withMovesInside(const ChangeSet& set, const std::set<std::string>& chosen) {
  std::set<std::string> out = chosen;
  for (const Change& c : set.changes) {
    if (!chosen.count(c.id)) continue;
    if (c.kind != ChangeKind::Added && c.kind != ChangeKind::Deleted) continue;
    // The layer's contents are read from `after` for an added layer and from `before` for a
    // deleted one. Moved layers inside it are reverted with it.
    auto place = placeOf(c.kind == ChangeKind::Added ? set.after : set.before, c.id);
    if (!place) continue;
    std::set<std::string> inside;
    uidsInside(place->record, inside);
    for (const Change& m : set.changes)
      if (m.kind == ChangeKind::Edited && m.moved && inside.count(m.id)) out.insert(m.id);
  }
  return out;
}

// The record without the layers that live elsewhere in `document` now.
Value withoutLayersElsewhere(const Value& record, const Value& document) {
  // A record without a children array is returned as it is.
  if (!record["children"].isArray()) return record;
  Array kept;
  for (const Value& child : record["children"].asArray()) {
    // A child already present in `document` is dropped with its subtree, so re-inserting a deleted
    // layer does not repeat uids that live elsewhere now.
    if (placeOf(document, uidOf(child))) continue;
    kept.push_back(withoutLayersElsewhere(child, document));
  }
  return record.with("children", Value(std::move(kept)));
}

bool parentExists(const Value& document, const std::string& parent) {
  // An empty parent means the top level, which always exists.
  return parent.empty() || placeOf(document, parent).has_value();
}

}  // namespace

Reverted revert(const ChangeSet& set, const Value& current,
                const std::optional<std::set<std::string>>& chosen) {
  Reverted out;
  out.document = current;
  std::optional<std::set<std::string>> wanted;
  // No choice means every change is considered.
  if (chosen) wanted = withMovesInside(set, *chosen);
  const std::vector<Status> now = statuses(set, current);

  std::vector<const Change*> deleted, edited, added;
  const Change* document = nullptr;
  for (std::size_t i = 0; i < set.changes.size(); ++i) {
    const Change& c = set.changes[i];
    if (wanted && !wanted->count(c.id)) continue;
    // Changes edited since are skipped and named. Changes already reverted are passed over
    // silently.
    if (now[i] == Status::Changed) {
      out.skipped.push_back(c.name);
      continue;
    }
    if (now[i] != Status::Pending) continue;
    switch (c.kind) {
      case ChangeKind::Deleted:
        deleted.push_back(&c);
        break;
      case ChangeKind::Edited:
        edited.push_back(&c);
        break;
      case ChangeKind::Added:
        added.push_back(&c);
        break;
      case ChangeKind::Document:
        document = &c;
        break;
    }
  }

  // Deleted layers come back first, so parents exist for the moves that follow. Added layers are
  // removed last, after moved layers have left them.
  Value doc = current;
  for (const Change* c : deleted) {
    auto before = placeOf(set.before, c->id);
    // A deleted layer whose former parent is gone is skipped.
    if (!before || !parentExists(doc, before->parent)) {
      out.skipped.push_back(c->name);
      continue;
    }
    doc =
        insertNode(doc, before->parent, withoutLayersElsewhere(before->record, doc), before->index);
    ++out.count;
  }

  // Edited layers go back in the order of their former places.
  std::vector<std::pair<std::size_t, const Change*>> byIndex;
  for (const Change* c : edited) {
    auto before = placeOf(set.before, c->id);
    // A change with no former place sorts as 0 and is skipped below.
    byIndex.emplace_back(before ? before->index : 0, c);
  }
  std::stable_sort(byIndex.begin(), byIndex.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [index, c] : byIndex) {
    auto before = placeOf(set.before, c->id);
    if (!before || (c->moved && !parentExists(doc, before->parent))) {
      out.skipped.push_back(c->name);
      continue;
    }
    // The own fields come back from `before`, while the children the layer holds now are kept.
    if (c->props) {
      Value own = before->record;
      doc = updateNode(doc, c->id, [&own](const Value& node) {
        Value back = own.without("children");
        if (node.has("children")) back = back.with("children", node["children"]);
        return back;
      });
    }
    if (c->moved) {
      try {
        doc = moveNode(doc, c->id, before->parent, before->index);
      } catch (const std::exception&) {
        out.skipped.push_back(c->name);
        continue;
      }
    }
    ++out.count;
  }

  if (document) {
    for (const std::string& key : document->keys)
      doc = set.before.has(key) ? doc.with(key, set.before[key]) : doc.without(key);
    ++out.count;
  }

  for (const Change* c : added) {
    // Removing an added layer also removes what is still inside it.
    doc = removeNode(doc, c->id);
    ++out.count;
  }
  out.document = doc;
  return out;
}

}  // namespace vexa::review
