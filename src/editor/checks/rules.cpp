// The document's own rules (colours it forbids, the radius of its buttons,
// how many weights, which fonts, the smallest text), tested on every screen.
#include <algorithm>
#include <cmath>
#include <map>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Usage counts of text weights and solid text colours, each kept in the order first met.
struct TextTally {
  std::vector<std::pair<double, int>> weights;      // in the order met
  std::vector<std::pair<std::string, int>> colors;  // "#rrggbb"
};

// Adds n to an existing key by linear search, or appends the key. First-met order is kept, and
// byUse relies on it.
template <class K>
void bump(std::vector<std::pair<K, int>>& tally, const K& key, int n = 1) {
  for (auto& e : tally)
    if (e.first == key) {
      e.second += n;
      return;
    }
  tally.push_back({key, n});
}

// Sorts by count, highest first. The stable sort keeps first-met order on ties: counts 400:5,
// 700:2, 500:5 give 400, 500, 700.
template <class K>
std::vector<std::pair<K, int>> byUse(std::vector<std::pair<K, int>> tally) {
  std::stable_sort(tally.begin(), tally.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return tally;
}

// Tallies the weight of every text layer, and the colour of its last fill paint when that resolves
// to a colour. Colours are stored as hex6 so equal colours share one entry.
void tallyTexts(const Value& node, const Value& table, TextTally& tally, int depth) {
  if (!node.isObject() || depth > 200) return;
  if (node["type"].asString() == "text") {
    bump(tally.weights, weightOf(resolveValue(node["fontWeight"], table)));
    std::vector<Value> paints = paintList(node["fill"]);
    if (!paints.empty())
      if (auto c = colorOf(resolveValue(Value(solidPaintText(paints.back())), table).asString()))
        bump(tally.colors, hex6(*c));
  }
  for (const Value& child : node["children"].asArray()) tallyTexts(child, table, tally, depth + 1);
}

// Cached per screen and variable table, since the tally depends on both.
std::shared_ptr<const TextTally> tallyOf(const Value& screen, const Value& table) {
  static IdentityCache<TextTally> cache(4096);
  if (auto hit = cache.find(screen, table)) return hit;
  auto tally = std::make_shared<TextTally>();
  tallyTexts(screen, table, *tally, 0);
  cache.put(screen, table, tally);
  return tally;
}

struct Rule {
  std::string text, kind;
  Value params;
};

// Rules switched off are skipped. A rule with no stored kind is classified from its text, and that
// also replaces its params. Rules that end with no kind, or with "note", test nothing.
std::vector<Rule> activeRules(const Value& document) {
  std::vector<Rule> out;
  for (const Value& rule : document["rules"].asArray()) {
    if (rule["on"].isBool() && !rule["on"].asBool()) continue;
    std::string text = rule["text"].asString();
    Value classified;
    std::string kind = rule["kind"].asString();
    Value params = rule["params"];
    if (kind.empty()) {
      classified = classifyRule(text);
      kind = classified["kind"].asString();
      params = classified["params"];
    }
    if (kind.empty() || kind == "note") continue;
    out.push_back({text, kind, params});
  }
  return out;
}

struct Context {
  std::vector<Rule> rules;
  std::vector<double> allowedWeights;  // weights.max: the most used
  std::string allowedTextColor;        // color.forbid: the most used allowed text colour
};

// Forbidden colours are normalised to the same hex6 form as the tallies and fills. Entries that do
// not parse are dropped.
std::set<std::string> forbiddenColors(const Rule& rule) {
  std::set<std::string> out;
  for (const Value& c : rule.params["colors"].asArray())
    if (auto parsed = colorOf(c.asString())) out.insert(hex6(*parsed));
  return out;
}

// Tests one layer against every rule. An issue is prepared for each rule first, and a continue
// throws it away when the layer passes or the rule does not apply.
void checkLayer(const Run& run, const Layer& layer, const Context& context,
                std::vector<Issue>& out) {
  const Value& node = layer.node;
  const std::string& type = node["type"].asString();
  bool text = type == "text";
  for (const Rule& rule : context.rules) {
    Issue issue =
        issueFor(layer, run.tree, "rule", "Breaks your rule: \"" + rule.text + "\"", false);
    if (rule.kind == "color.forbid") {
      std::string where = rule.params["where"].asString();
      // "text" limits the rule to text layers and "fill" to everything else. Any other value
      // applies to both.
      if ((where == "text" && !text) || (where == "fill" && text)) continue;
      if (!node.has("fill")) continue;
      auto c = solidFill(run, layer, node["fill"]);
      if (!c || !forbiddenColors(rule).count(hex6(*c))) continue;
      // Only text layers get a fix, and only when some text colour in use is not forbidden. Other
      // layers are reported without one.
      if (text && !context.allowedTextColor.empty())
        issue.fix = Fix{"Use " + context.allowedTextColor,
                        Value::object({{"fill", Value(context.allowedTextColor)}})};
    } else if (rule.kind == "radius.buttons") {
      if (type != "frame" || !isClickable(node)) continue;
      double radius = run.number(layer, "cornerRadius").value_or(0);
      double wanted;
      // "pill" wants half the layer's height, or 999 when the height is unknown. Radii within 0.01
      // of the wanted value pass.
      if (rule.params["value"].asString() == "pill") {
        auto h = run.number(layer, "height");
        wanted = h ? *h / 2 : 999;
      } else if (rule.params["value"].isNumber()) {
        wanted = rule.params["value"].asNumber();
      } else {
        continue;
      }
      if (std::abs(radius - wanted) < 0.01) continue;
      issue.fix =
          Fix{"Set radius " + num(wanted), Value::object({{"cornerRadius", Value(wanted)}})};
    } else if (rule.kind == "weights.max") {
      // A weight outside the allowed list is moved to the nearest allowed one, and a tie goes to
      // the lighter. Allowed 400 and 700 with weight 550 gives 400. The fix writes the weight as
      // text.
      if (!text || context.allowedWeights.empty()) continue;
      double weight = weightOf(run.resolved(layer, "fontWeight"));
      const auto& allowed = context.allowedWeights;
      if (std::find(allowed.begin(), allowed.end(), weight) != allowed.end()) continue;
      double nearest = allowed.front();
      for (double w : allowed)
        if (std::abs(w - weight) < std::abs(nearest - weight) ||
            (std::abs(w - weight) == std::abs(nearest - weight) && w < nearest))
          nearest = w;
      issue.fix =
          Fix{"Use weight " + num(nearest), Value::object({{"fontWeight", Value(num(nearest))}})};
    } else if (rule.kind == "fonts.only") {
      const Array& families = rule.params["families"].asArray();
      if (!text || families.empty()) continue;
      // A text layer with no font family counts as "Inter". Names compare case-insensitively, and
      // the fix uses the first listed family.
      Value family = node.has("fontFamily") ? run.resolved(layer, "fontFamily") : Value("Inter");
      std::string lower = js::lower(family.asString());
      bool listed = std::any_of(families.begin(), families.end(),
                                [&](const Value& f) { return js::lower(f.asString()) == lower; });
      if (listed) continue;
      issue.fix =
          Fix{"Use " + families[0].asString(), Value::object({{"fontFamily", families[0]}})};
    } else if (rule.kind == "text.min") {
      auto least = literalNumber(rule.params["size"]);
      if (!text || !least || fontSizeOf(run, layer) >= *least) continue;
      issue.fix = Fix{"Set " + num(*least), Value::object({{"fontSize", Value(*least)}})};
    } else {
      continue;
    }
    add(out, layer, std::move(issue));
  }
}

}  // namespace

// Tallies text weights and colours over all screens, derives the allowed weights and a fallback
// text colour, then checks every layer of every screen. Layers inside instances and layers kept as
// they are are not checked.
void checkRules(const DocumentRun& run, std::vector<Issue>& out) {
  Context context;
  context.rules = activeRules(run.document);
  if (context.rules.empty()) return;
  TextTally all;
  for (const Value& screen : run.screens) {
    auto tally = tallyOf(screen, run.variables);
    for (const auto& [w, n] : tally->weights) bump(all.weights, w, n);
    for (const auto& [c, n] : tally->colors) bump(all.colors, c, n);
  }
  std::set<std::string> forbidden;
  for (const Rule& rule : context.rules) {
    if (rule.kind == "weights.max") {
      double most = rule.params["max"].asNumber(0);
      // The allowed weights are the `max` most used. With max 2 and usage 400:30, 700:12, 500:3,
      // they are 400 and 700. A second weights.max rule only appends to the same list until its
      // own max is reached.
      for (const auto& [w, n] : byUse(all.weights))
        if (context.allowedWeights.size() < most) context.allowedWeights.push_back(w);
    }
    if (rule.kind == "color.forbid")
      for (const auto& c : forbiddenColors(rule)) forbidden.insert(c);
  }
  // The fallback text colour is the most used one that no color.forbid rule names.
  for (const auto& [c, n] : byUse(all.colors))
    if (!forbidden.count(c)) {
      context.allowedTextColor = c;
      break;
    }
  // Every screen is rebuilt in the document's default theme with an empty design system, since
  // these rules come from the document and not from the system.
  ThemeContext theme =
      makeThemeContext(run.document, run.libraries, defaultTheme(run.document, run.libraries));
  DesignSystem none;
  for (const Value& screen : run.screens) {
    ScreenTree tree = buildScreenTree(run.document, run.libraries, screen, theme, run.bounds);
    Run screenRun{run.document, run.libraries, none, run.bounds, tree, theme};
    for (const Layer& layer : tree.layers)
      if (!layer.inInstance && !layer.keptAll) checkLayer(screenRun, layer, context, out);
  }
}

}  // namespace vexa::checks::detail
