// Value syntaxes of the design XML: numbers, booleans, token references, the
// Field form of Extra data, blend-mode names, the node kinds and their elements.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/js.h"
#include "document/xml/convert_internal.h"

namespace vexa::xml::detail {

namespace {

// Builds a key-order-independent JSON text by recursion. Object members whose value is undefined
// are dropped and the rest are sorted by js::less on their keys, so two objects with the same
// members in different insertion order give the same text. Undefined array items become null so
// that positions are kept. Every other value goes through toJson unchanged.
void canonical(const Value& v, std::string& out) {
  if (v.isObject()) {
    std::vector<const Object::Member*> members;
    for (const auto& m : v.asObject())
      if (m.second.isDefined()) members.push_back(&m);
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return js::less(a->first, b->first); });
    out += '{';
    bool first = true;
    for (const auto* m : members) {
      if (!first) out += ',';
      first = false;
      out += toJson(Value(m->first));
      out += ':';
      canonical(m->second, out);
    }
    out += '}';
  } else if (v.isArray()) {
    out += '[';
    bool first = true;
    for (const auto& item : v.asArray()) {
      if (!first) out += ',';
      first = false;
      if (item.isUndefined())
        out += "null";
      else
        canonical(item, out);
    }
    out += ']';
  } else {
    out += toJson(v);
  }
}

// Tells whether a name can sit between braces in the file and be found again by References::read.
// It must be non-empty and hold no space, tab, line break or brace; for example "brand primary"
// fails because of its space.
bool braceSafe(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '{' || c == '}') return false;
  return true;
}

}  // namespace

std::string canonicalJson(const Value& v) {
  std::string out;
  canonical(v, out);
  return out;
}

// Maps a node's type to its element tag, or to an empty string for an unknown type. A group is
// written as Boolean only when its booleanOp is a string.
std::string elementForKind(std::string_view type, const Value& node) {
  if (type == "frame") return "Frame";
  if (type == "group") return node["booleanOp"].isString() ? "Boolean" : "Group";
  if (type == "rectangle") return "Rect";
  if (type == "ellipse") return "Ellipse";
  if (type == "polygon") return "Polygon";
  if (type == "path") return "Path";
  if (type == "text") return "Text";
  if (type == "note") return "Note";
  if (type == "icon") return "Icon";
  if (type == "script") return "Script";
  if (type == "instance") return "Use";
  return "";
}

// This is not the exact inverse of elementForKind: Screen, Component and Embed all read as frame,
// so a Screen read and written again comes out as Frame. An empty result marks a tag that is not a
// node, which isNodeElement relies on.
std::string kindForElement(std::string_view tag) {
  if (tag == "Frame" || tag == "Screen" || tag == "Component" || tag == "Embed") return "frame";
  if (tag == "Group" || tag == "Boolean") return "group";
  if (tag == "Rect") return "rectangle";
  if (tag == "Ellipse") return "ellipse";
  if (tag == "Polygon") return "polygon";
  if (tag == "Path") return "path";
  if (tag == "Text") return "text";
  if (tag == "Note") return "note";
  if (tag == "Icon") return "icon";
  if (tag == "Script") return "script";
  if (tag == "Use") return "instance";
  return "";
}

bool isNodeElement(std::string_view tag) {
  return !kindForElement(tag).empty();
}

// True for an id that is one of the listed words alone, or a word followed by '-' and one or more
// digits. For example "rect-12" and "layer" pass, while "rect-", "rect-1a" and "rectangle" fail,
// because after "rect" the rest "angle" does not start with '-'. Each word is tried in turn, so a
// failed match against one word does not stop the others.
bool looksGenerated(std::string_view id) {
  static constexpr std::string_view kWords[] = {"frame", "group", "rect",      "ellipse", "polygon",
                                                "path",  "text",  "note",      "icon",    "script",
                                                "embed", "use",   "component", "layer"};
  for (std::string_view word : kWords) {
    if (!id.starts_with(word)) continue;
    std::string_view rest = id.substr(word.size());
    if (rest.empty()) return true;
    if (rest[0] != '-' || rest.size() < 2) continue;
    if (std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return true;
  }
  return false;
}

// Turns "$name" into its braced file form, trying in this order: the document's own variable name,
// giving "{id}"; then "alias:inner" split at the first colon and looked up in that library, giving
// "{alias:id}"; then the bare name itself if it is brace-safe. For example "$brand:primary", where
// library brand maps primary to p1, becomes "{brand:p1}". A name that is none of these and not
// brace-safe has no file form.
std::optional<std::string> References::write(std::string_view reference) const {
  if (reference.size() < 2 || reference[0] != '$') return std::nullopt;
  std::string name(reference.substr(1));
  if (auto it = document.idOfVariable.find(name); it != document.idOfVariable.end())
    return "{" + it->second + "}";
  std::size_t colon = name.find(':');
  if (colon != std::string::npos) {
    std::string alias = name.substr(0, colon);
    std::string inner = name.substr(colon + 1);
    auto lib = libraries.find(alias);
    if (lib != libraries.end()) {
      auto it = lib->second.idOfVariable.find(inner);
      if (it != lib->second.idOfVariable.end()) return "{" + alias + ":" + it->second + "}";
    }
  }
  if (!braceSafe(name)) return std::nullopt;
  return "{" + name + "}";
}

// The inverse of write. Any brace-safe text in braces reads as a reference, even when no table
// knows its id; for example "{x}" becomes "$x". Because of this, the writers below refuse literal
// strings that this function would accept.
std::optional<std::string> References::read(std::string_view text) const {
  if (text.size() < 3 || text.front() != '{' || text.back() != '}') return std::nullopt;
  std::string id(text.substr(1, text.size() - 2));
  if (!braceSafe(id)) return std::nullopt;
  if (auto it = document.variableOfId.find(id); it != document.variableOfId.end())
    return "$" + it->second;
  std::size_t colon = id.find(':');
  if (colon != std::string::npos) {
    std::string alias = id.substr(0, colon);
    auto lib = libraries.find(alias);
    if (lib != libraries.end()) {
      auto it = lib->second.variableOfId.find(id.substr(colon + 1));
      if (it != lib->second.variableOfId.end()) return "$" + alias + ":" + it->second;
    }
  }
  return "$" + id;
}

// Only the document's own variables count here, not library ones.
bool References::isKnownVariableReference(std::string_view reference) const {
  if (reference.size() < 2 || reference[0] != '$') return false;
  std::string name(reference.substr(1));
  return document.idOfVariable.count(name) > 0;
}

// Accepts a whole decimal text with one optional leading '+', which from_chars would otherwise
// reject. Trailing characters, surrounding whitespace, "++1", infinities and NaN all fail.
std::optional<double> parseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view t = text;
  if (t[0] == '+') t.remove_prefix(1);
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Splits on runs of spaces, tabs and '\n', but not '\r'. Empty or all-space text gives an empty
// vector.
std::vector<std::string> splitSpaces(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    std::size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

// Scales by 10^decimals, rounds with js::round and scales back; for example roundTo(3.14159, 2)
// rounds 314.159 to 314 and gives 3.14.
double roundTo(double v, int decimals) {
  double f = std::pow(10.0, decimals);
  double r = js::round(v * f) / f;
  return r == 0 ? 0 : r;  // no -0
}

// A string starting with '$' is written only as a reference, so an unknown, non-brace-safe name
// gives nullopt rather than falling back to literal text. Anything that is neither a number nor a
// string also has no attribute form.
std::optional<std::string> writeNumber(const Value& v, const References& refs) {
  if (v.isNumber()) {
    if (!std::isfinite(v.asNumber())) return std::nullopt;
    return formatNumber(v.asNumber());
  }
  if (v.isString()) {
    const std::string& s = v.asString();
    if (s.starts_with("$")) return refs.write(s);
    // A number field holding other text keeps it only when it cannot be
    // mistaken for a number or a reference on the way back.
    if (parseNumber(s) || refs.read(s)) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

// Only booleans and '$' references have a written form; every other value gives nullopt.
std::optional<std::string> writeBool(const Value& v, const References& refs) {
  if (v.isBool()) return std::string(v.asBool() ? "true" : "false");
  if (v.isString() && v.asString().starts_with("$")) return refs.write(v.asString());
  return std::nullopt;
}

// The '$' test needs a second character, so a lone "$" is written as literal text.
std::optional<std::string> writeString(const Value& v, const References& refs) {
  if (!v.isString()) return std::nullopt;
  const std::string& s = v.asString();
  if (s.size() > 1 && s[0] == '$') {
    if (auto ref = refs.write(s)) return ref;
    return std::nullopt;
  }
  // Literal text in braces would read back as a reference.
  if (refs.read(s)) return std::nullopt;
  return s;
}

// A reference is tried before a number, so "{12}" reads as the reference "$12" and not as twelve.
// Text that is neither stays a string, which matches what writeNumber keeps.
Value readNumber(std::string_view text, const References& refs) {
  if (auto ref = refs.read(text)) return Value(*ref);
  if (auto n = parseNumber(text)) return Value(*n);
  return Value(std::string(text));
}

// Any other text reads as false.
Value readBool(std::string_view text, const References& refs) {
  if (text == "true") return Value(true);
  if (text == "false") return Value(false);
  if (auto ref = refs.read(text)) return Value(*ref);
  return Value(false);
}

Value readString(std::string_view text, const References& refs) {
  if (auto ref = refs.read(text)) return Value(*ref);
  return Value(std::string(text));
}

// Sets exactly one value attribute, num, bool or str, or null for any other kind. A list gets
// list="true" and child Fields without keys, with undefined items written as null so that
// positions are kept. An object gets only keyed child Fields for its defined members, so an empty
// object writes a bare Field, which readField reads back as an empty object.
Element fieldElement(const Value& value, const std::string* key) {
  Element f;
  f.tag = "Field";
  if (key) f.set("key", *key);
  switch (value.kind()) {
    case Value::Kind::Number:
      f.set("num", formatNumber(value.asNumber()));
      break;
    case Value::Kind::Bool:
      f.set("bool", value.asBool() ? "true" : "false");
      break;
    case Value::Kind::String:
      f.set("str", value.asString());
      break;
    case Value::Kind::Array:
      f.set("list", "true");
      for (const auto& item : value.asArray())
        f.add(fieldElement(item.isUndefined() ? Value::null() : item, nullptr));
      break;
    case Value::Kind::Object:
      for (const auto& [k, v] : value.asObject())
        if (v.isDefined()) f.add(fieldElement(v, &k));
      break;
    default:
      f.set("null", "true");
  }
  return f;
}

// The attributes are tested in a fixed order: num, bool, str, null, then list. A Field with none
// of these reads as an object. A num that does not parse is kept as a string, and a bool other
// than "true" reads as false. Child Fields without a key are dropped from an object.
Value readField(const Element& field) {
  if (const std::string* num = field.attribute("num")) {
    if (auto n = parseNumber(*num)) return Value(*n);
    return Value(*num);
  }
  if (const std::string* b = field.attribute("bool")) return Value(*b == "true");
  if (const std::string* s = field.attribute("str")) return Value(*s);
  if (const std::string* n = field.attribute("null"); n && *n == "true") return Value::null();
  if (const std::string* l = field.attribute("list"); l && *l == "true") {
    Array items;
    for (const auto& c : field.children)
      if (!c.isText() && c.tag == "Field") items.push_back(readField(c));
    return Value(std::move(items));
  }
  Object record;
  for (const auto& c : field.children) {
    if (c.isText() || c.tag != "Field") continue;
    const std::string* key = c.attribute("key");
    if (key) record.set(*key, readField(c));
  }
  return Value(std::move(record));
}

// The record must be an object. Its undefined members are skipped, as in fieldElement.
Element extraElement(const Value& record) {
  Element extra;
  extra.tag = "Extra";
  for (const auto& [k, v] : record.asObject())
    if (v.isDefined()) extra.add(fieldElement(v, &k));
  return extra;
}

// Text children and Fields without a key are skipped; if a key repeats, what happens depends on
// Object::set.
Value readExtra(const Element& extra) {
  Object record;
  for (const auto& c : extra.children) {
    if (c.isText() || c.tag != "Field") continue;
    if (const std::string* key = c.attribute("key")) record.set(*key, readField(c));
  }
  return Value(std::move(record));
}

// Turns camelCase into kebab-case, so "colorDodge" becomes "color-dodge". "light" is the one
// exception and is written as "lighten".
std::string blendToFile(std::string_view mode) {
  if (mode == "light") return "lighten";
  std::string out;
  for (char c : mode) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back('-');
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Reverses blendToFile: a '-' is dropped and the lowercase letter after it is upper-cased, so
// "color-dodge" becomes "colorDodge" and "lighten" becomes "light".
std::string blendFromFile(std::string_view mode) {
  if (mode == "lighten") return "light";
  std::string out;
  bool upper = false;
  for (char c : mode) {
    if (c == '-') {
      upper = true;
      continue;
    }
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  return out;
}

}  // namespace vexa::xml::detail

namespace vexa::xml::detail {

// Builds two-way name/id maps from the TokenIdPlan entries for variables and for theme axes. Each
// variable's type is read as a string from its own record in the document.
TokenTable TokenTable::of(const Value& document) {
  TokenTable t;
  TokenIdPlan variables(document["variables"]);
  for (const auto& [name, id] : variables.entries()) {
    t.idOfVariable[name] = id;
    t.variableOfId[id] = name;
    t.typeOfVariable[name] = document["variables"][name]["type"].asString();
  }
  TokenIdPlan axes(document["themes"]);
  for (const auto& [name, id] : axes.entries()) {
    t.idOfAxis[name] = id;
    t.axisOfId[id] = name;
  }
  return t;
}

}  // namespace vexa::xml::detail
