// The design-system sheet: one section frame that draws the file's colours,
// type, spacing, radii, icon sizes and shadows, bound to their variables.
#include <algorithm>
#include <cmath>
#include <regex>

#include "base/js.h"
#include "base/number_text.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks {
namespace {

using namespace detail;

// Fixed colours of the sheet's own chrome. They are written as literal fills, not as variables.
constexpr const char* kText = "#18181B";
constexpr const char* kSecondary = "#52525B";
constexpr const char* kLine = "#E4E4E7";
constexpr const char* kAccent = "#4F46E5";

// Each call creates a fresh uid. The given fields are set after uid, type and name, so they can
// override any of the three.
Value node(const char* type, const std::string& name,
           std::initializer_list<std::pair<std::string, Value>> fields) {
  Object o{{"uid", Value(newUid())}, {"type", Value(type)}, {"name", Value(name)}};
  for (const auto& [k, v] : fields) o.set(k, v);
  return Value(std::move(o));
}

// "children" is always set, even to an empty array.
Value frame(const std::string& name, std::initializer_list<std::pair<std::string, Value>> fields,
            Array children = {}) {
  Value f = node("frame", name, fields);
  return f.with("children", Value(std::move(children)));
}

// The layer is named after its content, cut to 40 characters. The extra fields are applied last,
// so an extra "fontFamily" replaces "Inter".
Value text(const std::string& content, Value size, const Value& weight, const char* color,
           double lineHeight, std::initializer_list<std::pair<std::string, Value>> extra = {}) {
  Value t = node("text", js::cut(content, 40),
                 {{"content", Value(content)},
                  {"fontFamily", Value("Inter")},
                  {"fontSize", std::move(size)},
                  {"fontWeight", weight},
                  {"lineHeight", Value(lineHeight)},
                  {"fill", Value(color)}});
  for (const auto& [k, v] : extra) t = t.with(k, v);
  return t;
}

Value label(const std::string& content, double size = 12) {
  return text(content, Value(size), Value("400"), kSecondary, 1.4);
}

Value tokenName(const std::string& content) {
  return text(content, Value(13), Value("500"), kText, 1.4);
}

// A value of the sheet: a number or colour, with the variable it comes from.
struct Entry {
  std::string name;
  Value value;           // resolved under the default theme
  std::string variable;  // "" for inferred values
  // A value bound to a variable is written as a "$name" reference, so the drawn value follows the
  // variable. Inferred values are written as literal numbers or colours.
  Value bound() const { return variable.empty() ? value : Value("$" + variable); }
};

// The number at the end of a name, for ordering ("space.10" after "space.2").
double trailingNumber(const std::string& name) {
  // "space.10" gives 10, "leading.1.5" gives 1.5, and a name with no trailing digits gives −1.
  static const std::regex trailing(R"((\d+(\.\d+)?)$)");
  std::smatch m;
  if (std::regex_search(name, m, trailing)) return numberFromText(m[1].str()).value_or(-1);
  return -1;
}

// Entries are ordered by value first, then by trailing number, then by name. Two 8 px entries
// "space.2" and "space.10" come out in that order instead of the text order.
void order(std::vector<Entry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    double va = a.value.asNumber(), vb = b.value.asNumber();
    if (va != vb) return va < vb;
    double na = trailingNumber(a.name), nb = trailingNumber(b.name);
    if (na != nb) return na < nb;
    return js::less(a.name, b.name);
  });
}

// Only 1 takes the singular: "1 colour", "0 colours", "3 colours".
std::string plural(std::size_t n, const char* one, const char* many) {
  return num(static_cast<double>(n)) + " " + (n == 1 ? one : many);
}

// This is a plain substring test on an already lower-cased name, so "spacing" also matches the
// word "space".
bool holds(const std::string& lower, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (lower.find(w) != std::string::npos) return true;
  return false;
}

// "font size", "font.size", "font-size" and "fontsize" alike.
bool holdsPair(const std::string& lower, const char* a, const char* b) {
  // The separators also include "_", so "font_size" matches as well.
  for (const char* between : {" ", ".", "-", "", "_"})
    if (lower.find(std::string(a) + between + b) != std::string::npos) return true;
  return false;
}

// variable is empty and note is set only for colours taken from the inferred palette. values holds
// at most four themed entries.
struct ColorEntry {
  std::string name, variable, note;
  std::vector<std::pair<std::string, std::string>> values;  // theme label, "#RRGGBB"
};

struct Catalogue {
  std::vector<ColorEntry> colors;
  std::vector<Entry> families, sizes, weights, spacing, radii, icons;
  std::vector<std::pair<std::string, std::pair<Value, Value>>> shadows;  // name, (y, blur)
};

// Only the document's own variables are listed. Library variables only help resolve values, which
// are taken under the default theme.
Catalogue catalogue(const Value& document, const Libraries& libraries, const DesignSystem& system) {
  Catalogue c;
  Value theme = defaultTheme(document, libraries);
  Value table = defaultVariables(document, libraries);
  // Shadow parts are keyed by numeric level, so "shadow.2" comes before "shadow.10". shadowNames
  // keeps the level as it was written, lower-cased.
  std::map<double, std::pair<Entry, Entry>> shadowParts;
  std::map<double, std::string> shadowNames;
  for (const auto& [name, variable] : document["variables"].asObject()) {
    std::string lower = js::lower(name);
    const std::string& type = variable["type"].asString();
    Value value = resolveValue(pickThemedValue(variable["value"], theme), table);
    // A themed colour is shown once per theme value, up to four. Each is labelled by its theme's
    // axis values joined with " · ", or "Default" when it has no theme. Values that are not
    // colours are dropped.
    if (type == "color") {
      ColorEntry entry{name, name, "", {}};
      const Value& raw = variable["value"];
      std::vector<std::pair<std::string, std::string>> values;
      if (raw.isArray()) {
        for (const Value& e : raw.asArray()) {
          if (values.size() >= 4) break;
          const Value& v = e.isObject() && e.has("value") ? e["value"] : e;
          std::string shown = "Default";
          if (e["theme"].isObject() && e["theme"].size() > 0) {
            std::vector<std::string> parts;
            for (const auto& [axis, val] : e["theme"].asObject()) parts.push_back(val.asString());
            shown = join(parts, " · ");
          }
          if (auto col = colorOf(resolveValue(v, table).asString()))
            values.push_back({shown, hexUpper(*col)});
        }
      } else if (auto col = colorOf(value.asString())) {
        values.push_back({"", hexUpper(*col)});
      }
      // If every value is the same hex, the entry collapses into a single unlabelled value and
      // gets a plain chip. A colour with no readable value is skipped.
      bool same = std::all_of(values.begin(), values.end(),
                              [&](const auto& v) { return v.second == values.front().second; });
      if (values.empty()) continue;
      if (same) values = {{"", values.front().second}};
      entry.values = values;
      c.colors.push_back(entry);
      continue;
    }
    // A string counts as a font family if its name looks like "font family" or starts with "font."
    // or "font-", unless it mentions weight or size. "font.body" qualifies; "font.weight-label"
    // does not.
    if (type == "string" &&
        (holdsPair(lower, "font", "family") || lower.rfind("font.", 0) == 0 ||
         lower.rfind("font-", 0) == 0) &&
        !holds(lower, {"weight", "size"})) {
      if (value.isString()) c.families.push_back({name, value, name});
      continue;
    }
    if (type != "number" || !value.isNumber()) continue;
    // Names take the form shadow.<level>.<part>, and the last dot splits level from part. So
    // "shadow.1.5.blur" has level 1.5. Parts other than y and blur are ignored.
    if (lower.rfind("shadow.", 0) == 0) {
      std::string rest = lower.substr(7);
      std::size_t dot = rest.rfind('.');
      if (dot == std::string::npos) continue;
      std::string levelText = rest.substr(0, dot);
      std::optional<double> parsedLevel = numberFromText(levelText);
      if (!parsedLevel) continue;
      double level = *parsedLevel;
      std::string part = rest.substr(dot + 1);
      if (part == "y") shadowParts[level].first = {name, value, name};
      if (part == "blur") shadowParts[level].second = {name, value, name};
      shadowNames[level] = "shadow." + levelText;
      continue;
    }
    // The first matching category wins, and names matching none are left out. "icon.gap" is filed
    // under icons, not spacing, and "font-size.2" under sizes.
    Entry entry{name, value, name};
    if (holdsPair(lower, "font", "size") || holdsPair(lower, "text", "size") ||
        lower.rfind("type.", 0) == 0 || lower.rfind("type-", 0) == 0)
      c.sizes.push_back(entry);
    else if (holdsPair(lower, "font", "weight"))
      c.weights.push_back(entry);
    else if (holds(lower, {"radius", "rounded", "corner"}))
      c.radii.push_back(entry);
    else if (holds(lower, {"icon"}))
      c.icons.push_back(entry);
    else if (holds(lower, {"space", "spacing", "gap", "gutter", "padding", "margin", "inset"}))
      c.spacing.push_back(entry);
  }
  // Inferred palette colours are shown only when the file has no colour variables at all. They are
  // labelled with their usage count, for example "Used 12×".
  if (c.colors.empty())
    for (const ColorCluster& cluster : system.palette) {
      auto col = colorOf(cluster.color);
      if (!col) continue;
      std::string name = cluster.variable.empty() ? hexUpper(*col) : cluster.variable;
      c.colors.push_back(
          {name, cluster.variable, "Used " + num(cluster.uses) + "×", {{"", hexUpper(*col)}}});
    }
  // A list is filled from the inferred system only when the file has no variables of that kind.
  // One spacing variable is enough to hide every inferred step.
  auto inferred = [](std::vector<Entry>& list, const std::vector<double>& values,
                     const std::string& prefix) {
    if (!list.empty()) return;
    for (std::size_t i = 0; i < values.size(); ++i)
      list.push_back({prefix + num(static_cast<double>(i + 1)), Value(values[i]), ""});
  };
  inferred(c.spacing, system.spacing.value, "space.");
  inferred(c.sizes, system.type.value, "font-size.");
  inferred(c.radii, system.radius.value, "radius.");
  inferred(c.weights, system.fonts.weights, "font.weight.");
  inferred(c.icons, system.icons.value, "icon.size.");
  if (c.families.empty())
    for (const auto& family : system.fonts.families)
      c.families.push_back({family, Value(family), ""});
  for (auto* list : {&c.spacing, &c.sizes, &c.radii, &c.weights, &c.icons}) order(*list);
  // A level missing its y or its blur variable shows that part as a literal 0.
  for (const auto& [level, parts] : shadowParts)
    c.shadows.push_back({shadowNames[level],
                         {parts.first.variable.empty() ? Value(0) : parts.first.bound(),
                          parts.second.variable.empty() ? Value(0) : parts.second.bound()}});
  if (c.shadows.empty())
    for (std::size_t i = 0; i < system.shadows.size(); ++i)
      c.shadows.push_back({"shadow." + num(static_cast<double>(i + 1)),
                           {Value(system.shadows[i].y), Value(system.shadows[i].blur)}});
  return c;
}

// Each section is a white card: a heading with title and summary, followed by the given content in
// order.
Value section(const std::string& title, const std::string& summary, Array content) {
  Array children{frame("Heading", {{"layout", Value("vertical")}, {"gap", Value(4)}},
                       {text(title, Value(24), Value("600"), kText, 1.25), label(summary, 14)})};
  for (Value& v : content) children.push_back(std::move(v));
  return frame(title,
               {{"width", Value("fill")},
                {"layout", Value("vertical")},
                {"gap", Value(24)},
                {"padding", Value(40)},
                {"fill", Value("#FFFFFF")},
                {"cornerRadius", Value(16)}},
               std::move(children));
}

Value wrappingRow(const std::string& name, double gap, Array children) {
  return frame(name,
               {{"width", Value("fill")},
                {"layout", Value("horizontal")},
                {"wrap", Value(true)},
                {"gap", Value(gap)},
                {"crossGap", Value(gap)}},
               std::move(children));
}

// A row of the type scale or the spacing list: a name block and the sample.
Value scaleRow(const Entry& entry, Value sample) {
  Value name = frame("Name", {{"width", Value(200)}, {"layout", Value("vertical")}},
                     {tokenName(entry.name), label(round2(entry.value.asNumber()) + " px")});
  return frame(
      entry.name,
      {{"width", Value("fill")},
       {"layout", Value("horizontal")},
       {"gap", Value(24)},
       {"alignItems", Value("center")},
       {"padding", Value::array({Value(12), Value(0)})},
       {"stroke", Value(kLine)},
       {"strokeWidth",
        Value::object(
            {{"top", Value(0)}, {"right", Value(0)}, {"bottom", Value(1)}, {"left", Value(0)}})}},
      {name, std::move(sample)});
}

// Inferred colours form a single "Palette" group. Named colours are grouped by removing a trailing
// "-N" or ".N", or else the last dot segment: "color.blue-500" goes into "color.blue",
// "brand.primary" into "brand", and "white" into "Base".
std::string familyGroup(const ColorEntry& entry) {
  if (entry.variable.empty()) return "Palette";
  static const std::regex trailingNumber(R"([-.]\d+$)");
  if (std::regex_search(entry.name, trailingNumber))
    return std::regex_replace(entry.name, trailingNumber, "");
  std::size_t dot = entry.name.rfind('.');
  if (dot != std::string::npos && dot > 0) return entry.name.substr(0, dot);
  return "Base";
}

// A single value becomes one chip filled with the variable reference, or the literal hex for
// inferred colours. Several theme values become equal-width literal strips, one per theme. Palette
// entries list hex and usage; the others list each value with its theme label.
Value swatch(const ColorEntry& entry) {
  Value fill =
      entry.variable.empty() ? Value(entry.values.front().second) : Value("$" + entry.variable);
  Value chip;
  if (entry.values.size() > 1) {
    Array parts;
    for (const auto& [theme, color] : entry.values)
      parts.push_back(frame(
          theme, {{"width", Value("fill")}, {"height", Value("fill")}, {"fill", Value(color)}}));
    chip = frame("Chip",
                 {{"width", Value(136)},
                  {"height", Value(88)},
                  {"layout", Value("horizontal")},
                  {"alignItems", Value("stretch")},
                  {"clip", Value(true)},
                  {"cornerRadius", Value(12)},
                  {"stroke", Value("#0000001A")},
                  {"strokeWidth", Value(1)},
                  {"strokeAlignment", Value("inner")}},
                 std::move(parts));
  } else {
    chip = node("rectangle", "Chip",
                {{"width", Value(136)},
                 {"height", Value(88)},
                 {"cornerRadius", Value(12)},
                 {"fill", fill},
                 {"stroke", Value("#0000001A")},
                 {"strokeWidth", Value(1)},
                 {"strokeAlignment", Value("inner")}});
  }
  Array children{chip, tokenName(entry.name)};
  if (!entry.note.empty()) {
    children.push_back(label(entry.values.front().second));
    children.push_back(label(entry.note));
  } else {
    for (const auto& [theme, color] : entry.values)
      children.push_back(label(theme.empty() ? color : theme + " " + color));
  }
  return frame(entry.name,
               {{"width", Value(136)}, {"layout", Value("vertical")}, {"gap", Value(8)}},
               std::move(children));
}

}  // namespace

Value designSystemSheet(const Value& document, const Libraries& libraries) {
  // Each section below is added only when its list is non-empty. titles records the order in which
  // they are added, for the summary.
  auto system = designSystem(document, libraries);
  Catalogue c = catalogue(document, libraries, *system);
  Array sections;
  std::vector<std::string> titles;

  if (!c.colors.empty()) {
    // The summary mentions split swatches only if at least one colour has more than one value.
    bool split = std::any_of(c.colors.begin(), c.colors.end(),
                             [](const ColorEntry& e) { return e.values.size() > 1; });
    std::vector<std::string> groupOrder;
    std::map<std::string, Array> groups;
    for (const ColorEntry& entry : c.colors) {
      std::string group = familyGroup(entry);
      // Groups appear in the order their first colour appears, and group headings are shown only
      // when there is more than one group.
      if (!groups.count(group)) groupOrder.push_back(group);
      groups[group].push_back(swatch(entry));
    }
    Array content;
    for (const auto& group : groupOrder) {
      if (groupOrder.size() > 1)
        content.push_back(text(group, Value(14), Value("600"), kSecondary, 1.4));
      content.push_back(wrappingRow(group, 24, std::move(groups[group])));
    }
    titles.push_back("Colours");
    sections.push_back(section("Colours",
                               plural(c.colors.size(), "colour", "colours") +
                                   (split ? ". A split swatch shows each theme value." : "."),
                               std::move(content)));
  }

  // The type scale samples use the first family, bound to its variable when there is one, or
  // literal Inter when the file has none.
  Entry baseFont{"Inter", Value("Inter"), ""};
  if (!c.families.empty()) baseFont = c.families.front();
  if (!c.families.empty() || !c.sizes.empty()) {
    std::vector<std::string> parts;
    if (!c.families.empty())
      parts.push_back(plural(c.families.size(), "font family", "font families"));
    if (!c.sizes.empty()) parts.push_back(plural(c.sizes.size(), "text size", "text sizes"));
    Array content;
    if (!c.families.empty()) {
      Array cards;
      for (const Entry& family : c.families) {
        Array weights;
        std::vector<std::string> weightTexts;
        // Every family card shows the same weight list. With no weights known, a single 400 is
        // shown.
        std::vector<Entry> shown = c.weights;
        if (shown.empty()) shown.push_back({"400", Value(400), ""});
        for (const Entry& w : shown) {
          weights.push_back(text(num(w.value.asNumber()), Value(16), Value(num(w.value.asNumber())),
                                 kText, 1.4, {{"fontFamily", family.bound()}}));
          weightTexts.push_back(num(w.value.asNumber()));
        }
        cards.push_back(frame(
            family.value.asString(),
            {{"width", Value(360)},
             {"layout", Value("vertical")},
             {"gap", Value(12)},
             {"padding", Value(24)},
             {"cornerRadius", Value(12)},
             {"stroke", Value(kLine)},
             {"strokeWidth", Value(1)}},
            {text("Aa", Value(56), Value("500"), kText, 1.1, {{"fontFamily", family.bound()}}),
             wrappingRow("Weights", 12, std::move(weights)), tokenName(family.value.asString()),
             label(family.variable.empty() ? "Weights " + join(weightTexts, " · ")
                                           : family.variable)}));
      }
      content.push_back(wrappingRow("Families", 24, std::move(cards)));
    }
    if (!c.sizes.empty()) {
      content.push_back(text("Type scale", Value(14), Value("600"), kSecondary, 1.4));
      Array rows;
      // Sizes are stored ascending, so walking them backwards lists the largest first. Samples of
      // 32 px or more get the shorter sentence.
      for (auto it = c.sizes.rbegin(); it != c.sizes.rend(); ++it) {
        double size = it->value.asNumber();
        Value sample =
            text(size >= 32 ? "The quick brown fox" : "The quick brown fox jumps over the lazy dog",
                 it->bound(), Value("400"), kText, 1.2,
                 {{"fontFamily", baseFont.bound()},
                  {"width", Value("fill")},
                  {"textResize", Value("fixed-width")},
                  {"maxLines", Value(1)},
                  {"truncate", Value(true)}});
        content.push_back(scaleRow(*it, sample));
      }
    }
    titles.push_back("Typography");
    sections.push_back(section("Typography", join(parts, ", ") + ".", std::move(content)));
  }

  if (!c.spacing.empty()) {
    Array content;
    // The bar's width is bound to the step itself, so editing the variable resizes the bar.
    for (const Entry& step : c.spacing)
      content.push_back(scaleRow(step, node("rectangle", "Bar",
                                            {{"width", step.bound()},
                                             {"height", Value(16)},
                                             {"cornerRadius", Value(4)},
                                             {"fill", Value(kAccent)}})));
    titles.push_back("Spacing");
    sections.push_back(section(
        "Spacing", plural(c.spacing.size(), "step", "steps") + ". The bar is as wide as the step.",
        std::move(content)));
  }

  if (!c.radii.empty()) {
    Array cells;
    // Each radius is drawn as a 112 px square whose corner radius is bound to the variable.
    for (const Entry& r : c.radii)
      cells.push_back(
          frame(r.name, {{"width", Value(112)}, {"layout", Value("vertical")}, {"gap", Value(8)}},
                {node("rectangle", "Square",
                      {{"width", Value(112)},
                       {"height", Value(112)},
                       {"cornerRadius", r.bound()},
                       {"fill", Value("#EEF2FF")},
                       {"stroke", Value(kAccent)},
                       {"strokeWidth", Value(2)},
                       {"strokeAlignment", Value("inner")}}),
                 tokenName(r.name), label(num(r.value.asNumber()))}));
    titles.push_back("Radii");
    sections.push_back(section(
        "Radii", plural(c.radii.size(), "corner radius", "corner radii") + ".",
        {frame("Radii", {{"layout", Value("horizontal")}, {"gap", Value(32)}}, std::move(cells))}));
  }

  if (!c.icons.empty()) {
    Array cells;
    // Each size draws a star icon whose width and height are both bound to the size.
    for (const Entry& size : c.icons)
      cells.push_back(frame(
          size.name, {{"width", Value(112)}, {"layout", Value("vertical")}, {"gap", Value(8)}},
          {frame("Well",
                 {{"width", Value(112)},
                  {"height", Value(112)},
                  {"layout", Value("horizontal")},
                  {"justifyContent", Value("center")},
                  {"alignItems", Value("center")},
                  {"fill", Value("#F4F4F5")},
                  {"cornerRadius", Value(12)}},
                 {node("icon", "Star",
                       {{"library", Value("lucide")},
                        {"icon", Value("star")},
                        {"width", size.bound()},
                        {"height", size.bound()},
                        {"fill", Value(kText)}})}),
           tokenName(size.name), label(num(size.value.asNumber()))}));
    titles.push_back("Icon sizes");
    sections.push_back(section(
        "Icon sizes", plural(c.icons.size(), "size", "sizes") + ".",
        {frame("Icons", {{"layout", Value("horizontal")}, {"gap", Value(32)}}, std::move(cells))}));
  }

  if (!c.shadows.empty()) {
    Array cards;
    // y and blur are resolved only for the text label. The effect itself keeps the bound values,
    // so it follows the variables.
    Value table = defaultVariables(document, libraries);
    for (const auto& [name, yb] : c.shadows) {
      double y = numberFromResolved(resolveValue(yb.first, table), 0);
      double blur = numberFromResolved(resolveValue(yb.second, table), 0);
      cards.push_back(frame(
          name,
          {{"width", Value(200)},
           {"height", Value(120)},
           {"layout", Value("vertical")},
           {"justifyContent", Value("end")},
           {"padding", Value(16)},
           {"cornerRadius", Value(12)},
           {"fill", Value("#FFFFFF")},
           {"effect", Value::object({{"type", Value("shadow")},
                                     {"shadowType", Value("outer")},
                                     {"offset", Value::object({{"x", Value(0)}, {"y", yb.first}})},
                                     {"blur", yb.second},
                                     {"color", Value("#0000002E")}})}},
          {tokenName(name), label("y " + num(y) + " · blur " + num(blur))}));
    }
    titles.push_back("Shadows");
    sections.push_back(section("Shadows", plural(c.shadows.size(), "elevation", "elevations") + ".",
                               {frame("Elevations",
                                      {{"width", Value("fill")},
                                       {"layout", Value("horizontal")},
                                       {"wrap", Value(true)},
                                       {"gap", Value(40)},
                                       {"crossGap", Value(40)},
                                       {"padding", Value(32)},
                                       {"fill", Value("#F4F4F5")},
                                       {"cornerRadius", Value(12)}},
                                      std::move(cards))}));
  }

  // The summary lists the section titles in the order they were added, for example "Colours,
  // Typography, Shadows."
  std::string summary =
      titles.empty() ? "This file has no colours, type, spacing, radii or shadows yet."
                     : join(titles, ", ") +
                           ". Made from the file's variables; it updates when you show it again.";
  Array children{frame(
      "Header", {{"layout", Value("vertical")}, {"gap", Value(8)}},
      {text("Design system", Value(48), Value("700"), kText, 1.1, {{"letterSpacing", Value(-1)}}),
       label(summary, 16)})};
  for (Value& s : sections) children.push_back(std::move(s));
  // The fixed id and section flag identify the sheet frame. Its metadata carries a deliberate
  // entry under "*", the same wildcard that add looks for in a layer's kept set.
  Value root = frame(
      "Design system",
      {{"id", Value("design-system")},
       {"section", Value(true)},
       {"width", Value(1280)},
       {"height", Value("hug")},
       {"layout", Value("vertical")},
       {"gap", Value(32)},
       {"padding", Value(64)},
       {"fill", Value("#F4F4F5")},
       {"metadata",
        Value::object(
            {{"type", Value("vexa.lens")},
             {"lens", Value::object(
                          {{"deliberate",
                            Value::object({{"*", Value("The design system sheet "
                                                       "(ShowDesignSystem): it shows "
                                                       "the tokens, it is not design.")}})}})}})}},
      std::move(children));
  return root;
}

}  // namespace vexa::checks
