// Comparing two documents layer by layer: what was added, deleted, edited or
// moved, and which top-level fields of the document changed.
#include <algorithm>
#include <map>

#include "base/js.h"
#include "editor/review/review.h"
#include "editor/review/review_internal.h"

namespace vexa::review {

namespace {

// Candidates are layers whose uid is present in only one of two matched sibling lists. moves()
// later pairs them across parents.
struct Candidates {
  std::vector<Value> added;    // records of the new document
  std::vector<Value> deleted;  // records of the old one
};

// lists() walks matching sibling lists recursively, recording edits and gathering candidates.
// moves() must run afterwards to turn the candidates into moves, additions and deletions.
class Comparison {
 public:
  std::vector<Change> changes;

  void lists(const Value& oldList, const Value& newList) {
    // An identical list means the whole subtree is unchanged, so it is skipped.
    if (oldList.sameAs(newList)) return;
    const Array& olds = oldList.asArray();
    const Array& news = newList.asArray();
    std::map<std::string, std::size_t> oldIndex, newIndex;
    // If uids repeat in a list, emplace keeps the first index.
    for (std::size_t i = 0; i < olds.size(); ++i) oldIndex.emplace(uidOf(olds[i]), i);
    for (std::size_t i = 0; i < news.size(); ++i) newIndex.emplace(uidOf(news[i]), i);
    // Neighbours count only among the siblings present in both lists.
    std::vector<std::string> oldShared, newShared;
    // Only layers present in both lists count as neighbours, so a sibling being added or deleted
    // beside a layer does not make it look moved.
    for (const Value& l : olds)
      if (newIndex.count(uidOf(l))) oldShared.push_back(uidOf(l));
    for (const Value& l : news)
      if (oldIndex.count(uidOf(l))) newShared.push_back(uidOf(l));
    for (const Value& layer : news) {
      const std::string uid = uidOf(layer);
      auto old = oldIndex.find(uid);
      if (old == oldIndex.end()) {
        candidates.added.push_back(layer);
        continue;
      }
      const Value& before = olds[old->second];
      // An unchanged layer is skipped along with its entire subtree.
      if (before.sameAs(layer)) continue;
      bool props = !sameOwnFields(before, layer);
      // Moved within the list: both neighbours differ (one differing is only
      // the other layer's move).
      auto was = neighbours(oldShared, uid), is = neighbours(newShared, uid);
      // Example: old A B C D, new B C A D. A was ("",B) and is (C,D), so it moved. B was (A,C) and
      // is ("",C); its next neighbour is the same, so it did not move. C and D likewise keep one
      // neighbour.
      bool moved = was.first != is.first && was.second != is.second;
      if (props || moved) changes.push_back(edited(layer, props, moved));
      // The children are compared even when nothing is recorded for this layer, because they may
      // differ on their own.
      lists(before["children"], layer["children"]);
    }
    for (const Value& layer : olds)
      if (!newIndex.count(uidOf(layer))) candidates.deleted.push_back(layer);
  }

  // Layers that left one parent for another: found among the added and the
  // deleted with everything inside them.
  void moves() {
    std::set<std::string> handled;
    // Each pass rebuilds the maps, since matching a move compares its children and that can add
    // new candidates.
    while (true) {
      std::map<std::string, Value> inAdded, inDeleted;
      for (const Value& l : candidates.added) collect(l, inAdded);
      for (const Value& l : candidates.deleted) collect(l, inDeleted);
      std::optional<std::string> found;
      // The maps iterate in uid order, so the first match taken is the smallest uid found in both.
      for (const auto& [uid, record] : inAdded)
        if (inDeleted.count(uid) && !handled.count(uid)) {
          found = uid;
          break;
        }
      // Once nothing more matches, only top-level candidates are reported. Layers inside them go
      // with their container.
      if (!found) {
        for (const Value& l : candidates.added)
          if (!inDeleted.count(uidOf(l)) && !handled.count(uidOf(l)))
            changes.push_back(simple(l, ChangeKind::Added));
        for (const Value& l : candidates.deleted)
          if (!inAdded.count(uidOf(l)) && !handled.count(uidOf(l)))
            changes.push_back(simple(l, ChangeKind::Deleted));
        return;
      }
      handled.insert(*found);
      const Value before = inDeleted[*found], after = inAdded[*found];
      // A layer found on both sides is reported as Edited with moved set, and props set when its
      // own fields differ.
      changes.push_back(edited(after, !sameOwnFields(before, after), true));
      auto drop = [&](std::vector<Value>& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Value& l) { return uidOf(l) == *found; }),
                   list.end());
      };
      // The matched layer leaves the candidate lists, and its children are then compared as for a
      // layer kept in place.
      drop(candidates.added);
      drop(candidates.deleted);
      lists(before["children"], after["children"]);
    }
  }

 private:
  Candidates candidates;

  // Returns an empty pair when uid is not shared. Otherwise "" stands for no previous or no next
  // neighbour at either end.
  static std::pair<std::string, std::string> neighbours(const std::vector<std::string>& shared,
                                                        const std::string& uid) {
    auto it = std::find(shared.begin(), shared.end(), uid);
    if (it == shared.end()) return {};
    std::string previous = it == shared.begin() ? "" : *(it - 1);
    std::string next = it + 1 == shared.end() ? "" : *(it + 1);
    return {previous, next};
  }

  // For a repeated uid, emplace keeps the first record found.
  static void collect(const Value& layer, std::map<std::string, Value>& into) {
    into.emplace(uidOf(layer), layer);
    for (const Value& child : layer["children"].asArray()) collect(child, into);
  }

  static Change edited(const Value& layer, bool props, bool moved) {
    Change c = simple(layer, ChangeKind::Edited);
    c.props = props;
    c.moved = moved;
    return c;
  }
  static Change simple(const Value& layer, ChangeKind kind) {
    Change c;
    c.id = uidOf(layer);
    c.kind = kind;
    c.name = layerName(layer);
    return c;
  }
};

}  // namespace

std::string uidOf(const Value& layer) {
  return layer["uid"].asString();
}

bool sameOwnFields(const Value& a, const Value& b) {
  if (a.sameAs(b)) return true;
  // Children are left out, so changes only inside a layer do not mark its own fields as edited.
  return a.without("children") == b.without("children");
}

// The name falls back to the text content cut to 30, or to the uid when that text is empty. Other
// types fall back to their type.
std::string layerName(const Value& layer) {
  const std::string name = layer["name"].asString();
  if (!name.empty()) return name;
  if (layer["type"].asString() == "text") {
    const std::string content = layer["content"].asString();
    if (content.empty()) return uidOf(layer);
    return js::cut(content, 30);
  }
  return layer["type"].asString();
}

// The keys of both objects except children are each considered once, before's first. A key present
// on only one side is included whenever the two values compare unequal.
std::vector<std::string> documentKeys(const Value& before, const Value& after) {
  std::vector<std::string> keys;
  auto consider = [&](const std::string& key) {
    if (key == "children") return;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    if (!(before[key] == after[key])) keys.push_back(key);
  };
  for (const auto& [key, value] : before.asObject()) consider(key);
  for (const auto& [key, value] : after.asObject()) consider(key);
  return keys;
}

std::vector<Change> compareDocuments(const Value& before, const Value& after) {
  Comparison comparison;
  // Sibling comparison must come before moves, because moves() works on the candidates lists()
  // gathered.
  comparison.lists(before["children"], after["children"]);
  comparison.moves();
  std::vector<Change> changes = std::move(comparison.changes);
  std::vector<std::string> keys = documentKeys(before, after);
  if (!keys.empty()) {
    Change document;
    document.id = "document";
    document.kind = ChangeKind::Document;
    std::string joined;
    // For example, keys theme and fonts give "Document theme, fonts".
    for (const std::string& k : keys) joined += (joined.empty() ? "" : ", ") + k;
    document.name = "Document " + joined;
    document.keys = std::move(keys);
    changes.push_back(std::move(document));
  }
  return changes;
}

}  // namespace vexa::review
