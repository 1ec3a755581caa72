// The design system: scales and a palette counted from the document, replaced
// by the variables that follow the system's naming. Counting is cached per
// top-level layer, so an edit recounts one screen and merges the rest.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/js.h"
#include "base/number_text.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks {
namespace {

using namespace detail;

// Values in the order they were first met, with their uses.
template <class K>
struct Tally {
  // Each distinct key with its accumulated count, in the order it was first added.
  std::vector<std::pair<K, int>> entries;
  // Maps a key to its position in entries, so add finds an existing key without a scan.
  std::map<K, std::size_t> index;
  // A new key is appended with count n, and a known key has n added in place, so first-seen order
  // never changes.
  void add(const K& key, int n = 1) {
    auto it = index.find(key);
    if (it == index.end()) {
      index.emplace(key, entries.size());
      entries.push_back({key, n});
    } else {
      entries[it->second].second += n;
    }
  }
  // Keys new to this tally are appended in the other tally's order, after this tally's own keys.
  void merge(const Tally& other) {
    for (const auto& [k, n] : other.entries) add(k, n);
  }
  int total() const {
    int t = 0;
    for (const auto& e : entries) t += e.second;
    return t;
  }
  // Most used first; ties keep the order they were met in.
  std::vector<std::pair<K, int>> byUse() const {
    // Copying first leaves entries in first-seen order for the scale code that reads them
    // directly.
    auto out = entries;
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
  }
};

// The uses counted from one top-level layer, or the merged sum over a whole document.
struct Counts {
  Tally<double> spacing, type, radius, icons, weights;
  Tally<std::string> families, colors, textColors;
  Tally<std::pair<double, double>> shadows;
  int texts = 0;
  void merge(const Counts& o) {
    spacing.merge(o.spacing);
    type.merge(o.type);
    radius.merge(o.radius);
    icons.merge(o.icons);
    weights.merge(o.weights);
    families.merge(o.families);
    colors.merge(o.colors);
    textColors.merge(o.textColors);
    shadows.merge(o.shadows);
    texts += o.texts;
  }
};

// An absent value gives nothing. So does a value that resolves through the table to something
// other than a finite number, such as a reference to a string variable.
std::optional<double> resolvedNumber(const Value& v, const Value& table) {
  if (v.isUndefined()) return std::nullopt;
  Value r = resolveValue(v, table);
  if (r.isNumber() && std::isfinite(r.asNumber())) return r.asNumber();
  return std::nullopt;
}

// Returns "#rrggbb" only for an enabled paint whose colour resolves and stays opaque after paint
// opacity. For example, #ffffff with opacity 0.5 gives alpha 0.5 and returns "".
std::string opaqueColor(const Value& paint, const Value& table) {
  std::string text = solidPaintText(paint);
  if (text.empty() || !paintEnabled(paint, table)) return {};
  Value r = resolveValue(Value(text), table);
  auto c = colorOf(r.asString());
  if (!c) return {};
  double alpha = c->a;
  if (paint.isObject() && paint["opacity"].isNumber()) alpha *= paint["opacity"].asNumber();
  if (alpha < 0.999) return {};
  return hex6(*c);
}

// A frame with section set and id "design-system". computeSystem skips it among canvas children,
// so the sheet's own swatches are not counted as uses.
bool isSheet(const Value& top) {
  return top["type"].asString() == "frame" && top["section"].asBool() &&
         top["id"].asString() == "design-system";
}

// Nodes that are not objects, nodes where keepsAll holds, nodes deeper than 200 levels and
// instances are not counted, nor is anything under them.
void countNode(const Value& node, const Value& table, Counts& counts, int depth) {
  if (!node.isObject() || keepsAll(node) || depth > 200) return;
  const std::string& type = node["type"].asString();
  if (type == "instance") return;
  if (type == "frame") {
    // Padding sides are deduplicated per node, so padding 16 on all four sides adds one use of 16,
    // not four.
    if (auto gap = resolvedNumber(node["gap"], table); gap && *gap > 0) counts.spacing.add(*gap);
    std::set<double> sides;
    for (const Value& side : paddingSides(node["padding"]))
      if (auto v = resolvedNumber(side, table); v && *v > 0) sides.insert(*v);
    for (double v : sides) counts.spacing.add(v);
  }
  {
    auto w = resolvedNumber(node["width"], table), h = resolvedNumber(node["height"], table);
    double limit = 100;
    // Radii must be below 100 and below half the smaller side. On a 40-high frame the limit is 20,
    // so a pill radius of 20 is ignored.
    if (w && h) limit = std::min(limit, std::min(*w, *h) / 2);
    std::set<double> radii;
    for (const Value& corner : radiusCorners(node["cornerRadius"]))
      if (auto r = resolvedNumber(corner, table); r && *r > 0 && *r < limit) radii.insert(*r);
    for (double r : radii) counts.radius.add(r);
  }
  for (const char* key : {"fill", "stroke"})
    for (const Value& paint : paintList(node[key])) {
      std::string c = opaqueColor(paint, table);
      if (!c.empty()) counts.colors.add(c);
    }
  for (const Value& effect : paintList(node["effect"])) {
    if (effect["type"].asString() != "shadow") continue;
    if (effect.has("enabled") && !boolFromResolved(resolveValue(effect["enabled"], table)))
      continue;
    // A shadow with no shadowType string is counted as outer. Missing y and blur count as 0.
    if (effect["shadowType"].isString() && effect["shadowType"].asString() != "outer") continue;
    double y = resolvedNumber(effect["offset"]["y"], table).value_or(0);
    double blur = resolvedNumber(effect["blur"], table).value_or(0);
    counts.shadows.add({y, blur});
  }
  if (type == "text") {
    ++counts.texts;
    // Only the first opaque fill paint counts as the text's colour.
    for (const Value& paint : paintList(node["fill"])) {
      std::string c = opaqueColor(paint, table);
      if (!c.empty()) {
        counts.textColors.add(c);
        break;
      }
    }
    if (auto size = resolvedNumber(node["fontSize"], table)) counts.type.add(*size);
    // Text without a family is counted as Inter. A family that resolves to a reference or an empty
    // string is not counted.
    Value family =
        node.has("fontFamily") ? resolveValue(node["fontFamily"], table) : Value("Inter");
    if (family.isString() && !family.asString().empty() && !isReference(family))
      counts.families.add(family.asString());
    counts.weights.add(weightOf(resolveValue(node["fontWeight"], table)));
  }
  if (type == "icon")
    if (auto w = resolvedNumber(node["width"], table)) counts.icons.add(*w);
  // Recursion carries the same table and depth + 1.
  for (const Value& child : node["children"].asArray()) countNode(child, table, counts, depth + 1);
}

// The cache is shared by every document for the life of the process. Its capacity of 4096 is
// passed to IdentityCache.
IdentityCache<Counts>& countCache() {
  static IdentityCache<Counts> cache(4096);
  return cache;
}

// The cache key is the top-level value together with the variable table, so a change to the table
// recounts every screen.
std::shared_ptr<const Counts> countsOf(const Value& top, const Value& table) {
  auto& cache = countCache();
  if (auto hit = cache.find(top, table)) return hit;
  auto counts = std::make_shared<Counts>();
  countNode(top, table, *counts, 0);
  cache.put(top, table, counts);
  return counts;
}

// Counts are always filled, sorted by value. The value list is set only when at least 2 values
// survive, and source and base change only then.
Scale inferScale(const Tally<double>& tally, std::size_t limit, bool spacing) {
  Scale scale;
  for (const auto& e : tally.entries) scale.counts.push_back(e);
  std::sort(scale.counts.begin(), scale.counts.end());
  int total = tally.total();
  // Fewer than 4 uses in total give counts only.
  if (total < 4) return scale;
  std::vector<std::pair<double, int>> kept;
  // A value needs at least 2 uses and at least 3% of all uses; with 200 uses, that is 6.
  double least = std::max(2.0, 0.03 * total);
  std::optional<double> base;
  if (spacing) {
    // The largest base covering at least 80% of uses wins. For example, 8×10, 16×6, 12×3 and 5×1
    // (20 uses in all) gives 16 multiples of 8, so the base is 8, and 12 and 5 are dropped from
    // the scale.
    for (double b : {8.0, 4.0, 2.0}) {
      int multiples = 0;
      for (const auto& [v, n] : tally.entries)
        if (std::fmod(v, b) == 0) multiples += n;
      if (multiples >= 0.8 * total) {
        base = b;
        break;
      }
    }
  }
  // Values are taken most used first, up to limit, and then sorted ascending below.
  for (const auto& [v, n] : tally.byUse()) {
    if (n < least) continue;
    if (base && std::fmod(v, *base) != 0) continue;
    kept.push_back({v, n});
    if (kept.size() >= limit) break;
  }
  for (const auto& [v, n] : kept) scale.value.push_back(v);
  std::sort(scale.value.begin(), scale.value.end());
  if (scale.value.size() >= 2) {
    scale.source = "inferred";
    scale.base = base;
  } else {
    scale.value.clear();
  }
  return scale;
}

// "prefix" + N: the number N, or none.
std::optional<double> numberedSuffix(std::string_view name, std::string_view prefix) {
  // Something must follow the prefix. Text that numberFromText cannot read gives nothing.
  if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return std::nullopt;
  return numberFromText(name.substr(prefix.size()));
}

// One saved variable. order is the number after the variable's prefix, such as 3 for "space.3".
struct SavedEntry {
  double order;
  Value value;
  std::string name;
};

// The variable's value for the given theme, resolved through the table.
Value variableValue(const Value& variable, const Value& table, const Value& theme) {
  return resolveValue(pickThemedValue(variable["value"], theme), table);
}

// Entries are sorted by order, and those that are not finite numbers are dropped. For a repeated
// value, the name with the lowest order is kept. With nothing left, the inferred scale stays as it
// was.
void applySavedScale(Scale& scale, std::vector<SavedEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SavedEntry& a, const SavedEntry& b) { return a.order < b.order; });
  std::vector<std::pair<double, std::string>> values;
  for (const auto& e : entries) {
    if (!e.value.isNumber() || !std::isfinite(e.value.asNumber())) continue;
    double v = e.value.asNumber();
    if (std::any_of(values.begin(), values.end(), [&](const auto& p) { return p.first == v; }))
      continue;
    values.push_back({v, e.name});
  }
  if (values.empty()) return;
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Values, names and base are replaced, but counts are kept, so the fingerprint and snapping
  // still see how often each value was used.
  scale.source = "saved";
  scale.value.clear();
  scale.names.clear();
  scale.base.reset();
  for (const auto& [v, name] : values) {
    scale.value.push_back(v);
    scale.names.push_back(name);
  }
}

// What the checks read of the system. Uses are left out, except which values
// occur only once (snapping leaves values used twice alone), so that an edit
// that changes counts elsewhere does not make every screen check again.
void fingerprint(DesignSystem& system) {
  std::string f;
  auto scale = [&](const Scale& s) {
    f += s.source + ":";
    for (std::size_t i = 0; i < s.value.size(); ++i)
      f += num(s.value[i]) + (i < s.names.size() ? "=" + s.names[i] : "") + ",";
    f += "|once:";
    for (const auto& [v, n] : s.counts)
      if (n < 2) f += num(v) + ",";
    f += ";";
  };
  scale(system.spacing);
  scale(system.type);
  scale(system.radius);
  scale(system.icons);
  // Families are joined with \x1f rather than a comma, so a comma inside a family name cannot run
  // two lists together.
  f += system.fonts.source + ":" + join(system.fonts.families, "\x1f") + ":" +
       joinNumbers(system.fonts.weights, ",") + ":" + join(system.fonts.weightNames, ",") + ";";
  f += system.paletteSource + ":";
  for (const auto& c : system.palette) f += c.color + "=" + c.variable + ",";
  f += ";" + system.shadowsSource + ":";
  for (const auto& s : system.shadows) f += num(s.y) + "/" + num(s.blur) + "=" + s.name + ",";
  f += ";";
  for (const auto& [c, n] : system.colorVars) f += c + "=" + n + ",";
  f += ";";
  for (const auto& t : system.textColors) f += t.color + "=" + t.variable + ",";
  system.fingerprint = std::move(f);
}

Value numbersValue(const std::vector<double>& values) {
  Array out;
  for (double v : values) out.push_back(Value(v));
  return Value(std::move(out));
}

Value stringsValue(const std::vector<std::string>& values) {
  Array out;
  for (const auto& v : values) out.push_back(Value(v));
  return Value(std::move(out));
}

// Counts are keyed by the value's text form from num.
Value scaleValue(const Scale& scale) {
  Object counts;
  for (const auto& [v, n] : scale.counts) counts.set(num(v), Value(n));
  Object out{{"source", Value(scale.source)},
             {"value", numbersValue(scale.value)},
             {"counts", Value(std::move(counts))}};
  if (scale.base) out.set("base", Value(*scale.base));
  return Value(std::move(out));
}

std::shared_ptr<const DesignSystem> computeSystem(const Value& document,
                                                  const Libraries& libraries) {
  // The table holds every variable resolved under the default theme. It is used for counting and
  // for reading saved variables.
  Value table = defaultVariables(document, libraries);
  Counts counts;
  auto countList = [&](const Value& list, bool canvas) {
    for (const Value& top : list.asArray()) {
      // The sheet is skipped only among canvas children, so every component is counted.
      if (canvas && isSheet(top)) continue;
      counts.merge(*countsOf(top, table));
    }
  };
  countList(document["children"], true);
  countList(document["components"], false);

  auto system = std::make_shared<DesignSystem>();
  // The maximum number of steps per scale: 10 spacing, 8 type sizes, 6 radii and 5 icon sizes.
  system->spacing = inferScale(counts.spacing, 10, true);
  system->type = inferScale(counts.type, 8, false);
  system->radius = inferScale(counts.radius, 6, false);
  system->icons = inferScale(counts.icons, 5, false);

  // Fonts are inferred only from 3 or more texts, keeping the 2 most used families and 3 most used
  // weights. The source becomes inferred only when at least one family was found.
  if (counts.texts >= 3) {
    for (const auto& [family, n] : counts.families.byUse()) {
      if (system->fonts.families.size() >= 2) break;
      system->fonts.families.push_back(family);
    }
    for (const auto& [weight, n] : counts.weights.byUse()) {
      if (system->fonts.weights.size() >= 3) break;
      system->fonts.weights.push_back(weight);
    }
    std::sort(system->fonts.weights.begin(), system->fonts.weights.end());
    if (!system->fonts.families.empty()) system->fonts.source = "inferred";
  }

  {
    // At most 4 pairs of offset and blur, each used at least twice. They become levels only with
    // at least 4 shadow uses in all and at least 2 such pairs.
    std::vector<std::pair<std::pair<double, double>, int>> pairs;
    for (const auto& e : counts.shadows.byUse())
      if (e.second >= 2 && pairs.size() < 4) pairs.push_back(e);
    if (counts.shadows.total() >= 4 && pairs.size() >= 2) {
      for (const auto& [p, n] : pairs) system->shadows.push_back({p.first, p.second, ""});
      std::stable_sort(system->shadows.begin(), system->shadows.end(),
                       [](const ShadowLevel& a, const ShadowLevel& b) { return a.blur < b.blur; });
      system->shadowsSource = "inferred";
    }
  }

  // Colour variables: their values under the default theme.
  const Value& variables = document["variables"];
  Value theme = defaultTheme(document, libraries);
  struct ColorVariable {
    std::string name;
    std::string color;  // resolved, "#rrggbb", opaque
  };
  std::vector<ColorVariable> colorVariables;
  std::vector<std::pair<std::string, std::string>> literalColors;  // name, colour
  // Each colour variable is tried in two ways: resolved under the default theme, to seed a palette
  // cluster, and as its own literal default, to name a colour.
  for (const auto& [name, variable] : variables.asObject()) {
    if (variable["type"].asString() != "color") continue;
    Value resolved = variableValue(variable, table, theme);
    if (auto c = colorOf(resolved.asString()); c && isOpaque(*c))
      colorVariables.push_back({name, hex6(*c)});
    // The unthemed entry, else the first, when it is one opaque colour.
    ThemedValueParts parts = splitThemedValue(variable["value"]);
    if (parts.defaultValue.isString() && !isReference(parts.defaultValue))
      if (auto c = colorOf(parts.defaultValue.asString()); c && isOpaque(*c))
        literalColors.push_back({name, hex6(*c)});
  }
  // A literal colour is named only when exactly one variable has it. If two variables are both
  // #ffffff, neither is used for #ffffff.
  for (const auto& [name, color] : literalColors) {
    int shared = 0;
    for (const auto& other : literalColors) shared += other.second == color;
    if (shared == 1) system->colorVars.push_back({color, name});
  }

  struct Cluster {
    ColorCluster record;
    Lab lab;
  };
  std::vector<Cluster> clusters;
  // Variable clusters come first, so a document colour near a variable joins that variable's
  // cluster. A variable's cluster starts with no uses.
  for (const auto& v : colorVariables)
    clusters.push_back({ColorCluster{v.color, 0, {}, v.name}, oklab(*colorOf(v.color))});
  for (const auto& [color, n] : counts.colors.byUse()) {
    Lab lab = oklab(*colorOf(color));
    Cluster* home = nullptr;
    // The first cluster within Oklab distance 2 takes the colour. Otherwise the colour starts a
    // new cluster, and later colours can join it.
    for (auto& c : clusters)
      if (labDistance(c.lab, lab) <= 2) {
        home = &c;
        break;
      }
    if (!home) {
      clusters.push_back({ColorCluster{color, 0, {}, ""}, lab});
      home = &clusters.back();
    }
    home->record.uses += n;
    home->record.members.push_back(color);
  }
  // Clusters with no uses, such as variables no layer uses, are dropped from the palette.
  for (auto& c : clusters)
    if (c.record.uses > 0) system->palette.push_back(c.record);
  if (system->palette.size() >= 2) system->paletteSource = "inferred";
  // Any colour variable, together with a non-empty palette, makes the source saved, even for a
  // palette of one cluster.
  if (!colorVariables.empty() && !system->palette.empty()) system->paletteSource = "saved";
  // A palette whose source is still none is emptied.
  if (system->paletteSource == "none") system->palette.clear();

  auto variableFor = [&](const std::string& color) {
    for (const auto& [c, name] : system->colorVars)
      if (c == color) return name;
    return std::string();
  };
  // Every text colour is listed, most used first, with its variable only when the colour is named
  // unambiguously. checkContrast tries replacements in this order.
  for (const auto& [color, n] : counts.textColors.byUse())
    system->textColors.push_back({color, n, variableFor(color)});

  // Saved parts: variables named after the system.
  std::vector<SavedEntry> space, sizes, radii, icons, families, weights;
  std::map<double, std::pair<std::optional<double>, std::optional<double>>> shadowLevels;
  for (const auto& [name, variable] : variables.asObject()) {
    // Any name with one of these prefixes and something after it is listed as saved, whether or
    // not its value is used below.
    for (const char* prefix : {"space.", "font-size.", "radius.", "icon-size.", "font.", "shadow."})
      if (name.rfind(prefix, 0) == 0 && name.size() > std::string_view(prefix).size()) {
        system->saved.push_back(name);
        break;
      }
    Value value = variableValue(variable, table, theme);
    if (auto n = numberedSuffix(name, "space.")) space.push_back({*n, value, name});
    if (auto n = numberedSuffix(name, "font-size.")) sizes.push_back({*n, value, name});
    if (auto n = numberedSuffix(name, "radius.")) radii.push_back({*n, value, name});
    if (auto n = numberedSuffix(name, "icon-size.")) icons.push_back({*n, value, name});
    if (auto n = numberedSuffix(name, "font.family.")) families.push_back({*n, value, name});
    if (auto n = numberedSuffix(name, "font.weight.")) weights.push_back({*n, value, name});
    // Names like shadow.2.blur give level 2. Only y and blur parts with numeric values are kept,
    // and a level that is not a number is ignored.
    if (name.rfind("shadow.", 0) == 0) {
      std::string rest = name.substr(7);
      std::size_t dot = rest.rfind('.');
      if (dot != std::string::npos) {
        std::string part = rest.substr(dot + 1);
        if (auto level = numberedSuffix(rest.substr(0, dot), "");
            level && (part == "y" || part == "blur") && value.isNumber()) {
          auto& entry = shadowLevels[*level];
          (part == "y" ? entry.first : entry.second) = value.asNumber();
        }
      }
    }
  }
  applySavedScale(system->spacing, space);
  applySavedScale(system->type, sizes);
  applySavedScale(system->radius, radii);
  applySavedScale(system->icons, icons);
  // Saving only weights still marks fonts as saved and keeps the inferred families, and saving
  // only families keeps the inferred weights.
  if (!families.empty() || !weights.empty()) {
    auto byOrder = [](const SavedEntry& a, const SavedEntry& b) { return a.order < b.order; };
    std::stable_sort(families.begin(), families.end(), byOrder);
    std::stable_sort(weights.begin(), weights.end(), byOrder);
    if (!families.empty()) {
      system->fonts.families.clear();
      system->fonts.familyNames.clear();
      for (const auto& e : families)
        if (e.value.isString() && !e.value.asString().empty()) {
          system->fonts.families.push_back(e.value.asString());
          system->fonts.familyNames.push_back(e.name);
        }
    }
    if (!weights.empty()) {
      std::vector<std::pair<double, std::string>> ws;
      for (const auto& e : weights) {
        // String weights are converted by weightOf. A repeated weight keeps the name with the
        // lowest order.
        double w = e.value.isNumber() ? e.value.asNumber() : weightOf(e.value);
        if (std::none_of(ws.begin(), ws.end(), [&](const auto& p) { return p.first == w; }))
          ws.push_back({w, e.name});
      }
      std::stable_sort(ws.begin(), ws.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      system->fonts.weights.clear();
      system->fonts.weightNames.clear();
      for (const auto& [w, name] : ws) {
        system->fonts.weights.push_back(w);
        system->fonts.weightNames.push_back(name);
      }
    }
    system->fonts.source = "saved";
  }
  if (!shadowLevels.empty()) {
    std::vector<ShadowLevel> levels;
    // Every level kept here has y or blur set, and a missing part counts as 0. Levels are named
    // "shadow.N" and end up sorted by blur.
    for (const auto& [level, yb] : shadowLevels)
      if (yb.first || yb.second)
        levels.push_back({yb.first.value_or(0), yb.second.value_or(0), "shadow." + num(level)});
    if (!levels.empty()) {
      std::stable_sort(levels.begin(), levels.end(),
                       [](const ShadowLevel& a, const ShadowLevel& b) { return a.blur < b.blur; });
      system->shadows = levels;
      system->shadowsSource = "saved";
    }
  }
  // Computed last, after every field it reads has been set.
  fingerprint(*system);
  return system;
}

}  // namespace

namespace detail {

// Two sets of libraries match only when they have the same aliases in the same order, and the same
// library objects as given by identity().
std::string librariesKey(const Libraries& libraries) {
  std::string key;
  char buffer[32];
  for (const auto& [alias, library] : libraries) {
    std::snprintf(buffer, sizeof buffer, "%p", library.identity());
    key += alias + "=" + buffer + ";";
  }
  return key;
}

// Caches the default-theme variable table for up to 8 combinations of variables, themes and
// libraries. Values are matched by sameAs.
Value defaultVariables(const Value& document, const Libraries& libraries) {
  static std::mutex mutex;
  struct Entry {
    Value variables, themes;
    std::string libraries;
    Value table;
  };
  static std::vector<Entry> entries;
  std::string libs = librariesKey(libraries);
  {
    std::lock_guard lock(mutex);
    for (const auto& e : entries)
      if (e.variables.sameAs(document["variables"]) && e.themes.sameAs(document["themes"]) &&
          e.libraries == libs)
        return e.table;
  }
  // The table is built without holding the lock, and the lock is taken again only to store it.
  Value table = variableTable(document, defaultTheme(document, libraries), libraries);
  std::lock_guard lock(mutex);
  // When full, the oldest entry is dropped. A hit does not move an entry, so eviction is first-in,
  // first-out.
  if (entries.size() >= 8) entries.erase(entries.begin());
  entries.push_back({document["variables"], document["themes"], libs, table});
  return table;
}

// Returns nothing outside the scale's range, on a scale value, or, for an inferred scale, on a
// value used twice or more.
std::optional<Snap> snapToScale(const Scale& scale, double value) {
  if (!scale.usable()) return std::nullopt;
  double lo = scale.value.front(), hi = scale.value.back();
  // Only values strictly between the ends are snapped. With scale 4, 8, 16, a 2 or a 20 is left
  // alone.
  if (!(value > lo && value < hi)) return std::nullopt;
  if (std::find(scale.value.begin(), scale.value.end(), value) != scale.value.end())
    return std::nullopt;
  bool saved = scale.source == "saved";
  if (!saved) {
    int uses = 0;
    for (const auto& [v, n] : scale.counts)
      if (v == value) uses = n;
    if (uses >= 2) return std::nullopt;
  }
  // On a tie the smaller value wins, since values are ascending and only a strictly closer one
  // replaces the current best. With scale 4, 8, 16, 12 snaps to 8.
  std::size_t best = 0;
  for (std::size_t i = 1; i < scale.value.size(); ++i)
    if (std::abs(scale.value[i] - value) < std::abs(scale.value[best] - value)) best = i;
  Snap snap;
  snap.value = scale.value[best];
  // A saved step with a name is written as a reference such as "$space.2", so the layer stays
  // bound to the variable.
  if (saved && best < scale.names.size() && !scale.names[best].empty())
    snap.patchValue = Value("$" + scale.names[best]);
  else
    snap.patchValue = Value(snap.value);
  return snap;
}

}  // namespace detail

// Caches up to 8 systems, each keyed by sameAs on children, components, variables and themes, plus
// the libraries key, with oldest-first eviction. Any change to these parts recomputes, though
// countsOf reuses unchanged screens.
std::shared_ptr<const DesignSystem> designSystem(const Value& document,
                                                 const Libraries& libraries) {
  static std::mutex mutex;
  struct Entry {
    Value children, components, variables, themes;
    std::string libraries;
    std::shared_ptr<const DesignSystem> system;
  };
  static std::vector<Entry> entries;
  std::string libs = librariesKey(libraries);
  {
    std::lock_guard lock(mutex);
    for (const auto& e : entries)
      if (e.children.sameAs(document["children"]) && e.components.sameAs(document["components"]) &&
          e.variables.sameAs(document["variables"]) && e.themes.sameAs(document["themes"]) &&
          e.libraries == libs)
        return e.system;
  }
  auto system = computeSystem(document, libraries);
  std::lock_guard lock(mutex);
  if (entries.size() >= 8) entries.erase(entries.begin());
  entries.push_back({document["children"], document["components"], document["variables"],
                     document["themes"], libs, system});
  return system;
}

Value designSystemToValue(const DesignSystem& system) {
  Object out;
  out.set("spacing", scaleValue(system.spacing));
  out.set("type", scaleValue(system.type));
  out.set("radius", scaleValue(system.radius));
  out.set("icons", scaleValue(system.icons));
  // Families and weights are written without their variable names, and shadows without their
  // names.
  out.set(
      "fonts",
      Value::object({{"source", Value(system.fonts.source)},
                     {"value", Value::object({{"families", stringsValue(system.fonts.families)},
                                              {"weights", numbersValue(system.fonts.weights)}})}}));
  Array palette;
  for (const auto& c : system.palette) {
    Object cluster{
        {"color", Value(c.color)}, {"uses", Value(c.uses)}, {"members", stringsValue(c.members)}};
    if (!c.variable.empty()) cluster.set("variable", Value(c.variable));
    palette.push_back(Value(std::move(cluster)));
  }
  out.set("palette",
          Value::object({{"source", Value(system.paletteSource)}, {"value", Value(palette)}}));
  Array shadows;
  for (const auto& s : system.shadows)
    shadows.push_back(Value::object({{"y", Value(s.y)}, {"blur", Value(s.blur)}}));
  out.set("shadows",
          Value::object({{"source", Value(system.shadowsSource)}, {"value", Value(shadows)}}));
  out.set("saved", stringsValue(system.saved));
  Object colorVars;
  for (const auto& [color, name] : system.colorVars) colorVars.set(color, Value(name));
  out.set("colorVars", Value(std::move(colorVars)));
  Array textColors;
  for (const auto& t : system.textColors) {
    Object entry{{"color", Value(t.color)}, {"uses", Value(t.uses)}};
    if (!t.variable.empty()) entry.set("variable", Value(t.variable));
    textColors.push_back(Value(std::move(entry)));
  }
  out.set("textColors", Value(std::move(textColors)));
  return Value(std::move(out));
}

}  // namespace vexa::checks
