// Token ids, themes and reference resolution.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "base/js.h"
#include "base/number_text.h"
#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

// ---------------------------------------------------------------------------
// Token ids

namespace {

bool isLowerOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isCapital(char c) {
  return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}

// Turns an axis value into the text that theme choices are compared with: strings as they are,
// numbers in JavaScript's formatting, booleans as "true" or "false", anything else as its JSON.
std::string valueText(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isBool()) return v.asBool() ? "true" : "false";
  return toJson(v);
}

}  // namespace

// Builds a readable token id from a variable name in three steps. For example "Colors/Brand
// Primary" has its slash made a dot, is lowered, and has its space made a dash, giving
// "colors.brand-primary".
std::string tokenIdFor(std::string_view name) {
  // Step 1: separators and word boundaries in camel case.
  std::string s(name);
  // Leading dashes are dropped; a name made only of dashes becomes empty here and ends up as "v-".
  s.erase(0, s.find_first_not_of('-') == std::string::npos ? s.size() : s.find_first_not_of('-'));
  std::replace(s.begin(), s.end(), '/', '.');
  std::string split;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i > 0 && isCapital(s[i])) {
      bool afterLower = isLowerOrDigit(s[i - 1]);
      bool endsCapitalRun = isCapital(s[i - 1]) && i + 1 < s.size() && isLower(s[i + 1]);
      // A dash goes before a capital that follows a lowercase letter or digit ("fontSize" to
      // "font-Size"), and before the last capital of a run when a lowercase letter comes next
      // ("HTMLButton" to "HTML-Button").
      if (afterLower || endsCapitalRun) split.push_back('-');
    }
    split.push_back(s[i]);
  }

  // Step 2: the allowed characters only, tidy dots and dashes, at most 64.
  std::string lowered = js::lower(split);
  // Each run of characters that are not lowercase letters, digits, dots or dashes becomes a single
  // dash, so "a  &b" gives "a-b".
  std::string runs;
  bool inRun = false;
  for (char c : lowered) {
    bool keep = isLowerOrDigit(c) || c == '.' || c == '-';
    if (keep) {
      runs.push_back(c);
      inRun = false;
    } else if (!inRun) {
      runs.push_back('-');
      inRun = true;
    }
  }
  std::string dotted;
  for (std::size_t i = 0; i < runs.size();) {
    if (runs[i] == '-' || runs[i] == '.') {
      // A stretch of dashes and dots is one dot if it holds one, else itself.
      std::size_t j = i;
      bool hasDot = false;
      for (; j < runs.size() && (runs[j] == '-' || runs[j] == '.'); ++j)
        hasDot = hasDot || runs[j] == '.';
      // A mixed stretch collapses to one dot, so "a-.-b" gives "a.b", while a stretch of dashes
      // alone such as "a--b" is left as it is.
      if (hasDot)
        dotted.push_back('.');
      else
        dotted.append(runs, i, j - i);
      i = j;
    } else {
      dotted.push_back(runs[i++]);
    }
  }
  // Dots and dashes are trimmed from both ends; when nothing else is left, the id is empty and
  // step 3 turns it into "v-".
  std::size_t start = dotted.find_first_not_of("-.");
  std::size_t end = dotted.find_last_not_of("-.");
  std::string id =
      start == std::string::npos ? std::string() : dotted.substr(start, end - start + 1);
  // The cut comes before the "v-" prefix is added, so an id that needs the prefix can reach 66
  // characters; "2xl" becomes "v-2xl".
  if (id.size() > 64) id.resize(64);

  // Step 3: ids start with a letter.
  if (id.empty() || !isLower(id[0])) id = "v-" + id;
  return id;
}

// Returns one id per name, in the order given. The first name keeps its base id, and a later name
// with the same base gets whatever free variant uniqueReadableId picks, so every returned id is
// distinct.
std::vector<std::string> uniqueTokenIds(const std::vector<std::string>& names) {
  std::unordered_set<std::string> taken;
  std::vector<std::string> ids;
  ids.reserve(names.size());
  for (const std::string& name : names) {
    // The predicate sees only ids already given to earlier names in this call.
    std::string id = uniqueReadableId(tokenIdFor(name), [&](std::string_view candidate) {
      return taken.count(std::string(candidate)) > 0;
    });
    taken.insert(id);
    ids.push_back(std::move(id));
  }
  return ids;
}

// Pairs each key of the map with its unique id by position, in the map's iteration order; the
// values themselves are ignored.
TokenIdPlan::TokenIdPlan(const Value& map) {
  std::vector<std::string> names;
  for (const auto& [name, value] : map.asObject()) {
    (void)value;
    names.push_back(name);
  }
  std::vector<std::string> ids = uniqueTokenIds(names);
  for (std::size_t i = 0; i < names.size(); ++i) entries_.emplace_back(names[i], ids[i]);
}

// A linear search; the pointer refers into the plan's own entries, and null means the name is not
// in the plan.
const std::string* TokenIdPlan::idFor(std::string_view name) const {
  for (const auto& [n, id] : entries_)
    if (n == name) return &id;
  return nullptr;
}

const std::string* TokenIdPlan::nameFor(std::string_view id) const {
  for (const auto& [name, i] : entries_)
    if (i == id) return &name;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Themes

namespace {

// Adds one axis per entry of the document's "themes" object, keyed by prefix plus axis name, with
// its values as text.
void addAxes(const Value& document, const std::string& prefix, std::vector<ThemeAxis>& axes) {
  for (const auto& [name, values] : document["themes"].asObject()) {
    // Axes that are not arrays, or are empty, are skipped. Every axis that is kept therefore has a
    // first value, which the functions below take as its default.
    if (!values.isArray() || values.size() == 0) continue;
    ThemeAxis axis{prefix + name, {}};
    for (const Value& v : values.asArray()) axis.values.push_back(valueText(v));
    axes.push_back(std::move(axis));
  }
}

// Compares values as values, not as text; an undefined choice never matches.
bool axisHas(const Value& values, const Value& value) {
  if (!value.isDefined()) return false;
  for (const Value& v : values.asArray())
    if (v == value) return true;
  return false;
}

}  // namespace

// The document's own axes come first, without a prefix, followed by each library's axes prefixed
// "alias:".
std::vector<ThemeAxis> themeAxes(const Value& document, const Libraries& libraries) {
  std::vector<ThemeAxis> axes;
  addAxes(document, "", axes);
  for (const auto& [alias, library] : libraries) addAxes(library, alias + ":", axes);
  return axes;
}

// Picks the first value of every axis.
Value defaultTheme(const Value& document, const Libraries& libraries) {
  Object theme;
  for (const ThemeAxis& axis : themeAxes(document, libraries))
    theme.set(axis.key, Value(axis.values[0]));
  return Value(std::move(theme));
}

Value restoreTheme(const Value& saved, const Value& document, const Libraries& libraries) {
  Object theme;
  for (const ThemeAxis& axis : themeAxes(document, libraries)) {
    const Value& choice = saved[axis.key];
    // A saved choice survives only if it is a string equal to one of the axis's values as text;
    // otherwise the first value is used. Saved keys that match no current axis are dropped.
    bool valid = choice.isString() && std::find(axis.values.begin(), axis.values.end(),
                                                choice.asString()) != axis.values.end();
    theme.set(axis.key, valid ? choice : Value(axis.values[0]));
  }
  return Value(std::move(theme));
}

// Unlike restoreTheme, this keeps every key already set, including ones that name no axis, and
// only fills in missing axes. A non-object theme counts as empty.
Value completeTheme(const Value& theme, const Value& document, const Libraries& libraries) {
  Value out = theme.isObject() ? theme : Value(Object{});
  for (const ThemeAxis& axis : themeAxes(document, libraries))
    if (!out.has(axis.key)) out = out.with(axis.key, Value(axis.values[0]));
  return out;
}

// Starts from every key of the request and then settles this document's own axes under their bare
// names. For example, with alias "ui" and a request of {"ui:mode": "dark"}, a library axis "mode"
// of [light, dark] becomes mode "dark".
Value activeThemeFor(const Value& document, const Value& requested, std::string_view alias) {
  Object theme = requested.asObject();
  for (const auto& [axis, values] : document["themes"].asObject()) {
    if (!values.isArray() || values.size() == 0) continue;
    Value choice = requested[axis];
    // The bare key wins, and the alias-prefixed key is consulted only when the bare key is absent.
    if (!alias.empty() && !choice.isDefined()) choice = requested[std::string(alias) + ":" + axis];
    // A choice that is not among the axis values falls back to the first value.
    theme.set(axis, axisHas(values, choice) ? choice : values[0]);
  }
  return Value(std::move(theme));
}

// Picks the value that applies under a theme. For [{value: "#fff"}, {value: "#000", theme: {mode:
// "dark"}}], mode "dark" gives "#000" and any other mode gives "#fff".
Value pickThemedValue(const Value& value, const Value& theme) {
  if (!value.isArray()) return value;
  const Array& entries = value.asArray();
  const Value* fallback = nullptr;
  for (const Value& entry : entries) {
    // An entry that is not an object with "value" is returned whole, at once, ending the search.
    if (!entry.isObject() || !entry.has("value")) return entry;
    const Value& entryTheme = entry["theme"];
    // The first entry with no theme, or an empty one, becomes the fallback, and the search goes on
    // past it.
    if (!entryTheme.isObject() || entryTheme.size() == 0) {
      if (!fallback) fallback = &entry["value"];
      continue;
    }
    bool matches = true;
    for (const auto& [axis, wanted] : entryTheme.asObject())
      matches = matches && theme[axis] == wanted;
    if (matches) return entry["value"];
  }
  if (fallback) return *fallback;
  // With no match and no untheme'd entry, the first entry's "value" is used; an empty array gives
  // an undefined value.
  return entries.empty() ? Value() : entries[0]["value"];
}

// Splits a themed value into a default and its themed alternatives; joinThemedValue puts them back
// together.
ThemedValueParts splitThemedValue(const Value& value) {
  ThemedValueParts parts;
  if (!value.isArray()) {
    parts.defaultValue = value;
    return parts;
  }
  const Array& entries = value.asArray();
  std::size_t defaultAt = entries.size();
  // The default is the first entry that has "value" and no theme or an empty one.
  for (std::size_t i = 0; i < entries.size() && defaultAt == entries.size(); ++i) {
    const Value& entry = entries[i];
    if (entry.isObject() && entry.has("value") &&
        (!entry["theme"].isObject() || entry["theme"].size() == 0))
      defaultAt = i;
  }
  // If there is none, entry 0 becomes the default, and its theme is not kept among the whens.
  if (defaultAt == entries.size()) defaultAt = 0;
  if (entries.empty()) return parts;
  const Value& chosen = entries[defaultAt];
  // An entry without "value" serves as the default itself.
  parts.defaultValue = chosen.isObject() && chosen.has("value") ? chosen["value"] : chosen;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == defaultAt) continue;
    const Value& entry = entries[i];
    // Entries of any other shape are left out of the whens.
    if (entry.isObject() && entry.has("value") && entry["theme"].isObject() &&
        entry["theme"].size() > 0)
      parts.whens.emplace_back(entry["theme"], entry["value"]);
  }
  return parts;
}

// With no whens the plain value comes back unwrapped; otherwise the default comes first,
// untheme'd, so pickThemedValue uses it as the fallback.
Value joinThemedValue(const Value& defaultValue,
                      const std::vector<std::pair<Value, Value>>& whens) {
  if (whens.empty()) return defaultValue;
  Array entries{Value::object({{"value", defaultValue}})};
  for (const auto& [theme, value] : whens)
    entries.push_back(Value::object({{"value", value}, {"theme", theme}}));
  return Value(std::move(entries));
}

// ---------------------------------------------------------------------------
// References

bool isReference(const Value& value) {
  // "$" on its own is not a reference.
  return value.isString() && value.asString().size() > 1 && value.asString()[0] == '$';
}

// Resolves references inside a value against a table whose entries hold "value". Each step of a
// chain and each level of nesting adds one to the depth.
Value resolveValue(const Value& value, const Value& variableTable, int depth) {
  // Past the depth cap the value comes back as it is, so a reference cycle ends as an unresolved
  // "$name" string instead of recursing without end.
  if (depth > kMaxReferenceDepth) return value;
  if (isReference(value)) {
    const Value* entry =
        variableTable.asObject().find(std::string_view(value.asString()).substr(1));
    if (!entry) return value;
    // The name is looked up without its "$", so "$ui:accent" matches the table key "ui:accent". An
    // unknown name leaves the reference string in place.
    return resolveValue((*entry)["value"], variableTable, depth + 1);
  }
  if (value.isArray())
    return detail::mapList(
        value, [&](const Value& v) { return resolveValue(v, variableTable, depth + 1); });
  if (value.isObject()) {
    const Object& fields = value.asObject();
    std::optional<Object> changed;
    std::size_t i = 0;
    for (const auto& [key, field] : fields) {
      Value resolved = resolveValue(field, variableTable, depth + 1);
      // A new object is built only once a member first resolves to something other than the same
      // value. The earlier members are then copied in their original order, and when nothing
      // changes the input value itself is returned.
      if (!changed && !resolved.sameAs(field)) {
        changed.emplace();
        changed->reserve(fields.size());
        std::size_t k = 0;
        for (const auto& [earlierKey, earlier] : fields) {
          if (k++ == i) break;
          changed->set(earlierKey, earlier);
        }
      }
      if (changed) changed->set(key, std::move(resolved));
      ++i;
    }
    return changed ? Value(std::move(*changed)) : value;
  }
  return value;
}

namespace {

// One document's variables into the table: themed for its active theme,
// resolved against its own variables only.
void addVariables(const Value& document, const Value& theme, const std::string& prefix,
                  Object& table) {
  const Value& variables = document["variables"];
  if (!variables.isObject() || variables.size() == 0) return;
  Object picked;
  picked.reserve(variables.size());
  for (const auto& [name, variable] : variables.asObject()) {
    // A variable is either an object with "type" and "value", or a bare value.
    const Value& raw = variable.isObject() ? variable["value"] : variable;
    picked.set(name,
               Value::object({{"type", variable["type"]}, {"value", pickThemedValue(raw, theme)}}));
  }
  // All names are themed first and then resolved against this document's picked variables only.
  // References to another library's variables stay as "$alias:name" strings at this point.
  Value own(std::move(picked));
  for (const auto& [name, entry] : own.asObject())
    table.set(prefix + name, Value::object({{"type", entry["type"]},
                                            {"value", resolveValue(entry["value"], own)}}));
}

}  // namespace

// The main document's variables go in under bare names and each library's under "alias:name". Each
// library is themed by activeThemeFor with its own alias, from the same requested theme.
Value variableTable(const Value& document, const Value& theme, const Libraries& libraries,
                    std::string_view alias) {
  Object table;
  addVariables(document, activeThemeFor(document, theme, alias), "", table);
  for (const auto& [libraryAlias, library] : libraries)
    addVariables(library, activeThemeFor(library, theme, libraryAlias), libraryAlias + ":", table);
  return Value(std::move(table));
}

double numberFromResolved(const Value& resolved, double fallback) {
  if (resolved.isNumber()) return resolved.asNumber();
  if (resolved.isString()) {
    std::string text = resolved.asString();
    text.erase(0, text.find_first_not_of(" \t\n\r"));
    // Whitespace is trimmed from both ends; a blank string, an unparsable one, or any other kind
    // of value gives the fallback.
    text.erase(text.find_last_not_of(" \t\n\r") + 1);
    if (text.empty()) return fallback;
    if (std::optional<double> n = numberFromText(text)) return *n;
  }
  return fallback;
}

std::string colorFromResolved(const Value& resolved) {
  // A non-empty string goes through hslToRgba, which returns anything that is not hsl() unchanged;
  // everything else becomes "transparent".
  if (resolved.isString() && !resolved.asString().empty()) return hslToRgba(resolved.asString());
  return "transparent";
}

bool boolFromResolved(const Value& resolved) {
  if (resolved.isBool()) return resolved.asBool();
  // A string is false only when it is empty or "false". Every other value, including the number 0
  // and an undefined value, counts as true.
  if (resolved.isString()) return !(resolved.asString().empty() || resolved.asString() == "false");
  return true;
}

std::string stringFromResolved(const Value& resolved) {
  if (resolved.isString()) return resolved.asString();
  if (resolved.isNumber()) return js::numberToString(resolved.asNumber());
  return {};
}

// Converts hsl()/hsla() text to rgba(). Any other text, or an hsl() that fails to parse, is
// returned unchanged in its original case.
std::string hslToRgba(std::string_view color) {
  std::string lower = js::lower(color);
  std::size_t open = lower.find('(');
  if (open == std::string::npos || lower.empty() || lower.back() != ')') return std::string(color);
  std::string fn = lower.substr(0, open);
  fn.erase(0, fn.find_first_not_of(" \t"));
  if (fn != "hsl" && fn != "hsla") return std::string(color);
  std::vector<std::string> parts;
  std::string current;
  for (char c : lower.substr(open + 1, lower.size() - open - 2)) {
    // Splitting on commas, spaces, slashes and tabs accepts both "hsl(210, 50%, 40%)" and "hsl(210
    // 50% 40% / 0.5)".
    if (c == ',' || c == ' ' || c == '/' || c == '\t') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  if (parts.size() != 3 && parts.size() != 4) return std::string(color);
  // Strips a trailing "deg" or "%" before parsing the number; a failed parse clears ok for the
  // whole color.
  auto number = [](std::string text, bool& ok) {
    for (const char* unit : {"deg", "%"})
      if (text.size() > std::strlen(unit) &&
          text.compare(text.size() - std::strlen(unit), std::string::npos, unit) == 0)
        text.resize(text.size() - std::strlen(unit));
    std::optional<double> n = numberFromText(text);
    ok = ok && n.has_value();
    return n.value_or(0);
  };
  bool ok = true;
  double h = number(parts[0], ok);
  double s = std::clamp(number(parts[1], ok) / 100, 0.0, 1.0);
  double l = std::clamp(number(parts[2], ok) / 100, 0.0, 1.0);
  double a = 1;
  if (parts.size() == 4) {
    // An alpha given with "%" is divided by 100, and a bare alpha is used as it is; both are
    // clamped to 0–1. Parts are never empty, so back() is safe.
    bool percent = parts[3].back() == '%';
    a = number(parts[3], ok);
    a = std::clamp(percent ? a / 100 : a, 0.0, 1.0);
  }
  if (!ok) return std::string(color);
  // Wraps the hue into [0, 360), so -30 becomes 330.
  h = std::fmod(std::fmod(h, 360) + 360, 360);
  // Computes a channel at offset n: 0 for red, 8 for green, 4 for blue. For hsl(0, 100%, 50%), red
  // has k = 0, which clamps to -1, giving 0.5 + 0.5 = 1, or 255. Green and blue clamp to 1, giving
  // 0, so the result is "rgba(255, 0, 0, 1)".
  auto channel = [&](double n) {
    double k = std::fmod(n + h / 30, 12);
    double amount = s * std::min(l, 1 - l);
    return l - amount * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  auto byte = [](double v) { return js::numberToString(js::round(v * 255)); };
  return "rgba(" + byte(channel(0)) + ", " + byte(channel(8)) + ", " + byte(channel(4)) + ", " +
         js::numberToString(a) + ")";
}

// ---------------------------------------------------------------------------
// Theme contexts

ThemeContext makeThemeContext(const Value& document, const Libraries& libraries, const Value& theme,
                              std::string_view alias, bool forceTheme) {
  ThemeContext context;
  context.document = document;
  // Only a pointer to the libraries is kept, so they must outlive the context; the variable table
  // is built once here.
  context.libraries = &libraries;
  context.alias = std::string(alias);
  context.theme = theme.isObject() ? theme : Value(Object{});
  context.variables = variableTable(document, context.theme, libraries, alias);
  context.forceTheme = forceTheme;
  return context;
}

// Applies a node's own "theme" on top of the context and returns a new context only when something
// changed.
ThemeContext themeForNode(const Value& node, const ThemeContext& context) {
  const Value& forced = node["theme"];
  if (!forced.isObject() || forced.size() == 0) return context;
  auto endsWith = [](const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  Object theme = context.theme.asObject();
  bool any = false;
  for (const auto& [key, value] : forced.asObject()) {
    // With forceTheme, the context's mode and palette win over the node's, including
    // alias-prefixed forms such as "ui:mode".
    if (context.forceTheme &&
        (key == "mode" || key == "palette" || endsWith(key, ":mode") || endsWith(key, ":palette")))
      continue;
    any = true;
    theme.set(key, value);
    std::string prefix = context.alias + ":";
    // A key carrying this context's alias is also set under its bare name. With alias "ui",
    // {"ui:mode": "dark"} sets both "ui:mode" and "mode".
    if (!context.alias.empty() && key.rfind(prefix, 0) == 0)
      theme.set(key.substr(prefix.size()), value);
  }
  // When every key was skipped, the context and its variable table are reused without rebuilding.
  if (!any) return context;
  ThemeContext next = context;
  next.theme = Value(std::move(theme));
  // Stands in for the libraries when the context has no libraries pointer.
  static const Libraries kNone;
  next.variables = variableTable(next.document, next.theme,
                                 next.libraries ? *next.libraries : kNone, next.alias);
  return next;
}

}  // namespace vexa
