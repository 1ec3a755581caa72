// Reading layers and printing numbers the way the checks' messages need.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/js.h"
#include "base/number_text.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {

std::string num(double n) {
  return js::numberToString(n);
}

std::string fixed1(double n) {
  if (!std::isfinite(n)) return js::numberToString(n);
  // toFixed takes the larger of two equally near results; printf would take the even one.
  double scaled = n * 10, whole = std::floor(scaled);
  // Halves round upward: 1.25 → 12.5 → 13 → "1.3", and -1.25 → -12.5 → -12 → "-1.2".
  double rounded = scaled - whole >= 0.5 ? whole + 1 : whole;
  // to_chars, not printf: the process locale may use a decimal comma.
  char buffer[64];
  auto written =
      std::to_chars(buffer, buffer + sizeof buffer, rounded / 10, std::chars_format::fixed, 1);
  return std::string(buffer, written.ptr);
}

std::string round2(double n) {
  // Rounds to two decimals via js::round, e.g. 43.456 → 4345.6 → 4346 → "43.46".
  return js::numberToString(js::round(n * 100) / 100);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string joinNumbers(const std::vector<double>& values, std::string_view separator) {
  std::vector<std::string> parts;
  for (double v : values) parts.push_back(num(v));
  return join(parts, separator);
}

std::string capitalizeFirst(std::string text) {
  // ASCII only. Subtracting 32 turns 'a'..'z' into 'A'..'Z', and any other first byte is left as
  // it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// Case-insensitive prefix-of-word match: a word must start the name or follow a byte that is not
// an ASCII letter, digit or byte ≥ 0x80. With "section", "My-Sections" matches and "subsection"
// does not.
bool nameMatches(std::string_view name, const std::vector<std::string_view>& words) {
  std::string lower = js::lower(name);
  auto isWordChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  for (std::string_view word : words) {
    std::size_t at = 0;
    while ((at = lower.find(word, at)) != std::string::npos) {
      if (at == 0 || !isWordChar(lower[at - 1])) return true;
      // Step one byte past a failed hit so later occurrences in the same name are still tried.
      ++at;
    }
  }
  return false;
}

std::optional<double> literalNumber(const Value& v) {
  // NaN, infinities, strings and bound values all give none, so callers only edit plain numbers.
  if (v.isNumber() && std::isfinite(v.asNumber())) return v.asNumber();
  return std::nullopt;
}

// An array is returned as is, null or undefined as an empty list, and any single paint as a
// one-element list.
std::vector<Value> paintList(const Value& paint) {
  if (paint.isArray()) return paint.asArray();
  if (paint.isNullish()) return {};
  return {paint};
}

std::string solidPaintText(const Value& paint) {
  if (paint.isString()) return paint.asString();
  if (paint.isObject() && paint["type"].asString() == "color") return paint["color"].asString();
  // Gradients, images and other paint objects give an empty string.
  return {};
}

bool paintEnabled(const Value& paint, const Value& variables) {
  // A paint with no "enabled" key is on; otherwise the key is resolved through the variables
  // before reading it as a bool.
  if (!paint.isObject() || !paint.has("enabled")) return true;
  return boolFromResolved(resolveValue(paint["enabled"], variables));
}

std::vector<Value> paddingSides(const Value& padding) {
  if (padding.isArray()) {
    const Array& a = padding.asArray();
    // Two values repeat as [a, b, a, b], one value fills all four sides, and lengths other than 1,
    // 2 or 4 give an empty list.
    if (a.size() == 2) return {a[0], a[1], a[0], a[1]};
    if (a.size() == 4) return {a[0], a[1], a[2], a[3]};
    if (a.size() == 1) return {a[0], a[0], a[0], a[0]};
    return {};
  }
  if (padding.isNullish()) return {};
  return {padding, padding, padding, padding};
}

std::vector<Value> radiusCorners(const Value& radius) {
  if (radius.isArray()) return radius.asArray();
  if (radius.isNullish()) return {};
  return {radius};
}

std::vector<Value> linksOf(const Value& node) {
  const Value& prototype = node["metadata"]["prototype"];
  // Without a prototype object holding a links array, there are no links; otherwise the links come
  // back after normalizeLinks.
  if (!prototype.isObject() || !prototype["links"].isArray()) return {};
  return normalizeLinks(prototype).asArray();
}

bool isClickTrigger(std::string_view trigger) {
  return trigger == "click" || trigger == "double-click" || trigger == "mouse-down" ||
         trigger == "mouse-up" || trigger == "while-pressing" || trigger == "long-press";
}

// Drag is not a click trigger, so a drag-only layer is not clickable here, though checkTarget
// still counts it as pressed.
bool isClickable(const Value& node) {
  for (const Value& link : linksOf(node))
    if (isClickTrigger(link["trigger"].asString())) return true;
  return false;
}

bool isInputField(const Value& node) {
  const Value& input = node["metadata"]["prototype"]["input"];
  return input.isString() && !input.asString().empty();
}

const Value& deliberateOf(const Value& node) {
  return node["metadata"]["lens"]["deliberate"];
}

bool keepsAll(const Value& node) {
  return deliberateOf(node).has("*");
}

std::string textContent(const Value& node) {
  const Value& content = node["content"];
  if (content.isString()) return content.asString();
  // Numeric content is printed with num; without string or number content, the span texts are
  // concatenated.
  if (content.isNumber()) return num(content.asNumber());
  std::string out;
  for (const Value& span : node["spans"].asArray()) out += span["text"].asString();
  return out;
}

double weightOf(const Value& weight) {
  // Missing or non-finite weights and "normal" or an empty string mean 400, and "bold" means 700.
  // Other text is parsed, so "600" gives 600 and unparsable text falls back to 400.
  if (weight.isNullish()) return 400;
  if (weight.isNumber()) return std::isfinite(weight.asNumber()) ? weight.asNumber() : 400;
  const std::string& s = weight.asString();
  if (s == "bold") return 700;
  if (s == "normal" || s.empty()) return 400;
  return numberFromText(s).value_or(400);
}

std::string labelOf(const Value& node) {
  if (node["type"].asString() == "text") return js::trim(textContent(node));
  for (const Value& child : node["children"].asArray()) {
    // Only a boolean false disables a child here; a string "false" does not.
    if (child["enabled"].isBool() && !child["enabled"].asBool()) continue;
    std::string label = labelOf(child);
    if (!label.empty()) return label;
  }
  return {};
}

std::vector<Value> documentScreens(const Value& document) {
  std::vector<Value> out;
  for (const Value& top : document["children"].asArray()) {
    // Screens are top-level frames that are not components and are not disabled by either a
    // boolean false or the string "false".
    if (top["type"].asString() != "frame" || top["component"].asBool()) continue;
    if (top["enabled"].isBool() && !top["enabled"].asBool()) continue;
    if (top["enabled"].isString() && top["enabled"].asString() == "false") continue;
    out.push_back(top);
  }
  return out;
}

}  // namespace vexa::checks::detail

namespace vexa::checks::detail {

std::string layoutOf(const Value& frame) {
  const Value& layout = frame["layout"];
  // A missing or empty layout defaults to "horizontal", so such frames count as rows.
  return layout.isString() && !layout.asString().empty() ? layout.asString() : "horizontal";
}

bool isRow(const Value& node) {
  return node["type"].asString() == "frame" && layoutOf(node) == "horizontal";
}

bool isColumn(const Value& node) {
  return node["type"].asString() == "frame" && layoutOf(node) == "vertical";
}

// The text must consist of digits, spaces, no-break spaces, the separators . , ' : / %, and the
// currency signs $ € £ ¥, with at least one digit. "€ 1 250,00" passes; "12 km" and "..." fail.
bool isFigureOnly(std::string_view text) {
  std::u16string units = js::toUtf16(js::trim(text));
  bool digit = false;
  for (char16_t c : units) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
      continue;
    }
    if (c == u' ' || c == u'.' || c == u',' || c == u'%' || c == u':' || c == u'/' || c == u'\'' ||
        c == u'$' || c == u'\u20ac' || c == u'\u00a3' || c == u'\u00a5' || c == u'\u00a0' ||
        c == u'\u202f')
      continue;
    return false;
  }
  return digit;
}

std::optional<Rgba> strongFill(const Run& run, const Layer& layer) {
  if (!layer.node.has("fill")) return std::nullopt;
  auto c = solidFill(run, layer, layer.node["fill"]);
  // A fill counts only if it is a single solid colour that is both opaque and strong; anything
  // else gives none.
  if (!c || !isOpaque(*c) || !isStrongColor(*c)) return std::nullopt;
  return c;
}

}  // namespace vexa::checks::detail

namespace vexa::checks::detail {

std::vector<const Layer*> childrenOf(const Run& run, const Layer& layer) {
  std::vector<const Layer*> out;
  // Pointers point into run.tree.layers and stay valid only while that vector is unchanged.
  for (int index : layer.children) out.push_back(&run.tree.layers[index]);
  return out;
}

std::optional<double> gapOf(const Run& run, const Layer& layer) {
  // A layer with no gap key has gap 0; a present gap that cannot be read as a number gives none.
  if (!layer.node.has("gap")) return 0.0;
  return run.number(layer, "gap");
}

}  // namespace vexa::checks::detail
