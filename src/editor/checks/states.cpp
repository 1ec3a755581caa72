// Component sets with a loading state: an error state beside it, and the
// same height as the loaded state.
#include <map>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Matching is by substring over the lowercased values of the member's variant properties, and
// property names are ignored. A value "Skeleton-Large" becomes "skeleton-large" and matches
// "skeleton". The words must already be lowercase to match. A member with no variant properties
// never matches.
bool hasValue(const Value& member, const std::vector<std::string>& words) {
  for (const auto& [name, value] : variantProps(member)) {
    std::string v = js::lower(value);
    for (const auto& w : words)
      if (v.find(w) != std::string::npos) return true;
  }
  return false;
}

// Returns the top-level layer that holds the member, taken from the first segment of its located
// path (the whole path when there is no '/'). It falls back to the member itself when the node is
// not found, sits outside the children list, or has no matching top-level node.
Value screenOf(const Value& document, const Value& member) {
  auto found = locateNode(document, member["uid"].asString());
  if (!found || found->list != NodeList::Children) return member;
  std::string first = found->found.path.substr(0, found->found.path.find('/'));
  auto top = findNode(document["children"], first);
  return top ? top->node : member;
}

}  // namespace

// The document's variant sets, from the components of each top-level layer
// (cached), in document order.
std::vector<VariantSet> documentSets(const Value& document) {
  // Sets are kept in order of first appearance: index maps each set key to its position in sets,
  // so members with the same key, even across top-level layers, land in one entry.
  std::vector<VariantSet> sets;
  std::map<std::string, std::size_t> index;
  for (const char* list : {"children", "components"})
    for (const Value& top : document[list].asArray())
      for (const auto& [uid, component] : *componentsInside(top)) {
        const Value& variant = component["metadata"]["variant"];
        // Components without a set name, or with an empty one, belong to no set.
        if (!variant["set"].isString() || variant["set"].asString().empty()) continue;
        std::string key = variant["set"].asString();
        auto it = index.find(key);
        if (it == index.end()) {
          it = index.emplace(key, sets.size()).first;
          sets.push_back(VariantSet{key, {}, {}});
        }
        sets[it->second].members.push_back(component);
      }
  return sets;
}

// For each set, the first loading member and the first member that is neither loading nor error
// are compared. The error flag is raised by any member in the set. A set can raise up to two
// issues: a missing error state, then a height mismatch.
void checkStates(const DocumentRun& run, std::vector<Issue>& out) {
  for (const VariantSet& set : documentSets(run.document)) {
    if (set.members.empty()) continue;
    const Value* loading = nullptr;
    const Value* loaded = nullptr;
    bool error = false;
    for (const Value& member : set.members) {
      // A member can match both word lists; it then counts as loading and error, and never as the
      // loaded state.
      bool isLoading = hasValue(member, {"loading", "skeleton"});
      bool isError = hasValue(member, {"error", "fail"});
      error = error || isError;
      if (isLoading && !loading) loading = &member;
      if (!isLoading && !isError && !loaded) loaded = &member;
    }
    // A set with no loading member raises nothing, even when it has error states.
    if (!loading) continue;
    if (!error) {
      // The missing-error issue is reported on the set's first member and its screen, not on the
      // loading member.
      const Value& first = set.members[0];
      out.push_back(documentIssue(first, screenOf(run.document, first), "states",
                                  "\"" + set.key +
                                      "\" has a loading state but no error state. Show what "
                                      "happens when loading fails.",
                                  true));
    }
    if (!loaded) continue;
    // A measured height from run.bounds, looked up by uid, wins over the node's literal height. An
    // empty result means neither was available, and the comparison is skipped.
    auto heightOf = [&](const Value& node) -> std::optional<double> {
      if (run.bounds) {
        auto it = run.bounds->find(node["uid"].asString());
        if (it != run.bounds->end()) return it->second.height;
      }
      return literalNumber(node["height"]);
    };
    auto a = heightOf(*loading), b = heightOf(*loaded);
    // Differences under half a pixel are ignored: 48 against 48.3 passes, while 48 against 56 is
    // reported.
    if (!a || !b || std::abs(*a - *b) < 0.5) continue;
    Issue issue = documentIssue(*loading, screenOf(run.document, *loading), "states",
                                "Its loading state is " + num(*a) + " px high and the loaded one " +
                                    num(*b) + ": the screen jumps when content arrives.",
                                true);
    // The fix gives the loading member the loaded member's height, so it matches the compared
    // value exactly.
    issue.fix = Fix{"Set to " + num(*b), Value::object({{"height", Value(*b)}})};
    out.push_back(std::move(issue));
  }
}

}  // namespace vexa::checks::detail
