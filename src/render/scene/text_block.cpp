// A text layer's text block: content with its case, font and paragraph fields.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "base/number_text.h"
#include "document/schema.h"
#include "render/scene/build_internal.h"

namespace vexa::scene::detail {

namespace {

std::size_t charLength(unsigned char lead) {
  // Byte length of a UTF-8 sequence from its lead byte: below 0x80 is 1, below 0xE0 is 2, below
  // 0xF0 is 3, otherwise 4.
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

std::string titleCase(const std::string& s) {
  std::string out;
  bool boundary = true;
  for (std::size_t i = 0; i < s.size();) {
    // Capping at the remaining length keeps a cut-off sequence at the end from reading past the
    // string.
    std::size_t n = std::min(charLength(static_cast<unsigned char>(s[i])), s.size() - i);
    std::string ch = s.substr(i, n);
    // Only the character after a boundary is upper-cased and the rest keep their case, so "hELLO
    // world" becomes "HELLO World".
    out += boundary ? js::upper(ch) : ch;
    // A letter is capitalised at the start and after a space, a hyphen, an en
    // or em dash, an opening parenthesis or bracket, or an opening quote.
    boundary = ch == " " || ch == "\n" || ch == "\t" || ch == "-" || ch == "\u2013" ||
               ch == "\u2014" || ch == "(" || ch == "[" || ch == "\"" || ch == "'" ||
               ch == "\u201C" || ch == "\u2018";
    i += n;
  }
  return out;
}

// Any case other than upper, lower or title leaves the text unchanged.
std::string applyCase(const std::string& s, const std::string& textCase) {
  if (textCase == "upper") return js::upper(s);
  if (textCase == "lower") return js::lower(s);
  if (textCase == "title") return titleCase(s);
  return s;
}

// "600" gives "600", "bold" gives "700", and empty, "normal", "regular" or unreadable text such as
// "semibold" give "400".
std::string weightText(const Value& w) {
  if (w.isNumber()) return js::numberToString(w.asNumber());
  std::string s = w.asString();
  if (s.empty() || s == "normal" || s == "regular") return "400";
  if (s == "bold") return "700";
  if (std::optional<double> n = numberFromText(s)) return js::numberToString(*n);
  return "400";
}

std::string fontText(const Value& style, const Value& weight) {
  std::string st = style.asString();
  // Oblique is drawn as italic: style "oblique" with weight "bold" gives "italic 700".
  std::string s = st == "italic" || st == "oblique" ? "italic" : "normal";
  return s + " " + weightText(weight);
}

// Entries whose resolved value is not numeric are skipped, so {"liga": 0, "kern": "x"} gives only
// the liga entry.
Value tagList(const Context& c, const Value& map) {
  Array out;
  const Value entries = c.resolve(map);  // named: a loop over a temporary's member dangles
  for (const auto& [tag, v] : entries.asObject()) {
    Value n = c.resolve(v);
    if (!isNumeric(n)) continue;
    out.push_back(Value::object({{"tag", tag}, {"value", numberOr(n, 0)}}));
  }
  return Value(std::move(out));
}

}  // namespace

Value textBlock(const Context& c, const Value& node) {
  std::string textCase = textOf(c.field(node, "textCase"));
  // Case is applied after line breaks are normalised, and the same order is used for each span so
  // their joined text can be compared with this content.
  std::string content = applyCase(normalizeLineBreaks(textOf(c.field(node, "content"))), textCase);
  Object t;
  t.set("content", content);
  Value style = c.field(node, "fontStyle"), weight = c.field(node, "fontWeight");
  t.set("font", fontText(style, weight));
  std::string family = textOf(c.field(node, "fontFamily"));
  // An empty family falls back to the schema default, and the family is recorded on the root so
  // its fonts can be gathered.
  if (family.empty()) family = schema::textDefault("fontFamily");
  t.set("family", family);
  c.root->families.insert(family);
  double size = numberOr(c.field(node, "fontSize"), schema::numberDefault("fontSize"));
  // A size of zero or less falls back to the schema default.
  t.set("size", size > 0 ? size : schema::numberDefault("fontSize"));
  Value lh = c.field(node, "lineHeight");
  // Line height is set only when positive, leaving the renderer's default otherwise.
  if (isNumeric(lh) && numberOr(lh, 0) > 0) t.set("lineHeight", numberOr(lh, 0));
  t.set("letterSpacing",
        numberOr(c.field(node, "letterSpacing"), schema::numberDefault("letterSpacing")));
  std::string align = textOf(c.field(node, "textAlign"));
  // Values outside the listed ones fall back to left, top and auto respectively.
  t.set("align", align == "center" || align == "right" || align == "justify" ? align : "left");
  std::string valign = textOf(c.field(node, "textAlignVertical"));
  t.set("valign", valign == "middle" || valign == "bottom" ? valign : "top");
  std::string growth = textOf(c.field(node, "textResize"));
  t.set("growth", growth == "fixed-width" || growth == "fixed" ? growth : "auto");
  if (truthy(c.field(node, "underline"), false)) t.set("underline", true);
  if (truthy(c.field(node, "strikethrough"), false)) t.set("strike", true);
  double maxLines = numberOr(c.field(node, "maxLines"), 0);
  if (maxLines > 0) {
    // Max lines is floored, so 2.7 gives 2, and the ellipsis flag is written only together with
    // it.
    t.set("maxLines", std::floor(maxLines));
    t.set("ellipsis", truthy(c.field(node, "truncate"), false));
  }
  double ps =
      numberOr(c.field(node, "paragraphSpacing"), schema::numberDefault("paragraphSpacing"));
  if (ps > 0) t.set("paragraphSpacing", ps);
  Value features = tagList(c, node["fontFeatures"]);
  if (!features.asArray().empty()) t.set("features", features);
  Value variations = tagList(c, node["fontVariations"]);
  if (!variations.asArray().empty()) t.set("variations", variations);
  if (textOf(c.field(node, "textWrap")) == "balance") t.set("wrap", "balance");
  std::string list = textOf(c.field(node, "listStyle"));
  bool listed = list == "bullet" || list == "number";
  if (listed) t.set("list", list);
  if (textOf(c.field(node, "leadingTrim")) == "cap") t.set("leadingTrim", "cap");

  // Runs with their own font and colour, when they add up to the content.
  Value spans = c.field(node, "spans");
  // Spans are ignored for bullet or numbered lists, and are kept only when their texts joined
  // equal the content exactly, e.g. "Hi " + "there" for "Hi there"; otherwise the block draws as
  // one run.
  if (!listed && spans.isArray() && !spans.asArray().empty()) {
    Array runs;
    std::string joined;
    for (const Value& raw : spans.asArray()) {
      Value s = c.resolve(raw);
      std::string text = applyCase(normalizeLineBreaks(textOf(s["text"])), textCase);
      joined += text;
      Object run{{"text", text}};
      // A span giving only fontStyle or fontWeight takes the other from the node.
      if (s.has("fontStyle") || s.has("fontWeight"))
        run.set("font", fontText(s.has("fontStyle") ? s["fontStyle"] : style,
                                 s.has("fontWeight") ? s["fontWeight"] : weight));
      if (s["fontFamily"].isString() && !s["fontFamily"].asString().empty()) {
        run.set("family", s["fontFamily"]);
        c.root->families.insert(s["fontFamily"].asString());
      }
      if (isNumeric(s["fontSize"])) run.set("size", numberOr(s["fontSize"], size));
      if (isNumeric(s["letterSpacing"])) run.set("letterSpacing", numberOr(s["letterSpacing"], 0));
      if (isNumeric(s["lineHeight"])) run.set("lineHeight", numberOr(s["lineHeight"], 0));
      if (s.has("fill")) {
        // Only solid paints give the run colour, and the last solid one wins; gradients and images
        // in a span fill are ignored.
        Value paints = scenePaints(c, s["fill"], nullptr);
        for (const Value& p : paints.asArray())
          if (p["type"].asString() == "solid") run.set("color", p["color"]);
      }
      if (s.has("underline")) run.set("underline", truthy(s["underline"], false));
      if (s.has("strikethrough")) run.set("strike", truthy(s["strikethrough"], false));
      runs.emplace_back(std::move(run));
    }
    if (joined == content) t.set("spans", Value(std::move(runs)));
  }
  Value path = c.field(node, "textPath");
  // A text path is kept only with string geometry; its viewBox is passed through as given.
  if (path.isObject() && path["geometry"].isString())
    t.set("path", Value::object({{"d", path["geometry"]}, {"viewBox", path["viewBox"]}}));
  return Value(std::move(t));
}

}  // namespace vexa::scene::detail
