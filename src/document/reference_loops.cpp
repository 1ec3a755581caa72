// Repairing components that contain themselves, which would recurse forever.
#include <set>

#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

using detail::isInstanceNode;
using detail::uidOf;

namespace {

// Upper bound on search-and-break rounds in breakReferenceLoops; the loop stops earlier as soon as
// a fresh search finds no instance to close.
constexpr int kMaxRounds = 64;

// Main-document components are keyed by bare uid and library components by "alias:uid", the same
// form an instance's `of` uses for library targets, e.g. alias "ui" and uid "b7" give "ui:b7".
std::string componentKey(const std::string& alias, std::string_view uid) {
  return alias.empty() ? std::string(uid) : alias + ":" + std::string(uid);
}

// Label for cycle messages: a non-empty name, else a non-empty id, else the uid.
std::string displayName(const Value& node) {
  if (node["name"].isString() && !node["name"].asString().empty()) return node["name"].asString();
  if (node["id"].isString() && !node["id"].asString().empty()) return node["id"].asString();
  return uidOf(node);
}

// One round of depth-first search over every instance with open/done marks.
class LoopSearch {
 public:
  // Holds references only, so the document and libraries must outlive the search.
  LoopSearch(const Value& document, const Libraries& libraries)
      : document_(document), libraries_(libraries) {}

  // The main document is searched first with alias "", then each library; roots already marked by
  // earlier visits are skipped, so each component is walked at most once per round.
  void run() {
    searchRoots("", document_);
    for (const auto& [alias, library] : libraries_) searchRoots(alias, library);
  }

  // Instances to turn into frames: document alias + "\n" + instance uid.
  std::set<std::string> closing;
  // One readable chain per closed instance, e.g. "Card → Button → Card".
  std::vector<std::string> cycles;

 private:
  // Open means the component is on the current depth-first path; Done means it was fully explored,
  // so reaching it again is not a loop.
  enum class Mark { Open, Done };
  struct Frame {
    std::string key;
    std::string name;
  };

  // Both top-level children and components serve as roots, so instances placed on pages are
  // followed too.
  void searchRoots(const std::string& alias, const Value& document) {
    for (const char* list : {"children", "components"})
      for (const Value& root : document[list].asArray()) {
        std::string key = componentKey(alias, uidOf(root));
        if (!marks_.count(key)) visit(key, alias, root);
      }
  }

  // The key is marked Open and pushed before walking, so an instance that leads back here is seen
  // as a loop. Wrapping the component in a one-element array lets walk treat the root like any
  // node, including a root that is itself an instance.
  void visit(const std::string& key, const std::string& alias, const Value& component) {
    marks_[key] = Mark::Open;
    stack_.push_back({key, displayName(component)});
    walk(Value(Array{component}), alias);
    stack_.pop_back();
    marks_[key] = Mark::Done;
  }

  // Children are walked after the node's own instance is followed, so instances nested deep inside
  // frames are found too.
  void walk(const Value& list, const std::string& alias) {
    for (const Value& node : list.asArray()) {
      if (isInstanceNode(node)) follow(node, alias);
      if (node["children"].isArray()) walk(node["children"], alias);
    }
  }

  // Unknown libraries or components are ignored. An unvisited target is visited at once
  // (depth-first), a Done target is skipped, and an Open target is on the current path, so this
  // instance closes a loop.
  void follow(const Value& instance, const std::string& alias) {
    std::string self = alias + "\n" + uidOf(instance);
    // An instance already closed this round is not followed again.
    if (closing.count(self)) return;
    const std::string& of = instance["of"].asString();
    std::string targetAlias = alias;
    std::string_view targetUid = of;
    std::size_t colon = of.find(':');
    // Without a colon, the target lives in the same document as the instance, so the instance's
    // own alias is kept.
    if (colon != std::string::npos) {
      targetAlias = of.substr(0, colon);
      targetUid = std::string_view(of).substr(colon + 1);
    }
    const Value* targetDocument = targetAlias.empty() ? &document_ : libraries_.find(targetAlias);
    if (!targetDocument) return;
    std::optional<Value> target = findComponent(*targetDocument, targetUid);
    if (!target) return;
    std::string key = componentKey(targetAlias, targetUid);
    auto mark = marks_.find(key);
    if (mark == marks_.end()) {
      visit(key, targetAlias, *target);
      return;
    }
    if (mark->second == Mark::Done) return;

    // The chain runs from the target's stack frame to the current component, then repeats the
    // target's name to close the loop.
    std::string chain;
    std::size_t from = 0;
    while (from < stack_.size() && stack_[from].key != key) ++from;
    for (std::size_t i = from; i < stack_.size(); ++i) chain += stack_[i].name + " → ";
    chain += displayName(*target);
    if (!alias.empty()) chain += " (in library \"" + alias + "\")";
    cycles.push_back(chain);
    // Only the instance that closes the loop is cut; the rest of the chain stays intact.
    closing.insert(self);
  }

  const Value& document_;
  const Libraries& libraries_;
  std::unordered_map<std::string, Mark> marks_;
  std::vector<Frame> stack_;
};

// Keeps the instance's other fields but makes it an empty frame without `of` or `overrides`, and
// marks the name, e.g. "Card" becomes "Card (removed: reference loop)", while an unnamed instance
// becomes "Instance (removed: reference loop)".
Value removedLoopFrame(const Value& instance) {
  Object frame = instance.asObject();
  frame.set("type", Value("frame"));
  frame.erase("of");
  frame.erase("overrides");
  frame.set("children", Value(Array{}));
  std::string name = instance["name"].isString() && !instance["name"].asString().empty()
                         ? instance["name"].asString()
                         : std::string("Instance");
  frame.set("name", Value(name + " (removed: reference loop)"));
  return Value(std::move(frame));
}

// A closed instance is replaced first, and its now empty children are still passed through
// mapChildren; every other node is mapped recursively the same way.
Value breakInNode(const Value& node, const std::string& alias,
                  const std::set<std::string>& closing) {
  Value out = node;
  if (isInstanceNode(node) && closing.count(alias + "\n" + uidOf(node)))
    out = removedLoopFrame(node);
  return detail::mapChildren(
      out, [&](const Value& child) { return breakInNode(child, alias, closing); });
}

// A list is written back only when its mapped result is not sameAs the original, so an untouched
// document stays the same value and mainChanged stays false.
Value breakInDocument(const Value& document, const std::string& alias,
                      const std::set<std::string>& closing) {
  Value out = document;
  for (const char* list : {"children", "components"}) {
    if (!document[list].isArray()) continue;
    Value mapped = detail::mapList(
        document[list], [&](const Value& node) { return breakInNode(node, alias, closing); });
    if (!mapped.sameAs(document[list])) out = out.with(list, mapped);
  }
  return out;
}

}  // namespace

// Repeats search and break on the repaired documents until a round closes nothing or kMaxRounds
// rounds pass. Cycle messages pile up across rounds, and the libraries are rebuilt each round
// under the same aliases.
LoopRepair breakReferenceLoops(const Value& document, const Libraries& libraries) {
  LoopRepair repair{document, libraries, {}, false};
  for (int round = 0; round < kMaxRounds; ++round) {
    LoopSearch search(repair.document, repair.libraries);
    search.run();
    if (search.closing.empty()) break;
    repair.broken.insert(repair.broken.end(), search.cycles.begin(), search.cycles.end());
    Value main = breakInDocument(repair.document, "", search.closing);
    if (!main.sameAs(repair.document)) repair.mainChanged = true;
    repair.document = main;
    Libraries next;
    for (const auto& [alias, library] : repair.libraries)
      next.add(alias, breakInDocument(library, alias, search.closing));
    repair.libraries = std::move(next);
  }
  return repair;
}

// Returns empty text when nothing was broken; "Save to keep the fix." is added only when the main
// document changed.
std::string referenceLoopNotice(const LoopRepair& repair) {
  if (repair.broken.empty()) return {};
  std::string text = "Removed a component that contained itself: ";
  for (std::size_t i = 0; i < repair.broken.size(); ++i) {
    if (i) text += "; ";
    text += repair.broken[i];
  }
  text += ".";
  if (repair.mainChanged) text += " Save to keep the fix.";
  return text;
}

}  // namespace vexa
