// The per-run evaluation: every enabled top-level frame checked under each
// theme combination (cached per screen record and everything its result
// depends on), merged, then the document-level checks appended.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks {
namespace {

using namespace detail;

// Per-layer checks against the design system (screens skip instances and
// what is seen inside them; components check every layer).
const LayerCheck kSystemChecks[] = {checkSpacing, checkTypeScale, checkFont,     checkColor,
                                    checkRadius,  checkShadow,    checkIconSize, checkTextStyle};

// Per-layer practice checks of a screen (not of a component).
const LayerCheck kLayerChecks[] = {
    checkTarget, checkTextSize,      checkPureBlack, checkContrast,   checkNonTextContrast,
    checkMotion, checkMotionSuggest, checkDrag,      checkLineLength, checkLineHeight};

// Structure checks: screens and components.
const ScreenCheck kStructureChecks[] = {
    checkDrift,      checkNestedRadius, checkAlignment, checkProximity,
    checkCardHeight, checkDeadSpace,    checkButtons,   checkForm,
    checkNumbers,    checkLineCount,    checkCarousel,  checkRow,
    checkChoices,    checkBorder,       checkFloating,  checkOverlayBackdrop};

// Screen-level suggestions: screens only.
const ScreenCheck kScreenSuggestions[] = {checkPrimary,  checkHierarchy,     checkImageText,
                                          checkThumb,    checkColorOnly,     checkCopy,
                                          checkCapitals, checkSectionTitles, checkRepeatedFigure,
                                          checkBrand,    checkBoxes,         checkMotionBudget};

// For each enabled top-level frame, runs the per-layer and per-screen checks once per theme
// combination and caches each result. The cache key is the screen record's identity plus every
// input the result depends on. The per-combination lists are then merged, and an issue that fails
// in only some combinations is tagged with their labels. Document-level checks run afterwards,
// cached by the identity of the records they read, and findings kept by deliberate marks are
// dropped. prepare gathers the inputs shared by a run, checkDocument returns the issues, and
// prepareChecks fills the same caches within a time budget.
struct Combination {
  Value theme;
  std::string label;  // "Dark · Compact"
};

// "high_contrast" -> "High contrast": runs of "_" and "-" as spaces, the
// first letter in capitals.
std::string themeValueLabel(const std::string& value) {
  std::string out;
  bool inRun = false;
  for (char c : value) {
    if (c == '_' || c == '-') {
      // A run such as "a__-b" becomes one space: "a b".
      if (!inRun) out += ' ';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  // The first scalar is cut off whole and uppercased, and the rest is appended from that scalar's
  // byte length.
  std::string first = js::cutScalars(out, 1);
  return js::upper(first) + out.substr(first.size());
}

// Builds the product of all theme axes, starting from the default theme, capped at `limit` (at
// least 1). With no axes, one combination with an empty label is returned.
std::vector<Combination> themeCombinations(const Value& document, const Libraries& libraries,
                                           int limit) {
  Value base = defaultTheme(document, libraries);
  std::vector<std::pair<Value, std::vector<std::string>>> combos{{base, {}}};
  std::size_t cap = static_cast<std::size_t>(std::max(1, limit));
  for (const ThemeAxis& axis : themeAxes(document, libraries)) {
    // An axis with no values is skipped; taking it into the product would leave no combinations.
    if (axis.values.empty()) continue;
    std::vector<std::pair<Value, std::vector<std::string>>> next;
    for (const auto& [theme, labels] : combos)
      for (const auto& value : axis.values) {
        auto l = labels;
        l.push_back(themeValueLabel(value));
        next.push_back({theme.with(axis.key, Value(value)), std::move(l)});
        // This break only leaves the inner loop, so the outer loop still adds one entry per
        // remaining combination. With axes {light, dark} × {compact, regular} and limit 3, the
        // entries are light·compact, light·regular, dark·compact; with more prior combinations the
        // list can pass the cap.
        if (next.size() >= cap) break;
      }
    // This trims those extra entries back to `cap`.
    if (next.size() > cap) next.resize(cap);
    combos = std::move(next);
  }
  std::vector<Combination> out;
  for (auto& [theme, labels] : combos) out.push_back({theme, join(labels, " · ")});
  return out;
}

// What a screen's result depends on beyond its own record: the variables its
// values name and the components its instances use (found through them).
struct Dependencies {
  std::set<std::string> references;  // variable keys after "$"
  std::set<std::string> components;  // instance `of` values
};

void collectDependencies(const Value& v, Dependencies& deps, int depth) {
  // A depth limit of 200 stops the recursion on very deep values.
  if (depth > 200) return;
  switch (v.kind()) {
    case Value::Kind::String:
      if (isReference(v)) deps.references.insert(v.asString().substr(1));
      break;
    case Value::Kind::Array:
      for (const Value& e : v.asArray()) collectDependencies(e, deps, depth + 1);
      break;
    case Value::Kind::Object:
      for (const auto& [k, e] : v.asObject()) {
        // An `of` string is recorded as a component use and still walked as an ordinary value.
        if (k == "of" && e.isString()) deps.components.insert(e.asString());
        collectDependencies(e, deps, depth + 1);
      }
      break;
    default:
      break;
  }
}

// Cached by the node record's identity, so an unchanged screen or component is not walked again.
std::shared_ptr<const Dependencies> dependenciesOf(const Value& node) {
  static IdentityCache<Dependencies> cache(8192);
  if (auto hit = cache.find(node)) return hit;
  auto deps = std::make_shared<Dependencies>();
  collectDependencies(node, *deps, 0);
  cache.put(node, Value(), deps);
  return deps;
}

void collectComponents(const Value& node, ComponentList& out, int depth) {
  if (depth > 200 || !node.isObject()) return;
  // Nested components are collected as well, in tree order, each paired with its uid.
  if (node["component"].asBool()) out.push_back({node["uid"].asString(), node});
  for (const Value& child : node["children"].asArray()) collectComponents(child, out, depth + 1);
}

}  // namespace

namespace detail {

// Cached per top-level record, so after an edit only the changed top-level layer is walked again.
std::shared_ptr<const ComponentList> componentsInside(const Value& top) {
  static IdentityCache<ComponentList> cache(8192);
  if (auto hit = cache.find(top)) return hit;
  auto list = std::make_shared<ComponentList>();
  collectComponents(top, *list, 0);
  cache.put(top, Value(), list);
  return list;
}

}  // namespace detail

namespace {

std::unordered_map<std::string, Value> componentIndex(const Value& document) {
  std::unordered_map<std::string, Value> index;
  for (const char* list : {"children", "components"})
    for (const Value& top : document[list].asArray())
      for (const auto& [uid, node] : *componentsInside(top)) index.emplace(uid, node);
  return index;
}

// The cache key of one screen in one combination.
std::string screenKey(const Value& screen, const Combination& combo, const Value& table,
                      const std::string& libraries, const DesignSystem& system, bool bounds,
                      const std::unordered_map<std::string, Value>& components) {
  // This is a copy, so the references of the components it uses can be added to it.
  Dependencies all = *dependenciesOf(screen);
  std::set<std::string> seen;
  std::vector<std::string> pending(all.components.begin(), all.components.end());
  std::string componentPart;
  char buffer[40];
  // Walks the transitive component uses as a worklist, stopping after 2000 distinct ids.
  while (!pending.empty() && seen.size() < 2000) {
    std::string of = pending.back();
    pending.pop_back();
    if (!seen.insert(of).second) continue;
    if (of.find(':') != std::string::npos) continue;  // library: its identity is in `libraries`
    auto it = components.find(of);
    // Writes the component record's identity, or null when the id is not in the index. A component
    // that is edited, added or removed therefore changes the key.
    std::snprintf(buffer, sizeof buffer, "%p",
                  it == components.end() ? nullptr : it->second.identity());
    componentPart += of + "@" + buffer + ",";
    if (it == components.end()) continue;
    auto deps = dependenciesOf(it->second);
    all.references.insert(deps->references.begin(), deps->references.end());
    for (const auto& c : deps->components)
      if (!seen.count(c)) pending.push_back(c);
  }
  std::string values;
  // References come from a std::set, so they appear in sorted order and the same inputs give the
  // same key.
  for (const auto& ref : all.references) {
    const Value& entry = table[ref];
    // A reference with no value is written as "?", so a value that appears later changes the key.
    values += ref + "=" + (entry.isDefined() ? toJson(entry) : "?") + ";";
  }
  return toJson(combo.theme) + "\n" + libraries + "\n" + system.fingerprint + "\n" +
         (bounds ? "b" : "-") + "\n" + componentPart + "\n" + values;
}

using IssueList = std::vector<Issue>;

class ScreenCache {
 public:
  // Entries are keyed by the record's address. refersTo confirms that the entry still belongs to
  // this record and not to another one placed at a reused address.
  std::shared_ptr<const IssueList> find(const Value& screen, const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(screen.identity());
    if (it == entries_.end() || !it->second.screen.refersTo(screen)) return nullptr;
    auto r = it->second.results.find(key);
    return r == it->second.results.end() ? nullptr : r->second;
  }
  void put(const Value& screen, const std::string& key, std::shared_ptr<const IssueList> issues) {
    std::lock_guard lock(mutex_);
    // Every so often, entries whose screen record has expired are removed.
    if (sweep_.due(entries_.size())) {
      std::erase_if(entries_, [](const auto& e) { return e.second.screen.expired(); });
      sweep_.swept(entries_.size());
    }
    // A hard cap: at 4096 screens, the whole cache is dropped.
    if (entries_.size() >= 4096) entries_.clear();
    auto& entry = entries_[screen.identity()];
    // If the address now belongs to a different record, the old results are discarded.
    if (!entry.screen.refersTo(screen)) entry = Entry{RecordRef(screen), {}};
    // Each screen keeps at most 64 keys, for example combinations or variable states; past that,
    // its results are cleared.
    if (entry.results.size() >= 64) entry.results.clear();
    entry.results[key] = std::move(issues);
  }

 private:
  struct Entry {
    RecordRef screen;
    std::unordered_map<std::string, std::shared_ptr<const IssueList>> results;
  };
  std::mutex mutex_;
  SweepSchedule sweep_;
  std::unordered_map<const void*, Entry> entries_;
};

ScreenCache& screenCache() {
  static ScreenCache cache;
  return cache;
}

IssueList evaluateScreen(const Value& document, const Libraries& libraries,
                         const DesignSystem& system, const Bounds* bounds, const Value& screen,
                         const ThemeContext& theme,
                         const std::unordered_map<std::string, std::string>& overlays) {
  IssueList out;
  ScreenTree tree = buildScreenTree(document, libraries, screen, theme, bounds);
  if (tree.layers.empty()) return out;
  Run run{document, libraries, system, bounds, tree, theme, &overlays};
  bool component = tree.component;
  for (const Layer& layer : tree.layers) {
    // Layers kept by a "*" mark get no per-layer checks.
    if (layer.keptAll) continue;
    // Components check every layer against the design system; screens skip the layers inside
    // instances.
    if (component || !layer.inInstance)
      for (LayerCheck check : kSystemChecks) check(run, layer, out);
    // Practice checks run only on visible layers, and only for screens.
    if (!component && layer.visible)
      for (LayerCheck check : kLayerChecks) check(run, layer, out);
  }
  for (ScreenCheck check : kStructureChecks) check(run, out);
  if (!component)
    for (ScreenCheck check : kScreenSuggestions) check(run, out);
  return out;
}

// combos, tables and contexts are index-aligned: entry c of each belongs to combination c.
struct Prepared {
  std::vector<Combination> combos;
  std::vector<Value> tables;
  std::vector<ThemeContext> contexts;
  std::shared_ptr<const DesignSystem> system;
  std::string libraries;
  std::unordered_map<std::string, Value> components;
  std::unordered_map<std::string, std::string> overlays;
};

Prepared prepare(const Value& document, const Libraries& libraries, int limit) {
  Prepared p;
  p.combos = themeCombinations(document, libraries, limit);
  for (const auto& combo : p.combos) {
    p.contexts.push_back(makeThemeContext(document, libraries, combo.theme));
    // The variable table of each combination is kept for building its cache key.
    p.tables.push_back(p.contexts.back().variables);
  }
  p.system = designSystem(document, libraries);
  p.libraries = librariesKey(libraries);
  p.components = componentIndex(document);
  p.overlays = overlayTargets(document);
  return p;
}

std::shared_ptr<const IssueList> screenResult(const Value& document, const Libraries& libraries,
                                              const Prepared& p, std::size_t combo,
                                              const Value& screen, const Bounds* bounds,
                                              bool* computed = nullptr) {
  std::string key = screenKey(screen, p.combos[combo], p.tables[combo], p.libraries, *p.system,
                              bounds != nullptr, p.components);
  // Whether the screen is shown as an overlay, and where, changes its motion advice.
  auto overlay = p.overlays.find(screen["uid"].asString());
  if (overlay != p.overlays.end()) key += "\noverlay:" + overlay->second;
  if (auto hit = screenCache().find(screen, key)) return hit;
  auto issues = std::make_shared<const IssueList>(evaluateScreen(
      document, libraries, *p.system, bounds, screen, p.contexts[combo], p.overlays));
  screenCache().put(screen, key, issues);
  // `computed` is set only on a cache miss and is left untouched on a hit.
  if (computed) *computed = true;
  return issues;
}

bool enabledTop(const Value& top, const Value& table) {
  if (top["type"].asString() != "frame") return false;
  // A top-level frame with no `enabled` value counts as enabled; otherwise the value is resolved
  // against the variable table.
  if (top["enabled"].isUndefined()) return true;
  return boolFromResolved(resolveValue(top["enabled"], table));
}

// Issues merged across combinations by key and kind (the n-th issue of a key
// and kind in one combination meets the n-th of the others).
IssueList mergeCombinations(const std::vector<std::shared_ptr<const IssueList>>& perCombo,
                            const std::vector<Combination>& combos) {
  IssueList merged;
  // A single combination is returned unchanged, without theme labels.
  if (perCombo.size() == 1) return *perCombo[0];
  std::map<std::tuple<std::string, std::string, int>, std::size_t> index;
  std::vector<std::vector<std::size_t>> failing;
  for (std::size_t c = 0; c < perCombo.size(); ++c) {
    std::map<std::pair<std::string, std::string>, int> seen;
    for (const Issue& issue : *perCombo[c]) {
      // Counts the issues of each key and kind within this combination. If one combination has two
      // "contrast" issues on a key and another has one, the first issues merge and the second is
      // listed for the first combination only.
      int n = seen[{issue.key, issue.kind}]++;
      auto id = std::make_tuple(issue.key, issue.kind, n);
      auto it = index.find(id);
      if (it == index.end()) {
        index.emplace(id, merged.size());
        // The merged issue keeps the details of the first combination that produced it.
        merged.push_back(issue);
        failing.push_back({c});
      } else {
        failing[it->second].push_back(c);
      }
    }
  }
  for (std::size_t i = 0; i < merged.size(); ++i) {
    // An issue that fails in every combination gets no theme labels.
    if (failing[i].size() == combos.size()) continue;
    for (std::size_t c : failing[i]) merged[i].themes.push_back(combos[c].label);
  }
  return merged;
}

// Document-level results are cached by the records they read.
struct DocumentLevelKey {
  Value children, components, variables, pages, rules, themes;
  std::string libraries;
  std::shared_ptr<const Bounds> bounds;
  // bounds are compared by pointer, so a new Bounds object misses the cache even if its contents
  // are the same.
  bool operator==(const DocumentLevelKey& o) const {
    return children.sameAs(o.children) && components.sameAs(o.components) &&
           variables.sameAs(o.variables) && pages.sameAs(o.pages) && rules.sameAs(o.rules) &&
           themes.sameAs(o.themes) && libraries == o.libraries && bounds == o.bounds;
  }
};

IssueList layoutIssues(const Value& document, const Libraries& libraries,
                       const DesignSystem& system, const Value& screen, const ThemeContext& theme,
                       const Bounds* bounds) {
  static IdentityCache<IssueList> cache(4096);
  static const Value withBounds = Value::object({{"bounds", Value(true)}});
  static const Value withoutBounds = Value::object({{"bounds", Value(false)}});
  const Value& flag = bounds ? withBounds : withoutBounds;
  // The static flag values make a second key part, so results with and without bounds are cached
  // separately.
  if (auto hit = cache.find(screen, flag)) return *hit;
  ScreenTree tree = buildScreenTree(document, libraries, screen, theme, bounds);
  IssueList out;
  if (!tree.layers.empty()) {
    // This Run is given no overlay map, unlike the runs in evaluateScreen.
    Run run{document, libraries, system, bounds, tree, theme};
    checkLayout(run, out);
  }
  cache.put(screen, flag, std::make_shared<const IssueList>(out));
  return out;
}

// Whether a layer's marks (or a "*" above it) keep this finding.
bool keptInDocument(const Value& document, const Issue& issue) {
  // The layer uid is the key up to its first "/"; a key without "/" is used whole.
  std::string uid = issue.key.substr(0, issue.key.find('/'));
  auto location = locateNode(document, uid);
  if (!location) return false;
  // A mark on the layer itself for this kind keeps the finding.
  if (deliberateOf(location->found.node).has(issue.kind)) return true;
  const Value& list = document[location->list == NodeList::Children ? "children" : "components"];
  std::size_t start = 0;
  const std::string& path = location->found.path;
  // Looks up each step of the layer's path in its list; a "*" on any step keeps the finding.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string step =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (auto found = findNode(list, step); found && keepsAll(found->node)) return true;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return false;
}

IssueList documentIssues(const Value& document, const Libraries& libraries, const Prepared& p,
                         const std::shared_ptr<const Bounds>& sharedBounds) {
  const Bounds* bounds = sharedBounds.get();
  static std::mutex mutex;
  // A single-entry cache. The lock is released while computing, so two threads can compute at the
  // same time, and the last one to finish is kept.
  static std::optional<std::pair<DocumentLevelKey, IssueList>> last;
  DocumentLevelKey key{
      document["children"], document["components"], document["variables"], document["pages"],
      document["rules"],    document["themes"],     p.libraries,           sharedBounds};
  {
    std::lock_guard lock(mutex);
    if (last && last->first == key) return last->second;
  }
  IssueList out;
  std::vector<Value> screens = documentScreens(document);
  Value table = defaultVariables(document, libraries);
  DocumentRun run{document, libraries, bounds, screens, table};
  // Overlap is checked only when bounds are known.
  if (bounds) checkOverlap(run, out);
  // Layout runs only under the default theme, not under each combination.
  ThemeContext base = makeThemeContext(document, libraries, defaultTheme(document, libraries));
  for (const Value& top : document["children"].asArray()) {
    if (!enabledTop(top, table)) continue;
    IssueList layout = layoutIssues(document, libraries, *p.system, top, base, bounds);
    out.insert(out.end(), layout.begin(), layout.end());
  }
  checkFlows(run, out);
  checkStates(run, out);
  checkColorNames(run, out);
  checkWording(run, out);
  checkPhoneScreens(run, out);
  checkRepeatedGroups(run, out);
  checkRules(run, out);
  // Findings kept by marks are removed before the result is cached.
  out.erase(std::remove_if(out.begin(), out.end(),
                           [&](const Issue& issue) { return keptInDocument(document, issue); }),
            out.end());
  std::lock_guard lock(mutex);
  last = std::make_pair(key, out);
  return out;
}

}  // namespace

std::vector<Issue> checkDocument(const Value& document, const Libraries& libraries,
                                 const CheckOptions& options) {
  // A document that is not an object gives no issues.
  if (!document.isObject()) return {};
  try {
    const Bounds* bounds = options.bounds.get();
    Prepared p = prepare(document, libraries, options.limit);
    Value table = defaultVariables(document, libraries);
    std::optional<std::set<std::string>> only;
    // With `screens` set, only those top-level frames are checked, and document-level issues are
    // kept only when their `screen` is in the set.
    if (options.screens) only.emplace(options.screens->begin(), options.screens->end());
    IssueList out;
    for (const Value& top : document["children"].asArray()) {
      if (!enabledTop(top, table)) continue;
      if (only && !only->count(top["uid"].asString())) continue;
      std::vector<std::shared_ptr<const IssueList>> perCombo;
      for (std::size_t c = 0; c < p.combos.size(); ++c)
        perCombo.push_back(screenResult(document, libraries, p, c, top, bounds));
      IssueList merged = mergeCombinations(perCombo, p.combos);
      out.insert(out.end(), std::make_move_iterator(merged.begin()),
                 std::make_move_iterator(merged.end()));
    }
    // Document-level issues follow all the per-screen issues.
    for (Issue& issue : documentIssues(document, libraries, p, options.bounds))
      if (!only || only->count(issue.screen)) out.push_back(std::move(issue));
    return out;
  } catch (const std::exception&) {
    // A document the checks cannot read has nothing to report; the editor
    // must never fail an edit because of its checks.
    return {};
  }
}

bool prepareChecks(const Value& document, const Libraries& libraries,
                   std::shared_ptr<const Bounds> bounds, double budgetMs) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto spent = [&] {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() >= budgetMs;
  };
  // Here `true` means there is nothing left to prepare, which covers a document that is not an
  // object and one that throws.
  if (!document.isObject()) return true;
  try {
    Prepared p = prepare(document, libraries, 16);
    Value table = defaultVariables(document, libraries);
    for (const Value& top : document["children"].asArray()) {
      if (!enabledTop(top, table)) continue;
      for (std::size_t c = 0; c < p.combos.size(); ++c) {
        // The budget is checked before each screen and combination, so one evaluation can run past
        // it; false means the work stopped early.
        if (spent()) return false;
        screenResult(document, libraries, p, c, top, bounds.get());
      }
    }
    if (spent()) return false;
    // Its result is discarded; the call only fills the document-level cache.
    documentIssues(document, libraries, p, bounds);
    return true;
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace vexa::checks
