// The fix list: building it from the chosen findings, MarkFixed's rules, and
// reopening what an undo took back.
#include "editor/shell/fix_list.h"

#include "document/document.h"
#include "document/layer_references.h"

namespace vexa {

namespace {

// Builds and keeps a list of entries that point into the document's reviews by screen, reviewer
// and index, each carrying the finding's title and a snapshot of the node it is judged by.
// makeFixList resolves each chosen finding's layer against a copy with ids assigned and records
// the judged node as it is now. markFixed checks the number, then the title, then that the node
// differs from its snapshot, before recording the number and returning a document with done set to
// "fixed". reopenUndone clears done for marked entries whose node matches its snapshot again.
// withDone rebuilds the nested reviews path immutably, one level at a time.
const Value& findingAt(const Value& document, const FixEntry& entry) {
  return document["reviews"][entry.screen][entry.reviewer]["findings"][entry.index];
}

// The uid of the node a finding is judged by: its layer (for a layer inside
// an instance, the outermost instance, whose overrides change it), else the
// screen.
std::string judgedUid(const FixEntry& entry, const std::string& path) {
  // With no resolved layer path the screen itself is judged; a path "a/b/c" through instances is
  // judged by "a".
  if (path.empty()) return entry.screen;
  std::size_t slash = path.find('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

// The node with that uid now, undefined when it is gone.
Value nodeNow(const Value& document, const std::string& uid) {
  auto at = locateNode(document, uid);
  // A node that can no longer be found becomes an undefined Value rather than an error.
  return at ? at->found.node : Value();
}

// The uid of the node an entry remembers (its `node` carries it).
std::string rememberedUid(const FixEntry& entry) {
  return entry.node["uid"].asString();
}

Value withDone(const Value& document, const FixEntry& entry, const Value& done) {
  Value finding = findingAt(document, entry);
  // An undefined done removes the key instead of storing it; this is how reopenUndone reopens a
  // finding.
  finding = done.isUndefined() ? finding.without("done") : finding.with("done", done);
  const Value& reviews = document["reviews"];
  const Value& byReviewer = reviews[entry.screen];
  const Value& review = byReviewer[entry.reviewer];
  // Each enclosing level is copied with its one changed child, leaving the input document
  // untouched.
  Value findings = review["findings"].withAt(entry.index, finding);
  return document.with(
      "reviews", reviews.with(entry.screen,
                              byReviewer.with(entry.reviewer, review.with("findings", findings))));
}

}  // namespace

FixList makeFixList(const Value& document, const std::vector<ChosenFinding>& chosen) {
  FixList list;
  // Layer references are resolved in a copy with ids assigned, while the remembered node is taken
  // from the document as given.
  Value named = assignIds(document);
  static const Libraries none;
  for (const ChosenFinding& c : chosen) {
    // At most kFixListLimit entries; the remaining chosen findings are dropped.
    if (list.entries.size() >= kFixListLimit) break;
    FixEntry entry{c.screen, c.reviewer, c.index, "", "", Value()};
    const Value& finding = findingAt(document, entry);
    // Missing findings, and findings whose done is already a string, are skipped without taking a
    // number, so numbers count only the kept entries.
    if (!finding.isObject() || finding["done"].isString()) continue;
    entry.title = finding["title"].asString();
    std::string path;
    if (finding["layer"].isString() && !finding["layer"].asString().empty()) {
      LayerReferenceOptions options;
      options.throughInstances = true;
      if (auto ref = resolveLayerReference(named, none, finding["layer"].asString(), options);
          ref && ref->kind == LayerReference::Kind::Layer && ref->list == NodeList::Children) {
        entry.layer = finding["layer"].asString();
        path = ref->path;
      }
    }
    entry.node = nodeNow(document, judgedUid(entry, path));
    list.entries.push_back(std::move(entry));
  }
  return list;
}

std::string noFinding(const std::string& number) {
  return "MarkFixed: no finding " + number + ". Use the numbers of the list the person sent.";
}

MarkOutcome markFixed(FixList& list, const Value& document, int number) {
  const std::string n = std::to_string(number);
  if (number < 1 || static_cast<std::size_t>(number) > list.entries.size())
    return {noFinding(n), std::nullopt};
  const FixEntry& entry = list.entries[static_cast<std::size_t>(number) - 1];
  const Value& finding = findingAt(document, entry);
  // A different title at the stored index means the review's findings were replaced, so the entry
  // no longer points at its finding.
  if (!finding.isObject() || finding["title"].asString() != entry.title)
    return {n + ": the screen was reviewed again since; not marked.", std::nullopt};
  if (finding["done"].asString() == "fixed") return {n + ": already marked fixed.", std::nullopt};
  // An unchanged node refuses the mark, so nothing can be marked before the document has changed.
  if (nodeNow(document, rememberedUid(entry)).sameAs(entry.node))
    return {n + ": not marked: " + (entry.layer.empty() ? "its screen" : "layer " + entry.layer) +
                " has not changed. Apply the fix first, then call MarkFixed(" + n + ").",
            std::nullopt};
  // The number joins marked here, before the caller applies the returned document.
  list.marked.insert(number);
  return {n + ": marked fixed.", withDone(document, entry, Value("fixed"))};
}

Value reopenUndone(FixList& list, const Value& document) {
  Value out = document;
  // A manual iterator is used because entries are erased from the set while it is walked.
  for (auto it = list.marked.begin(); it != list.marked.end();) {
    const FixEntry& entry = list.entries[static_cast<std::size_t>(*it) - 1];
    // Marked entries whose node still differs from the snapshot stay marked.
    if (!nodeNow(out, rememberedUid(entry)).sameAs(entry.node)) {
      ++it;
      continue;
    }
    const Value& finding = findingAt(out, entry);
    // The finding is reopened only if its title matches and it is still "fixed"; either way the
    // number leaves marked, because its node is back to the snapshot.
    if (finding.isObject() && finding["title"].asString() == entry.title &&
        finding["done"].asString() == "fixed")
      out = withDone(out, entry, Value());
    it = list.marked.erase(it);
  }
  return out;
}

}  // namespace vexa
