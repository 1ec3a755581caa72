// Applying fixes, marking findings as deliberate, and the quality score.
#include <cmath>
#include <set>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks {

namespace {

// Applies the patches carried by issues to a document, records a reason under a layer's deliberate
// marks, and scores a set of screens. Edits go through updateNode or setOverride and return the
// resulting document; when an issue cannot be used, the input document is returned as it was. The
// score is the share of enabled layers that have no finding other than a suggestion.
bool patchable(const Issue& issue) {
  return issue.fix && issue.fix->patch.isObject() && !issue.key.empty();
}

}  // namespace

// Each patch is applied to the result of the one before it; `count` tells how many were applied.
Fixed applyFixes(const Value& document, const std::vector<Issue>& issues) {
  Fixed result{document, 0};
  for (const Issue& issue : issues) {
    if (!isAutoFix(issue) || !patchable(issue)) continue;
    // A layer seen inside an instance belongs to its component; the fix
    // waits for a person to choose where it goes.
    if (issue.key.find('/') != std::string::npos) continue;
    // An issue whose layer cannot be found in the current result, for example after an earlier
    // edit removed it, is skipped.
    if (!locateNode(result.doc, issue.key)) continue;
    result.doc = updateNode(result.doc, issue.key, issue.fix->patch);
    ++result.count;
  }
  return result;
}

Value applyFix(const Value& document, const Issue& issue) {
  if (!patchable(issue)) return document;
  // A key with "/" names a layer inside an instance; its patch is written as an override, and an
  // Error leaves the document unchanged.
  if (issue.key.find('/') != std::string::npos) {
    try {
      return setOverride(document, issue.key, issue.fix->patch);
    } catch (const Error&) {
      return document;
    }
  }
  if (!locateNode(document, issue.key)) return document;
  return updateNode(document, issue.key, issue.fix->patch);
}

// Stores `reason` under metadata.lens.deliberate[kind], creating any object that is missing and
// overwriting an earlier reason for the same kind. An empty kind or an unknown uid returns the
// document unchanged.
Value markDeliberate(const Value& document, std::string_view uid, std::string_view kind,
                     std::string_view reason) {
  if (kind.empty() || !locateNode(document, uid)) return document;
  return updateNode(document, uid, [&](const Value& node) {
    Value metadata = node["metadata"].isObject() ? node["metadata"] : Value(Object{});
    Value lens = metadata["lens"].isObject() ? metadata["lens"] : Value(Object{});
    Value deliberate = lens["deliberate"].isObject() ? lens["deliberate"] : Value(Object{});
    deliberate = deliberate.with(kind, Value(std::string(reason)));
    metadata = metadata.with("lens", lens.with("deliberate", deliberate));
    // A type tag is added only when the metadata has none.
    if (!metadata.has("type")) metadata = metadata.with("type", Value(metadataTypeTag(metadata)));
    return node.with("metadata", metadata);
  });
}

namespace {

void countEnabled(const Value& node, std::set<std::string>& uids, int depth) {
  if (!node.isObject() || depth > 200) return;
  const Value& enabled = node["enabled"];
  // Only an explicit false disables a layer, and it also excludes the layer's whole subtree.
  if (enabled.isBool() && !enabled.asBool()) return;
  uids.insert(node["uid"].asString());
  for (const Value& child : node["children"].asArray()) countEnabled(child, uids, depth + 1);
}

}  // namespace

int qualityScore(const Value& screens, const std::vector<Issue>& issues) {
  std::set<std::string> layers, screenUids;
  for (const Value& screen : screens.asArray()) {
    screenUids.insert(screen["uid"].asString());
    countEnabled(screen, layers, 0);
  }
  // With no enabled layers, the score is 100.
  if (layers.empty()) return 100;
  std::set<std::string> flagged;
  for (const Issue& issue : issues) {
    // Suggestions and issues from screens outside this set do not lower the score.
    if (issue.suggestion || !screenUids.count(issue.screen)) continue;
    std::string first = issue.key.substr(0, issue.key.find('/'));
    // A layer counts once, however many issues it has. With 20 enabled layers and 3 flagged, the
    // score is 85.
    if (layers.count(first)) flagged.insert(first);
  }
  double score = 100.0 * (1.0 - static_cast<double>(flagged.size()) / layers.size());
  return static_cast<int>(js::round(score));
}

}  // namespace vexa::checks
