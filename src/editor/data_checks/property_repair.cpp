// Property repair: the known properties, the names other vocabularies use for
// them, the old names that are refused, and the repair of one object of layer
// data with its children.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "base/js.h"
#include "document/schema.h"
#include "editor/data_checks/checks_internal.h"

namespace vexa::data_checks {

using detail::labelOf;

// The known properties, their order (the first close match in it is the one
// suggested), the creatable kinds and the other vocabularies' names are the
// node schema's.
const std::vector<std::string_view>& knownProperties() {
  // The list is built once, on the first call, in the order of schema::fields(). That order
  // decides which property nearProperty suggests when several are within 2 edits.
  static const std::vector<std::string_view> properties = [] {
    std::vector<std::string_view> names;
    for (const schema::Field& f : schema::fields()) names.push_back(f.name);
    return names;
  }();
  return properties;
}

bool isKnownProperty(std::string_view key) {
  return schema::isKnownField(key);
}

// Only kinds flagged creatable are kept, in the order of schema::kKinds. The list is built once
// and shared by every later call.
const std::vector<std::string_view>& creatableTypes() {
  static const std::vector<std::string_view> types = [] {
    std::vector<std::string_view> names;
    for (const schema::KindInfo& k : schema::kKinds)
      if (k.creatable) names.push_back(k.type);
    return names;
  }();
  return types;
}

namespace {

std::optional<std::string_view> aliasFor(std::string_view key) {
  return schema::aliasOf(key);
}

// Edit distance over UTF-16 code units, or 3 once it is certain to be more than 2.
int editDistanceUpTo2(const std::u16string& a, const std::u16string& b) {
  // Each edit changes the length by at most one. A length gap above 2 therefore proves a distance
  // above 2, so "abc" against "abcdef" returns 3 without building the table.
  if (a.size() > b.size() + 2 || b.size() > a.size() + 2) return 3;
  // Two rows of the Levenshtein table are kept instead of the full table. previous[j] is the
  // distance from the first i-1 units of a to the first j units of b.
  std::vector<int> previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    // Row minima never shrink from one row to the next. Once every cell in a row exceeds 2, the
    // final distance must too, so the loop stops early.
    int rowBest = current[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      int substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
      rowBest = std::min(rowBest, current[j]);
    }
    if (rowBest > 2) return 3;
    // After the swap, previous holds the row just filled. The final answer is therefore read from
    // previous, which also covers an empty a, giving b.size().
    std::swap(previous, current);
  }
  return previous[b.size()];
}

// The known properties in lower case, as UTF-16, in list order.
const std::vector<std::pair<std::u16string, std::string_view>>& lowerProperties() {
  // Keys and properties are compared as lower-cased UTF-16. Both edit distance and equality then
  // count code units, not bytes.
  static const auto lowered = [] {
    std::vector<std::pair<std::u16string, std::string_view>> out;
    for (std::string_view property : knownProperties())
      out.emplace_back(js::toUtf16(js::lower(property)), property);
    return out;
  }();
  return lowered;
}

// The first known property within 2 edits of a key longer than 3 characters.
std::optional<std::string_view> nearProperty(const std::u16string& lowerKey) {
  // Keys of 3 code units or fewer get no fuzzy suggestion. This also covers the empty key produced
  // for over-long keys.
  if (lowerKey.size() <= 3) return std::nullopt;
  for (const auto& [candidate, property] : lowerProperties())
    if (editDistanceUpTo2(lowerKey, candidate) <= 2) return property;
  return std::nullopt;
}

// The match is exact after lower-casing. The first hit in list order wins.
std::optional<std::string_view> caseInsensitiveProperty(const std::u16string& lowerKey) {
  for (const auto& [candidate, property] : lowerProperties())
    if (candidate == lowerKey) return property;
  return std::nullopt;
}

bool startsWith(const Value& v, std::string_view prefix) {
  // rfind with position 0 only tests for a match at the start, so this is a prefix test.
  // Non-strings never match.
  return v.isString() && v.asString().rfind(prefix, 0) == 0;
}

bool textIs(const Value& v, std::string_view text) {
  return v.isString() && v.asString() == text;
}

// The old names present in one object, as the error lists them.
std::vector<std::string> oldNamesIn(const Value& data) {
  // add keeps the first-seen order and drops repeats. A width and a height that both start with
  // "fill_container" yield one entry.
  std::vector<std::string> found;
  auto add = [&](std::string item) {
    if (std::find(found.begin(), found.end(), item) == found.end()) found.push_back(item);
  };
  auto renamed = [](std::string_view from, std::string_view to) {
    return "\"" + std::string(from) + "\" → \"" + std::string(to) + "\"";
  };
  // This entry is found from the value of "type", while most of the others are found from a key
  // being present.
  if (textIs(data["type"], "ref")) add("type \"ref\" → \"instance\"");
  if (data.has("ref")) add(renamed("ref", "of"));
  if (data.has("reusable")) add(renamed("reusable", "component"));
  if (data.has("layoutPosition")) add(renamed("layoutPosition", "absolute"));
  if (data.has("textGrowth")) add(renamed("textGrowth", "textResize"));
  if (textIs(data["textResize"], "fixed-width-height")) add(renamed("fixed-width-height", "fixed"));
  // The tests are prefix tests, so a value that merely begins with "fill_container" or
  // "fit_content" is reported too.
  for (const char* key : {"width", "height"}) {
    if (startsWith(data[key], "fill_container")) add(renamed("fill_container", "fill"));
    if (startsWith(data[key], "fit_content")) add(renamed("fit_content", "hug"));
  }
  for (const char* key : {"justifyContent", "alignContent"})
    for (const auto& [from, to] :
         {std::pair{"space_between", "between"}, std::pair{"space_around", "around"},
          std::pair{"space_evenly", "evenly"}})
      if (textIs(data[key], from)) add(renamed(from, to));
  if (data.has("descendants")) add(renamed("descendants", "overrides"));
  return found;
}

void refuseTooDeep(const std::string& label, int depth) {
  // Depth grows by 1 per child or override entry and by 2 for a child inside an override entry.
  // The throw stops the whole repair before anything is changed.
  if (depth > detail::kMaxNesting)
    throw Error(label + ": layer data is nested more than " + std::to_string(detail::kMaxNesting) +
                " levels deep; nothing below 40 levels is drawn. Flatten the nesting.");
}

// Old names in the object, in its instance override entries (swaps and
// partial records alike) and in their children.
void refuseOldNames(const Value& data, const std::string& label, int depth) {
  refuseTooDeep(label, depth);
  std::vector<std::string> found = oldNamesIn(data);
  if (!found.empty()) {
    std::string list;
    // The entries are joined with ", " and no leading separator. An example is "\"ref\" → \"of\",
    // \"reusable\" → \"component\"".
    for (std::size_t i = 0; i < found.size(); ++i) list += (i ? ", " : "") + found[i];
    throw Error(label + ": old names are not accepted. Use the new names: " + list + ".");
  }
  for (const auto& [key, entry] : data["overrides"].asObject()) {
    // Override entries that are not objects carry no names to check and are skipped.
    if (!entry.isObject()) continue;
    refuseOldNames(entry, label + " › \"" + key + "\"", depth + 1);
    // n counts every element, objects or not, so "child 3" always means the third array position.
    int n = 0;
    for (const Value& child : entry["children"].asArray()) {
      ++n;
      if (child.isObject())
        refuseOldNames(
            child, labelOf(label + " › \"" + key + "\" > child " + std::to_string(n) + " ", child),
            depth + 2);
    }
  }
}

// The test ignores case and maps each pair of synonyms to one stored form. For example, "Inside"
// and "INNER" both give "inner". Any other string, or a non-string, gives nothing.
std::optional<std::string> strokeAlignment(const Value& align) {
  if (!align.isString()) return std::nullopt;
  std::string a = js::lower(align.asString());
  if (a == "inside" || a == "inner") return "inner";
  if (a == "center" || a == "centre") return "center";
  if (a == "outside" || a == "outer") return "outer";
  return std::nullopt;
}

// { align, thickness, fill } as the Vexa stroke fields.
void splitStrokeObject(Object& data, const std::string& label, Warnings& out) {
  // A copy is taken because data.set below replaces the stored stroke while its thickness and
  // align are still needed.
  const Value stroke = data.get("stroke");
  // A stroke with a "type" is a paint object and is left alone. So is an object with neither
  // thickness nor align.
  if (!stroke.isObject() || stroke.has("type")) return;
  if (!stroke.has("thickness") && !stroke.has("align")) return;
  data.set("stroke", stroke["fill"]);
  // A strokeWidth already on the object takes priority over the nested thickness.
  if (stroke.has("thickness") && !data.contains("strokeWidth"))
    data.set("strokeWidth", stroke["thickness"]);
  bool aligned = false;
  // An existing strokeAlignment wins. An unrecognised align is dropped, and then the warning
  // leaves out strokeAlignment.
  if (!data.contains("strokeAlignment")) {
    if (auto alignment = strokeAlignment(stroke["align"])) {
      data.set("strokeAlignment", Value(*alignment));
      aligned = true;
    }
  }
  out.push_back(label + ": stroke { align, thickness, fill } was stored as stroke, strokeWidth" +
                (aligned ? ", strokeAlignment" : "") + " (the Vexa form).");
}

// Each unknown key is moved, dropped or kept; the object is rebuilt once
// rather than edited key by key, which would cost its size for every key.
void repairUnknownKeys(Object& data, const std::string& label, Warnings& out) {
  // present holds the known keys already set. A miscased key is then never moved onto a property
  // the object already has. The views point into data, which stays untouched until the final
  // assignment.
  std::unordered_set<std::string_view> present;
  for (const auto& [key, value] : data) {
    (void)value;
    if (isKnownProperty(key)) present.insert(key);
  }
  Object kept;
  kept.reserve(data.size());
  // Moved values are added after the loop. Within the loop, kept then holds only keys exactly as
  // written.
  std::vector<std::pair<std::string_view, Value>> moved;
  for (const auto& [key, value] : data) {
    if (isKnownProperty(key)) {
      kept.set(key, value);
      continue;
    }
    // No property is longer than 18 characters, so a longer key matches none.
    std::u16string lowerKey = key.size() <= 80 ? js::toUtf16(js::lower(key)) : std::u16string();
    // If two keys differ only in case from one property, only the first is moved. The second then
    // has edit distance 0, so it is dropped with a "did you mean" warning.
    if (auto property = caseInsensitiveProperty(lowerKey); property && !present.count(*property)) {
      present.insert(*property);
      moved.emplace_back(*property, value);
      out.push_back(label + ": \"" + key + "\" is not a property; used it as \"" +
                    std::string(*property) + "\".");
      continue;
    }
    // This test is case-sensitive and runs before the alias and fuzzy lookups. So no key starting
    // with "margin" is ever suggested as something else.
    if (key.rfind("margin", 0) == 0) {
      out.push_back(label + ": Vexa has no " + key +
                    "; it was ignored. Space layers with the parent's gap or padding.");
      continue;
    }
    // A schema alias takes priority. The fuzzy match is tried only when the key has no alias.
    std::optional<std::string_view> suggestion = aliasFor(key);
    if (!suggestion) suggestion = nearProperty(lowerKey);
    if (suggestion) {
      out.push_back(label + ": \"" + key +
                    "\" is not a Vexa property and was ignored; did you mean \"" +
                    std::string(*suggestion) + "\"?");
      continue;
    }
    // A key with no match and no suggestion is kept as written, so unknown data survives a save.
    kept.set(key, value);
    out.push_back(label + ": \"" + key +
                  "\" is not a property this editor knows; it is saved but has no effect.");
  }
  for (auto& [property, value] : moved) kept.set(property, std::move(value));
  // data is replaced only once, and only after the loop is done with every key view into it.
  data = std::move(kept);
}

void repairObject(Value& data, const std::string& label, int depth, Warnings& out) {
  // Old names are refused before any edit, so a throw leaves data exactly as it was given.
  refuseOldNames(data, label, depth);
  // The repairs work on a copy of the object, and that copy is written back into data at the end.
  Object object = data.asObject();
  splitStrokeObject(object, label, out);
  repairUnknownKeys(object, label, out);
  const Value children = object.get("children");
  if (children.isArray()) {
    Array repaired = children.asArray();
    // Non-object children stay in place unrepaired. Labels number the children from 1 by array
    // position.
    for (std::size_t i = 0; i < repaired.size(); ++i) {
      if (!repaired[i].isObject()) continue;
      std::string prefix = label + " > child " + std::to_string(i + 1) + " ";
      // Each level adds 1 to depth, so refuseTooDeep limits how deep the recursion can go.
      repairObject(repaired[i], labelOf(prefix, repaired[i]), depth + 1, out);
    }
    object.set("children", Value(std::move(repaired)));
  }
  data = Value(std::move(object));
}

}  // namespace

namespace detail {

void repairWithLabel(Value& data, const std::string& label, Warnings& out) {
  // Anything that is not an object is left unchanged and produces no warnings.
  if (!data.isObject()) return;
  repairObject(data, label, 0, out);
}

}  // namespace detail

// The label is built from labelPrefix and the data itself. Warnings are gathered in the order the
// objects are visited: parent first, then children.
Warnings repairProperties(Value& data, std::string_view labelPrefix) {
  Warnings out;
  detail::repairWithLabel(data, labelOf(labelPrefix, data), out);
  return out;
}

}  // namespace vexa::data_checks
