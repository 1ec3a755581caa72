// Value checks: what each property of a new layer or a partial update will
// draw. Nothing is changed here; every problem becomes a warning.
#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/js.h"
#include "editor/data_checks/checks_internal.h"
#include "render/scene/scene.h"

namespace vexa::data_checks {

namespace detail {
namespace {

// One record under test: its own values, and the layer they update (for a
// partial update) supplying the type, library and `of` they are read with.
struct Subject {
  // These are references, so a Subject must not outlive the values, the base layer or the label it
  // is built from.
  const Value& values;
  const Value& base;
  const std::string& label;

  const Value& own(std::string_view key) const { return values[key]; }
  // A key missing from the update is read from the layer it updates. So a partial update without a
  // type is checked as the layer's type. For a new layer, base is undefined.
  const Value& read(std::string_view key) const {
    return values.has(key) ? values[key] : base[key];
  }
  std::string type() const { return read("type").asString(); }
};

void checkNumbers(const Subject& s, Warnings& out) {
  for (const char* property :
       {"fontSize", "opacity", "gap", "rotation", "letterSpacing", "lineHeight"}) {
    const Value& v = s.own(property);
    // Undefined values, finite numbers and variable references pass. NaN, infinities, objects and
    // arrays are reported.
    if (!v.isDefined() || isFiniteNumber(v) || isReference(v)) continue;
    if (v.isString() && readsAsNumber(v.asString())) continue;
    out.push_back(s.label + " " + property + ": " + jsonOf(v) + " is not a number.");
  }
}

// The text is walked one UTF-8 code point at a time. Invalid or truncated UTF-8, which glib flags
// as -1 or -2, ends the walk with false. Any alphabetic code point passes, so "123" is reported
// and "9x" is not.
bool holdsLetter(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
    if (g_unichar_isalpha(c)) return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

void checkFontFamily(const Subject& s, Warnings& out) {
  const Value& v = s.own("fontFamily");
  if (!v.isDefined() || isReference(v)) return;
  if (v.isString() && holdsLetter(v.asString())) return;
  out.push_back(s.label + " fontFamily: " + jsonOf(v) +
                " is not a font name; it draws in Inter. Use a family name such as \"Inter\" or "
                "\"Roboto Mono\".");
}

void checkRanges(const Subject& s, Warnings& out) {
  const Value& opacity = s.own("opacity");
  // A number that is not finite was already reported as not a number.
  if (isFiniteNumber(opacity) && !(opacity.asNumber() >= 0 && opacity.asNumber() <= 1))
    out.push_back(s.label + " opacity: " + valueText(opacity) + " is outside 0..1; it is clamped.");
  const Value& gap = s.own("gap");
  if (isFiniteNumber(gap) && gap.asNumber() < 0)
    out.push_back(s.label + " gap: " + valueText(gap) +
                  " is negative; children would overlap. Use 0 or more.");
  const Value& padding = s.own("padding");
  // Padding lists of 1, 2 or 4 are accepted and a 3-element list is reported. Padding that is not
  // an array is not checked here.
  if (padding.isArray() && padding.size() != 1 && padding.size() != 2 && padding.size() != 4)
    out.push_back(s.label + " padding: " + std::to_string(padding.size()) +
                  " values; use one number, [vertical, horizontal] or [top, right, bottom, left].");
}

bool isPathData(const std::string& text) {
  std::size_t start = text.find_first_not_of(" \t\r\n\f");
  // Leading whitespace is skipped, then the first character must be M or m. An empty or all-blank
  // string is not path data.
  if (start == std::string::npos || (text[start] != 'M' && text[start] != 'm')) return false;
  // Only ASCII path letters, digits, signs, separators and whitespace are marked. Any byte of 128
  // or more fails, so non-ASCII text is never path data.
  static const auto kAllowed = [] {
    std::array<bool, 256> allowed{};
    for (unsigned char c : std::string_view("MmLlHhVvCcSsQqTtAaZz0123456789.,+-eE \t\r\n\f"))
      allowed[c] = true;
    return allowed;
  }();
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                     [](char c) { return kAllowed[static_cast<unsigned char>(c)]; });
}

void checkPath(const Subject& s, Warnings& out) {
  // The type comes from read, so a partial update to a path layer is checked even without its own
  // type.
  if (s.type() != "path") return;
  const Value& viewBox = s.own("viewBox");
  if (viewBox.isDefined()) {
    // The && chain stops at the first failure. Elements are indexed only after the size has proved
    // to be 4, and widths only after all four are finite.
    bool ok = viewBox.isArray() && viewBox.size() == 4;
    for (std::size_t i = 0; ok && i < 4; ++i) ok = isFiniteNumber(viewBox[i]);
    // Indexes 2 and 3 hold width and height, and both must be strictly positive. For example, [0,
    // 0, 24, 0] is reported.
    ok = ok && viewBox[2].asNumber() > 0 && viewBox[3].asNumber() > 0;
    if (!ok)
      out.push_back(s.label + " viewBox: " + jsonOf(viewBox) +
                    " needs [x, y, width, height] with a width and height above 0; the geometry's "
                    "own bounds are used.");
  }
  const Value& geometry = s.own("geometry");
  // An empty geometry string is not reported. Non-string geometry is not checked here.
  if (geometry.isString() && !geometry.asString().empty() && !isPathData(geometry.asString()))
    out.push_back(s.label +
                  " geometry is not SVG path data (it must start with M and use only path commands "
                  "and numbers); it draws nothing.");
}

// One value or each element of a list.
std::vector<Value> eachOf(const Value& v) {
  // A single value becomes a one-element list, and an undefined value an empty one. The checks can
  // then loop the same way over both forms.
  if (v.isArray()) return v.asArray();
  if (v.isDefined()) return {v};
  return {};
}

void checkEffects(const Subject& s, Warnings& out) {
  for (const Value& effect : eachOf(s.own("effect"))) {
    if (!effect.isObject()) continue;
    // A shadow's size is its blur. Any other effect, including one with no string type, is checked
    // on radius and labelled "effect" when untyped.
    std::string type = effect["type"].isString() ? effect["type"].asString() : "effect";
    const char* field = type == "shadow" ? "blur" : "radius";
    const Value& v = effect[field];
    if (v.isNumber() && v.asNumber() < 0)
      out.push_back(s.label + " " + type + " " + field + ": " + valueText(v) +
                    " is negative; use 0 or more.");
  }
}

void checkGradients(const Subject& s, Warnings& out) {
  for (const char* property : {"fill", "stroke"}) {
    for (const Value& paint : eachOf(s.own(property))) {
      if (!paint.isObject() || paint["type"].asString() != "gradient") continue;
      // A missing or non-array colors list counts as 0 stops. A single-stop list reports 1.
      std::size_t stops = paint["colors"].isArray() ? paint["colors"].size() : 0;
      if (stops < 2)
        out.push_back(s.label + " " + property + ": a gradient with " + std::to_string(stops) +
                      " colour stop draws as a solid colour; give it 2 or more.");
    }
  }
}

void checkMetadata(const Subject& s, Warnings& out) {
  const Value& metadata = s.own("metadata");
  // Absent or null metadata passes. Anything else needs to be an object with a string type.
  if (metadata.isNullish() || (metadata.isObject() && metadata["type"].isString())) return;
  out.push_back(s.label +
                " metadata needs a \"type\" string (the schema requires it), for example "
                "\"vexa.prototype\".");
}

// The name is tried first, then the id, then the uid. Empty strings fall through to the next
// choice.
std::string shownName(const Value& node) {
  if (node["name"].isString() && !node["name"].asString().empty()) return node["name"].asString();
  if (node["id"].isString() && !node["id"].asString().empty()) return node["id"].asString();
  return node["uid"].asString();
}

// Whether a key segment names a node: its uid or name, also after an "alias:" prefix.
bool segmentNames(std::string_view segment, const Value& node) {
  auto names = [&](std::string_view s) {
    return s == node["uid"].asString() || (node["name"].isString() && s == node["name"].asString());
  };
  if (names(segment)) return true;
  // Only the text after the first colon is retried. For example, "lib:title" is also compared as
  // "title".
  std::size_t colon = segment.find(':');
  return colon != std::string_view::npos && names(segment.substr(colon + 1));
}

// The first node of a list a segment names, depth-first through frames and groups.
std::optional<Value> findSegment(const Value& nodes, std::string_view segment, int depth) {
  if (depth > kMaxNesting) return std::nullopt;
  for (const Value& node : nodes.asArray()) {
    // A node is tested before its own children, and a whole branch is searched before the next
    // sibling. A deep match in an earlier sibling therefore beats a shallow one in a later
    // sibling.
    if (segmentNames(segment, node)) return node;
    if (isContainer(node))
      if (auto found = findSegment(node["children"], segment, depth + 1)) return found;
  }
  return std::nullopt;
}

struct KeyMatch {
  bool found = false;
  Value node;  // undefined inside a library component
};

// An override key followed through a component's layers, as overrides apply:
// through containers, and through nested instances into their components.
KeyMatch matchOverrideKey(const Value& children, std::string_view key, const Context& context) {
  // The key is split on "/", and each segment is looked up in the list reached by the previous
  // one. For "card/title", "card" is found first, and then "title" is found below its children.
  Value nodes = children;
  std::size_t start = 0;
  // At most kMaxNesting + 1 segments are followed. A longer key falls out of the loop as not
  // found.
  for (int step = 0; step <= kMaxNesting; ++step) {
    std::size_t slash = key.find('/', start);
    std::string_view segment =
        key.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Each segment search restarts at depth 0. So a segment may name a node nested in frames or
    // groups below the current list.
    std::optional<Value> node = findSegment(nodes, segment, 0);
    if (!node) return {};
    if (slash == std::string_view::npos) return {true, *node};
    start = slash + 1;
    if ((*node)["type"].asString() == "instance") {
      const Value& of = (*node)["of"];
      // A library component cannot be walked from here. The key is counted as matched, with no
      // node to check against.
      if (of.isString() && of.asString().find(':') != std::string::npos) return {true, Value()};
      // When the context has no libraries, an empty set is used, so resolveInstance can only find
      // local components.
      static const Libraries kNoLibraries;
      auto resolved = resolveInstance(*node, context.document,
                                      context.libraries ? *context.libraries : kNoLibraries);
      if (!resolved) return {};
      if (!resolved->alias.empty()) return {true, Value()};
      nodes = resolved->node["children"];
    } else if (isContainer(*node)) {
      nodes = (*node)["children"];
    } else {
      return {};
    }
  }
  return {};
}

void checkInstance(const Subject& s, const Context& context, bool checkOf, int depth,
                   Warnings& out) {
  if (s.type() != "instance") return;
  // of is read with a fallback, so overrides in a partial update are still checked against the
  // layer's component.
  const Value& of = s.read("of");
  if (!of.isString() || of.asString().empty()) return;
  const std::string& reference = of.asString();
  bool library = reference.find(':') != std::string::npos;
  Value component;
  if (!library) {
    std::optional<Value> target = findLayer(context, reference);
    if (!target) return;  // intake and the instance's own warnings say it is missing
    if (!((*target)["component"].isBool() && (*target)["component"].asBool())) {
      // The warning is given only when this record sets of itself and checkOf is on. Otherwise a
      // non-component target just skips the override checks.
      if (checkOf && s.own("of").isDefined())
        out.push_back(s.label + " refers to \"" + shownName(*target) + "\" (" + reference +
                      "), which is not a component; set component: true on it first.");
      return;
    }
    component = *target;
  } else {
    // The alias is the text before the first colon. Overrides on an unknown alias are not checked
    // here.
    std::string alias = reference.substr(0, reference.find(':'));
    if (!context.libraries || !context.libraries->contains(alias)) return;
  }
  for (const auto& [key, entry] : s.own("overrides").asObject()) {
    if (key.empty()) continue;
    // Every key on a library instance counts as matched. matchOverrideKey is used only for local
    // components.
    KeyMatch match =
        library ? KeyMatch{true, Value()} : matchOverrideKey(component["children"], key, context);
    if (!match.found) {
      out.push_back(s.label + " overrides key \"" + key + "\" matches no layer in \"" +
                    shownName(component) + "\"; it is ignored.");
      continue;
    }
    // The entry is checked as a partial update of the matched node. For a library key, that node
    // is undefined, so no type or of is inherited.
    if (entry.isObject())
      checkValues(entry, match.node, Update::Partial, context, s.label + " › \"" + key + "\"",
                  checkOf, depth + 1, out);
  }
}

// A string is either a variable reference, which must exist in the document, or colour text. A
// non-string is always a problem.
std::optional<std::string> colourProblem(const Value& colour, const Context& context) {
  if (colour.isString()) {
    const std::string& text = colour.asString();
    if (isReference(colour)) {
      if (referenceExists(colour, context.document)) return std::nullopt;
      return "variable " + text + " does not exist";
    }
    if (isColourText(text)) return std::nullopt;
    return "\"" + text +
           "\" is not a colour; use #rrggbb, #rrggbbaa, rgb(...), hsl(...) or a colour variable";
  }
  return jsonOf(colour) + " is not a colour";
}

void checkColours(const Subject& s, const Context& context, Warnings& out) {
  for (const char* property : {"fill", "stroke"}) {
    for (const Value& paint : eachOf(s.own(property))) {
      std::optional<std::string> problem;
      if (paint.isObject()) {
        // Only color paints that set a color are checked. Gradients and other paint objects are
        // skipped here.
        if (paint["type"].asString() != "color" || !paint.has("color")) continue;
        problem = colourProblem(paint["color"], context);
      } else {
        problem = colourProblem(paint, context);
      }
      if (problem)
        out.push_back(s.label + " " + property + ": " + *problem + "; it draws nothing.");
    }
  }
}

// "fill", "hug", "fill(N)" or "hug(N)".
bool isSizeWord(const std::string& text) {
  for (std::string_view word : {"fill", "hug"}) {
    if (text == word) return true;
    // "fill(200)" passes: it has at least word size plus 3 characters, "(" right after "fill", and
    // ")" last. "fill()" is too short.
    if (text.size() < word.size() + 3 || text.compare(0, word.size(), word) != 0) continue;
    if (text[word.size()] != '(' || text.back() != ')') continue;
    std::string inner = text.substr(word.size() + 1, text.size() - word.size() - 2);
    // The inner text must have no surrounding spaces and must read as a number. So "hug( 8)" is
    // rejected.
    if (inner == js::trim(inner) && readsAsNumber(inner)) return true;
  }
  return false;
}

void checkSizes(const Subject& s, const Context& context, Warnings& out) {
  for (const char* property : {"width", "height"}) {
    const Value& v = s.own(property);
    if (!v.isDefined()) continue;
    std::optional<std::string> problem;
    if (v.isNumber()) {
      // The negated test reports NaN as well as negatives and infinities. 0 is accepted.
      if (!(std::isfinite(v.asNumber()) && v.asNumber() >= 0))
        problem = valueText(v) + " is negative or not finite";
    } else if (isReference(v)) {
      if (!referenceExists(v, context.document))
        problem = "variable " + v.asString() + " does not exist";
    } else if (v.isString()) {
      if (!isSizeWord(v.asString()))
        problem = "\"" + v.asString() +
                  "\" is not a size (percentages are not supported); use a number, \"fill\" or "
                  "\"hug\"";
    } else {
      problem = jsonOf(v) + " is not a size";
    }
    if (problem) out.push_back(s.label + " " + property + ": " + *problem + ".");
  }
}

bool isEmptyFill(const Value& fill) {
  // Null or undefined, an empty string and an empty list all count as no fill.
  return fill.isNullish() || (fill.isString() && fill.asString().empty()) ||
         (fill.isArray() && fill.size() == 0);
}

void checkKindValues(const Subject& s, Update update, Warnings& out) {
  std::string type = s.type();
  // This runs only for new layers. In a partial update, own sees only the changed values, so a
  // missing fill there says nothing about the layer.
  if (update == Update::NewLayer && type == "text" && isEmptyFill(s.own("fill")))
    out.push_back(s.label + " is a text with no fill, so it is invisible; give it a fill colour.");

  const Value& count = s.own("polygonCount");
  if (count.isNumber()) {
    double n = count.asNumber();
    // The negated test also catches NaN. A finite count below 3 or with a fraction is reported.
    if (!(std::isfinite(n) && n >= 3 && n == std::floor(n))) {
      // The renderer draws its default of 6 for a count it cannot read.
      double sides = std::isfinite(n) ? std::max(3.0, js::round(n)) : 6;
      // For example, 4.6 reports 5 sides, 1 reports 3, and NaN or an infinity reports 6.
      out.push_back(s.label + " polygonCount: " + valueText(count) +
                    " is not a whole number of 3 or more; it draws " + js::numberToString(sides) +
                    " sides.");
    }
  }
  // The remaining checks apply only to icons. Their type, like every type here, may come from the
  // base layer.
  if (type != "icon") return;
  const Value& weight = s.own("weight");
  // NaN fails the range test and is reported as drawing 400. For finite values, 900 reports 700
  // and 50 reports 100.
  if (weight.isNumber() && !(weight.asNumber() >= 100 && weight.asNumber() <= 700)) {
    double n = weight.asNumber();
    double drawn = std::isfinite(n) ? std::clamp(n, 100.0, 700.0) : 400;
    out.push_back(s.label + " weight: " + valueText(weight) +
                  " is outside 100..700 (the icon fonts' range); it draws as " +
                  js::numberToString(drawn) + ".");
  }
  const Value& icon = s.own("icon");
  // Empty names, non-string names and variable references are not looked up.
  if (!icon.isString() || icon.asString().empty() || isReference(icon)) return;
  const Value& libraryValue = s.read("library");
  if (isReference(libraryValue)) return;
  // A missing, empty or non-string library falls back to lucide.
  std::string library = libraryValue.isString() && !libraryValue.asString().empty()
                            ? libraryValue.asString()
                            : "lucide";
  if (!scene::isKnownIcon(library, icon.asString()))
    out.push_back(s.label + " icon \"" + icon.asString() + "\" is not in " + library +
                  "; it draws a placeholder box.");
}

}  // namespace

void checkValues(const Value& values, const Value& base, Update update, const Context& context,
                 const std::string& label, bool checkOf, int depth, Warnings& out) {
  // Non-objects and records nested deeper than kMaxNesting are not checked. This ends both the
  // child and the override recursion.
  if (!values.isObject() || depth > kMaxNesting) return;
  // The checks run in a fixed order, which is also the order of their warnings for each record.
  Subject s{values, base, label};
  checkNumbers(s, out);
  checkFontFamily(s, out);
  checkRanges(s, out);
  checkPath(s, out);
  checkEffects(s, out);
  checkGradients(s, out);
  checkMetadata(s, out);
  checkInstance(s, context, checkOf, depth, out);
  checkColours(s, context, out);
  checkSizes(s, context, out);
  checkKindValues(s, update, out);
  // Children get an undefined base, so only their own values are read. Each child is labelled from
  // its parent's label.
  for (const Value& child : values["children"].asArray())
    checkValues(child, Value(), update, context, labelOf(label + " › ", child), checkOf, depth + 1,
                out);
}

}  // namespace detail

Warnings checkNewLayer(const Value& layer, const Context& context, std::string_view labelPrefix) {
  Warnings out;
  // A new layer has no base to inherit from, and its of target is always checked.
  detail::checkValues(layer, Value(), detail::Update::NewLayer, context,
                      detail::labelOf(labelPrefix, layer), true, 0, out);
  return out;
}

Warnings checkChangedValues(const Value& props, const Value& layer, const Context& context,
                            std::string_view labelPrefix) {
  Warnings out;
  // The existing layer acts as the base, so values missing from props are read from it. The label
  // is built from both.
  detail::checkValues(props, layer, detail::Update::Partial, context,
                      detail::labelOfUpdate(labelPrefix, props, layer), true, 0, out);
  return out;
}

}  // namespace vexa::data_checks
